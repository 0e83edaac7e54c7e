// An archive's banks as CSV (RFC 4180), for spreadsheets and scripts: a
// header row, then one row per bank.
#pragma once

#include <string_view>

#include "BigFunctions.h"
#include "TextBlock.h"
#include "vantrel/vantrel.h"

namespace vantrel::core {

// The header row, ending in CR LF:
//   file,bank,name,name_hex,id,entries,index_offset,index_size,block_size
bool printCsvHeader(const Sink& out);

// One row for each bank of archive, read from file, each ending in CR LF.
// file and name are UTF-8 with each byte that starts no valid sequence as
// U+FFFD, or in their screen form when form is one; name_hex is the kept
// name's bytes in lower-case hex when they are not valid UTF-8, and empty
// otherwise. A text that starts with =, +, -, @, a tab or a carriage return
// gets an apostrophe before it, so that no spreadsheet takes it for a
// formula; a field holding a comma, a double quote, CR or LF is quoted. Every
// block it writes through is taken before anything is written. Stops at the
// first write that fails, and then returns false.
bool printCsv(std::string_view file, const ARCHIVE& archive, vantrel_name_form form,
              const Sink& out);

}  // namespace vantrel::core
