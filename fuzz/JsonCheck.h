// Reads the JSON form of an archive back, with a reader of its own, and
// aborts with the text unless it is one line that equals the records.
#pragma once

#include <string>

#include "vantrel/vantrel.h"

namespace fuzz {

void checkJson(const std::string& json, const vantrel_archive* archive);

}  // namespace fuzz
