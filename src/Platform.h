// What the host decides, in one place: 64-bit file positions, whether a
// stream is a terminal and how names show there, how report text is written,
// how the typed line is read, a read that returns what a pipe holds, how a
// typed or given name is opened, and the command line.
// Platform.cpp defines each for Windows and for POSIX systems, with the
// standard C++ form beside them, which every other host gets (the page's
// WebAssembly among them, but for its 64-bit positions, which it takes as
// POSIX does), so the readers above this never change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Positions stream at offset bytes from its start. Returns false when it
// cannot be positioned there.
bool seekStream(std::FILE* stream, std::int64_t offset);

// Size of the open stream, leaving it at its start; -1 when it cannot be
// positioned (a pipe, say).
std::int64_t streamSize(std::FILE* stream);

// True when stream writes to a terminal (a console on Windows). A stream with
// no file behind it (in memory, say) is no terminal.
bool isTerminal(std::FILE* stream);

// How names are written to a stream: as stored, or in their screen form
// (ScreenText.h), which knows whether the screen takes UTF-8.
enum class NameForm : std::uint8_t { kStored, kScreenUtf8, kScreenBytes };

// Names go to a pipe or a file as stored. A terminal shows UTF-8 where its
// locale says so: the first of LC_ALL, LC_CTYPE and LANG that is set names a
// UTF-8 character set. A Windows console is written as UTF-16 (writeText), so
// it shows every character.
NameForm nameFormFor(std::FILE* stream);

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
// Windows. A bank name's own LF is then written through writeBytes, so that
// every byte of a name reaches the pipe as stored.
#if defined(_WIN32)
inline constexpr bool kTextWritesCrLf = true;
#else
inline constexpr bool kTextWritesCrLf = false;
#endif

// Reads a line from stream as std::fgets does: at most size - 1 bytes, up to
// and including its LF, then a terminator; null when nothing could be read.
// At a Windows console the line is read as the characters typed (UTF-16),
// whatever the console's code page, and given as UTF-8, its CR LF as LF, so
// that the bytes counted are those a UTF-8 terminal gives elsewhere; the
// rest of the line is read too, and dropped.
char* readLine(char* line, int size, std::FILE* stream);

struct ReadResult {
    std::size_t count = 0;  // 0 at end of stream
    bool failed = false;    // a device error
};

// Reads from a stream that cannot be positioned, into data (room bytes),
// without waiting for more than needed bytes (1 <= needed <= room): where the
// host can, one system call that returns what the pipe holds, at least one
// byte; otherwise exactly the needed bytes through the C library. The stream
// must be unbuffered, so that no byte waits in its buffer.
ReadResult readAvailable(std::FILE* stream, std::uint8_t* data, std::size_t room,
                         std::size_t needed);

// Opens the typed fileName for reading as bytes. On Windows a name that is
// valid UTF-8 (as a name typed at the console is, see readLine, unless the
// limit on its length cut a character) is opened as the characters it
// encodes; any other name is opened as bytes in the ANSI code page, as the C
// library opens it. Elsewhere a name is its bytes.
std::FILE* openTypedName(const char* fileName);

// Opens a name given on the command line (UTF-8 on Windows, see
// commandLine), for reading as bytes.
std::FILE* openArgument(const char* fileName);

// A stream of its own over standard input, read as bytes, so that an archive
// can come from a pipe; null when there is none.
std::FILE* openStandardInput();

// The program's arguments after its name. On Windows they are taken from the
// wide command line, as the characters given, and passed on as UTF-8; an
// argument whose last part (after the last \, / or :) holds * or ? is
// replaced by the names of the files (not folders) in its folder that match
// that part, the folder written as given, in the order of their UTF-8 bytes.
// There * stands for any characters, ? for one, and letters match in either
// case, as Windows compares names. An argument that matches nothing stays as
// given, and so cannot be opened.
std::vector<std::string> commandLine(int argc, char** argv);
