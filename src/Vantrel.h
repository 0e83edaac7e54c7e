// The inspection of one archive, from opening to listing: the one run that
// the console, vantrel-list, the page, the tests and the fuzz targets share.
#pragma once

#include <cstdio>

#include "BigFunctions.h"
#include "IOFunctions.h"

// Reads the archive in file (null when its name could not be opened) into
// archive: the header, then the whole bank table. With a report stream, the
// console's report is printed there from the records as they are read: the
// header's lines at once (flushed when the table may be slow to come, as from
// a pipe), then the trace line and every bank once the table is read whole.
// Returns false when the report could not all be written. Failures throw
// ArchiveError, or std::bad_alloc when memory runs out, after what was
// printed.
bool unpack(FilePtr file, ARCHIVE& archive, std::FILE* report);

// The console's word on an inspection: status 0, or 1 and what went wrong.
struct Outcome {
    int status = 0;
    const char* message = nullptr;  // the failure's message; null when none was reported
};

// Runs unpack and maps its failure to the console's message and status 1:
// an ArchiveError to its own text, running out of memory to
// "Error: Out of memory". With a report stream, the message follows the
// report there, and a report that could not all be written (its stream's
// error, or a failed flush) is status 1 too, with no message.
Outcome inspect(FilePtr file, ARCHIVE& archive, std::FILE* report);
