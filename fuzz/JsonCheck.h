// Reads the JSON forms of an archive back, with a reader of its own and the
// screen rule's own tables (tests/support/ScreenNames.h), not the library's,
// and aborts with the text unless every line is whole, holds nothing raw
// that a screen would act on, and equals the records.
#pragma once

#include <string>

#include "vantrel/vantrel.h"

namespace fuzz {

// The lines vantrel_write_json_as wrote for archive, read from file, in
// layout; ascii when they were written for a screen that takes no UTF-8.
void checkJson(const std::string& json, const vantrel_archive* archive, const std::string& file,
               vantrel_json_layout layout, bool ascii);

// The error object vantrel_write_json_error wrote for failure, with reason
// (or none), and the header of archive when it is not null.
void checkJsonError(const std::string& json, const vantrel_archive* archive,
                    const std::string& file, vantrel_status failure, const char* reason,
                    bool ascii);

}  // namespace fuzz
