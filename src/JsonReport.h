// An archive's records as JSON, for scripts: one object on one line per
// archive (JSON Lines), or one line for its header and one per bank.
#pragma once

#include <string_view>

#include "BigFunctions.h"
#include "TextBlock.h"
#include "vantrel/vantrel.h"

namespace vantrel::core {

// What the lines for an archive hold.
enum class JsonLayout {
    kWhole,    // one line: the header's fields, "bank_count" and "banks": [...]
    kHeader,   // that line without "banks"
    kPerBank,  // the header's line, then one line per bank
};

// How characters are written: ascii writes every character above U+007F as
// \uXXXX (a surrogate pair beyond U+FFFF), for a screen that takes no UTF-8;
// otherwise as UTF-8. Either way the characters a screen must not be given
// raw (isHiddenCharacter) are \uXXXX.
struct JsonForm {
    bool ascii = false;
};

// Writes the lines for archive, read from file, as layout says; each ends in
// a line break:
//   {"file": FILE, "signature": "BIGB", "version": N, "bank_address": N,
//    "unknown": N, "bank_count": N, "banks": [{"name": S, "id": N,
//    "entries": N, "index_offset": N, "index_size": N, "block_size": N}, ...]}
// and in kPerBank, after the header's line, for each bank I from 0:
//   {"file": FILE, "bank": I, "name": S, "id": N, ...}
// Integers are signed 32-bit, as stored. A string whose bytes are not valid
// UTF-8 has each offending byte as U+FFFD, and its object also holds the
// stored bytes in lower-case hex ("name_hex", or "file_hex" for the file's
// name). Every block it writes through is taken before anything is written,
// so that memory that runs out leaves no part of a line. Stops at the first
// write that fails, and then returns false.
bool printJson(std::string_view file, const ARCHIVE& archive, JsonLayout layout, JsonForm form,
               const Sink& out);

// Writes the line for an archive that could not be listed:
//   {"file": FILE, "signature": ..., "unknown": N, "error": MESSAGE,
//    "code": CODE, "reason": REASON}
// with the header's fields when header is not null (it was read), and the
// reason when reason is not null.
bool printJsonError(std::string_view file, const HEADER* header, vantrel_status failure,
                    const char* reason, JsonForm form, const Sink& out);

}  // namespace vantrel::core
