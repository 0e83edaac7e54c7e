// The programs' standard streams: whether one is a terminal (a console on
// Windows), how report text and exact bytes are written to it, how the typed
// line is read, and the write functions that hand the library's text to a
// stream. Console.cpp defines each for POSIX systems, with the standard C++
// form beside them; ConsoleWindows.cpp defines them for Windows.
#pragma once

#include <cstddef>
#include <cstdio>

#include "vantrel/vantrel.h"

// True when stream writes to a terminal (a console on Windows). A stream with
// no file behind it is no terminal.
bool isTerminal(std::FILE* stream);

// Writes size bytes of report text to stream. Returns false when they could
// not all be written. At a Windows console the text is UTF-8 and is written
// as its characters (UTF-16), whatever the console's code page. To a pipe or
// a file it goes through the C library, whose text mode writes each LF as
// CR LF on Windows (kTextWritesCrLf).
bool writeText(std::FILE* stream, const char* data, std::size_t size);

// The same as writeText, except that to a pipe or a file the bytes go out
// exactly as given, LF included, on every host.
bool writeBytes(std::FILE* stream, const char* data, std::size_t size);

// Whether writeText writes an LF to a pipe or a file as CR LF: true on
// Windows. A stored listing then goes through writeBytes with the library's
// CR LF form, so that every byte of a name reaches the pipe as stored.
#if defined(_WIN32)
inline constexpr bool kTextWritesCrLf = true;
#else
inline constexpr bool kTextWritesCrLf = false;
#endif

// Writes size bytes to stream's descriptor, past its C library buffer (which
// holds nothing), in as few system calls as the system takes them, each
// interrupted one again. At a Windows console the bytes are UTF-8 and are
// written as their characters. Returns 0, or the errno of the write that
// failed (EIO when the system gave none).
int writeAll(std::FILE* stream, const char* data, std::size_t size);

// Whether stream writes to a pipe (or a socket), and the most bytes a pipe
// takes in one piece, whatever else writes to it at the same time: PIPE_BUF.
bool isPipe(std::FILE* stream);
inline constexpr std::size_t kPipeAtOnce = 4096;

// From here on, writeAll writes stream's bytes exactly as given: on Windows
// a pipe or a file leaves text mode, which would write each LF as CR LF.
void writeAsBytes(std::FILE* stream);

// The library's write functions over writeText and writeBytes; user is the
// std::FILE* written to.
int writeTextTo(void* stream, const char* data, std::size_t size);
int writeBytesTo(void* stream, const char* data, std::size_t size);

// How a listing goes to a stream: the form of its names and the write
// function that takes it. Names go to a pipe or a file as stored, through
// writeBytes (with the report's own line ends as writeText would write them),
// and to a screen in their screen form (Locale.h), as report text.
struct ListingOutput {
    vantrel_name_form form = VANTREL_NAMES_STORED;
    vantrel_write_fn write = writeBytesTo;
};
ListingOutput listingOutputFor(std::FILE* stream);

// Writes the trace line and every bank of archive's table to stream, as
// listingOutputFor says. Returns the listing's status: memory that ran out
// is its failure, while a write that failed clears written instead.
vantrel_status writeListing(const vantrel_archive* archive, std::FILE* stream, bool& written);

// Reads a line from stream as std::fgets does: at most size - 1 bytes, up to
// and including its LF, then a terminator; null when nothing could be read.
// At a Windows console the line is read as the characters typed (UTF-16),
// whatever the console's code page, and given as UTF-8, its CR LF as LF, so
// that the bytes counted are those a UTF-8 terminal gives elsewhere; the
// rest of the line is read too, and dropped.
char* readLine(char* line, int size, std::FILE* stream);
