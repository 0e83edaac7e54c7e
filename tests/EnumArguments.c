/*
 * Passes plain integers on to the C API, cast to its enum types, so that tests can give values no
 * enumerator has. Most other arguments are fixed to small valid ones, which leaves the integer as
 * the likely reason for a refusal.
 */
#include "EnumArguments.h"

const char* vantrel_test_status_message(int status) {
    return vantrel_status_message((vantrel_status)status);
}

const char* vantrel_test_status_name(int status) {
    return vantrel_status_name((vantrel_status)status);
}

vantrel_status vantrel_test_write_banks(const vantrel_archive* archive, int form,
                                        vantrel_write_fn write, void* user) {
    /* Asks for the first bank alone, which is enough to show whether the form is taken. */
    return vantrel_write_banks(archive, 0, 1, (vantrel_name_form)form, write, user);
}

vantrel_status vantrel_test_write_json_as(const vantrel_archive* archive, int layout, int form,
                                          vantrel_write_fn write, void* user) {
    return vantrel_write_json_as(archive, "a.big", 5, (vantrel_json_layout)layout,
                                 (vantrel_name_form)form, write, user);
}

vantrel_status vantrel_test_write_json_error(int failure, int form, vantrel_write_fn write,
                                             void* user) {
    /* Without an archive or a reason, the status and the form are what is left to judge. */
    return vantrel_write_json_error(NULL, "a.big", 5, (vantrel_status)failure, NULL,
                                    (vantrel_name_form)form, write, user);
}

size_t vantrel_test_screen_name(int form, char* out) {
    /* out needs room for 9 bytes: 4 for each of the 2 stored bytes, and the terminator. */
    return vantrel_screen_name("a\x1b", 2, (vantrel_name_form)form, out);
}

vantrel_status vantrel_test_write_screen_name(int form, vantrel_write_fn write, void* user) {
    return vantrel_write_screen_name("a\x1b", 2, (vantrel_name_form)form, write, user);
}

vantrel_status vantrel_test_write_csv(const vantrel_archive* archive, int form,
                                      vantrel_write_fn write, void* user) {
    return vantrel_write_csv(archive, "a.big", 5, (vantrel_name_form)form, write, user);
}
