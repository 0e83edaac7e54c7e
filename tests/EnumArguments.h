// Calls of the C API with plain integers where it takes an enum, as a C
// caller may make them (one built against a later version that adds a form,
// say). They are made from C, where such a value is no fault of the caller's.
#pragma once

#include "vantrel/vantrel.h"

#ifdef __cplusplus
extern "C" {
#endif

const char* vantrel_test_status_message(int status);
const char* vantrel_test_status_name(int status);
vantrel_status vantrel_test_write_banks(const vantrel_archive* archive, int form,
                                        vantrel_write_fn write, void* user);
vantrel_status vantrel_test_write_json_as(const vantrel_archive* archive, int layout, int form,
                                          vantrel_write_fn write, void* user);
vantrel_status vantrel_test_write_json_error(int failure, int form, vantrel_write_fn write,
                                             void* user);
size_t vantrel_test_screen_name(int form, char* out);
vantrel_status vantrel_test_write_screen_name(int form, vantrel_write_fn write, void* user);
vantrel_status vantrel_test_write_csv(const vantrel_archive* archive, int form,
                                      vantrel_write_fn write, void* user);

#ifdef __cplusplus
}
#endif
