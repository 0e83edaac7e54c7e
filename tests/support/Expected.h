// The report the program must print, written out the plain way from an
// archive plan, independently of the program's own code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ArchiveBuilder.h"

namespace fixture {

// The console's prompt. The autopkgtest (debian/tests/installed-programs)
// reads it from this line too.
inline const std::string kPrompt = "Welcome to Vantrel! Please enter a filename: ";

inline const std::string kTrace = "\nRETURNING FROM FUNCTION\n";

std::string headerLines(std::int32_t version, std::int32_t bnkAddr, std::int32_t unknown);

// One bank's seven lines, with the name as it must be shown.
std::string bankBlock(const std::string& name, std::int32_t id, std::int32_t numEntries,
                      std::int32_t indexStart, std::int32_t blockSize);

// bytes in hex, two lower-case digits a byte, as json_names.py prints names
// and the corpus's tables hold them.
std::string hexOf(std::string_view bytes);

// The whole report of a plan whose header and table are intact: the header
// lines, the trace line and the first `banks` banks (all of them by default).
std::string expectedListing(const ArchiveSpec& plan, std::size_t banks = SIZE_MAX);

}  // namespace fixture
