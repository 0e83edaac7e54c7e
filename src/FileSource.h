// What the host decides for the library, in one place: opening a file by its
// name and reading a file or a descriptor, by position where it can be
// positioned and forward where it cannot. FileSource.cpp defines each for
// POSIX systems and for Windows, with the standard C form beside them, which
// every other host gets.
#pragma once

#include <cstdint>
#include <cstdio>

#include "IOFunctions.h"

namespace vantrel::core {

// A file or a descriptor the library reads an archive from.
struct FileSource {
    int fd = -1;                  // the descriptor read (POSIX systems and Windows)
    std::FILE* stream = nullptr;  // the file read, on any other host
    bool owned = false;           // opened by the library, and closed with the archive
    std::int64_t start = 0;       // where the archive starts in it
};

// Opens the file at path (bytes on POSIX systems, UTF-8 on Windows) for
// reading into file. Returns false, with errno as the system set it, when it
// cannot be opened; on Windows a path that is not UTF-8 is EINVAL.
bool openFileSource(const char* path, FileSource& file);

// Takes the caller's descriptor fd into file, the archive starting where it
// stands. Returns false when fd is no open descriptor (-1 from a failed
// open, say), and on a host without descriptors.
bool adoptDescriptor(int fd, FileSource& file);

// The source that reads file: by position when it can be positioned and
// tells a size, as a stream otherwise. file must stay where it is while the
// source is read.
Source sourceOf(FileSource& file);

// Closes what the library opened itself; the caller's descriptor stays open.
void closeFileSource(FileSource& file);

}  // namespace vantrel::core
