// An archive's records as JSON, for scripts: one object on one line per
// archive (JSON Lines).
#pragma once

#include <string_view>

#include "BigFunctions.h"
#include "TextBlock.h"

namespace vantrel::core {

// Writes the object for archive, read from file:
//   {"file": FILE, "signature": "BIGB", "version": N, "bank_address": N,
//    "unknown": N, "banks": [{"name": S, "id": N, "entries": N,
//    "index_offset": N, "index_size": N, "block_size": N}, ...]}
// and a line break. Integers are signed 32-bit, as stored. A string whose
// bytes are not valid UTF-8 has each offending byte as U+FFFD, and its
// object also holds the stored bytes in lower-case hex ("name_hex", or
// "file_hex" for the file's name). Controls and the format characters that
// reorder or hide text are always written as \uXXXX, never raw. Stops at the
// first write that fails, and then returns false.
bool printJson(std::string_view file, const ARCHIVE& archive, const Sink& out);

// Writes {"file": FILE, "error": MESSAGE} and a line break, for an archive
// that could not be listed.
bool printJsonError(std::string_view file, const char* message, const Sink& out);

}  // namespace vantrel::core
