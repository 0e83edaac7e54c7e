// The program's one inspection, shared with the fuzz targets so that they run
// exactly the sequence the program runs.
#pragma once

#include <cstdio>

// Inspects one archive, from opening to listing, printing the report to out.
// Failures throw ArchiveError (or std::bad_alloc) after what was printed.
void unpack(const char* fileName, std::FILE* out);
