// Standard output in whole lines, for vantrel-list: what it writes is
// gathered in a buffer and handed to the system in as few writes as the
// buffer allows, each starting at a line start and ending at a line end. A
// line that fits in the buffer goes out in one write, with as many whole
// lines before it as fit; a longer one goes out in as few writes as its
// pieces take. To a pipe the buffer holds PIPE_BUF bytes (4,096), the most
// that a pipe takes in one piece, so that the lines of programs writing one
// pipe at once (xargs -P) never mix; elsewhere 64 KiB.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string_view>

struct Output {
    std::FILE* stream = nullptr;   // whose descriptor is written, past its C library buffer
    std::unique_ptr<char[]> held;  // NOLINT(modernize-avoid-c-arrays): sized at run time
    std::size_t capacity = 0;
    std::size_t size = 0;   // bytes held
    bool longLine = false;  // inside a line longer than the buffer, part of which is out
    bool crlf = false;      // report text's line ends are written as CR LF
    int error = 0;          // the errno of the first write that failed, 0 while none has
};

// Whether a write has failed; nothing more is written then.
inline bool failed(const Output& out) {
    return out.error != 0;
}

// The output for stream (standard output), with its buffer. On Windows a
// pipe or a file is written as bytes from here on, report text with CR LF.
Output openOutput(std::FILE* stream);

// Adds bytes exactly as given, or report text, whose line ends are the
// host's own (CR LF for a Windows pipe or file).
void putBytes(Output& out, std::string_view bytes);
void putText(Output& out, std::string_view text);

// Writes out what is held. Returns false once any write has failed.
bool flushOutput(Output& out);

// The library's write functions over putBytes and putText; user is the
// Output. Each fails once a write has failed.
int bytesTo(void* out, const char* data, std::size_t size);
int textTo(void* out, const char* data, std::size_t size);
