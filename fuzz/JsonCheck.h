// Reads the JSON form of an archive back, with a reader of its own, and
// aborts with the text unless it is one line that equals the records.
#pragma once

#include <string>

#include "BigFunctions.h"

namespace fuzz {

void checkJson(const std::string& json, const ARCHIVE& archive);

}  // namespace fuzz
