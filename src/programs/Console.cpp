/*
 * Carries text and bytes between the programs and their C streams. For a listing, the stream
 * decides the name form and the write function that goes with it; the library is handed both and
 * calls back with its text, the stream travelling as an untyped pointer. The part up to
 * writeListing serves every system, while the rest is left out on Windows and uses POSIX
 * descriptors where it can, standard C++ otherwise.
 */
#include "Console.h"

#include <cerrno>
#include <cstdint>

#include "Locale.h"

#if (defined(__unix__) || defined(__APPLE__)) && !defined(_WIN32)
#define VANTREL_POSIX 1
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
static_assert(PIPE_BUF == kPipeAtOnce);
#endif

// The result is turned round for the library: true becomes 0, and false 1.
int writeTextTo(void* stream, const char* data, std::size_t size) {
    return writeText(static_cast<std::FILE*>(stream), data, size) ? 0 : 1;
}

int writeBytesTo(void* stream, const char* data, std::size_t size) {
    return writeBytes(static_cast<std::FILE*>(stream), data, size) ? 0 : 1;
}

ListingOutput listingOutputFor(std::FILE* stream) {
    const vantrel_name_form form = nameFormFor(stream);
    if (form != VANTREL_NAMES_STORED) {
        return {form, writeTextTo};
    }
    return {kTextWritesCrLf ? VANTREL_NAMES_STORED_CRLF : VANTREL_NAMES_STORED, writeBytesTo};
}

vantrel_status writeListing(const vantrel_archive* archive, std::FILE* stream, bool& written) {
    const ListingOutput out = listingOutputFor(stream);
    const vantrel_status status =
        vantrel_write_banks(archive, 0, SIZE_MAX, out.form, out.write, stream);
    if (status == VANTREL_ERROR_IO) {
        // written is only ever cleared here, so a failure the caller noted before is kept.
        written = false;
        return VANTREL_OK;
    }
    return status;
}

#if !defined(_WIN32)

bool isTerminal(std::FILE* stream) {
#if defined(VANTREL_POSIX)
    const int fd = fileno(stream);
    return fd >= 0 && isatty(fd) != 0;
#else
    (void)stream;
    return false;
#endif
}

bool writeText(std::FILE* stream, const char* data, std::size_t size) {
    return std::fwrite(data, 1, size, stream) == size;
}

bool writeBytes(std::FILE* stream, const char* data, std::size_t size) {
    return std::fwrite(data, 1, size, stream) == size;
}

#if defined(VANTREL_POSIX)

namespace {

// Waits until stream's descriptor holds input, or has ended; false when it
// cannot be waited on.
bool waitForInput(std::FILE* stream) {
    pollfd ready{fileno(stream), POLLIN, 0};
    for (;;) {
        // This also returns when the other end has hung up; the next getc then finds out whether
        // input or the end is there.
        if (poll(&ready, 1, -1) >= 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

}  // namespace

char* readLine(char* line, int size, std::FILE* stream) {
    // As fgets, except that a non-blocking stream that holds nothing for a
    // moment is waited on, as the library waits on an archive's: it has not
    // ended, and the rest of the line is still to come.
    int count = 0;
    while (count < size - 1) {
        const int got = std::getc(stream);
        if (got == EOF) {
            // Without ferror this is the real end of the stream, and errno would be a leftover; it
            // counts only after an error.
            if (std::ferror(stream) == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) ||
                !waitForInput(stream)) {
                break;
            }
            // The error mark would otherwise stay, and the check after the loop would drop a line
            // read whole.
            std::clearerr(stream);
            continue;
        }
        line[count++] = static_cast<char>(got);
        if (got == '\n') {
            break;
        }
    }
    // A last line without an LF is still returned, but a read error drops the bytes already taken.
    // A size of 1 or less reads nothing and gives null.
    if (count == 0 || std::ferror(stream) != 0) {
        return nullptr;
    }
    line[count] = '\0';
    return line;
}

#else

char* readLine(char* line, int size, std::FILE* stream) {
    return std::fgets(line, size, stream);
}

#endif

int writeAll(std::FILE* stream, const char* data, std::size_t size) {
#if defined(VANTREL_POSIX)
    const int fd = fileno(stream);
    while (size > 0) {
        const ssize_t wrote = write(fd, data, size);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        // A write that takes nothing counts as a failure, EIO, so the loop cannot spin. A short
        // one goes on from where it stopped: 1000 of 4096 bytes taken leaves 3096.
        if (wrote <= 0) {
            return wrote < 0 && errno != 0 ? errno : EIO;
        }
        data += wrote;  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
        size -= static_cast<std::size_t>(wrote);
    }
    return 0;
#else
    // The standard form: the C library's own, flushed at once.
    if (std::fwrite(data, 1, size, stream) != size || std::fflush(stream) != 0) {
        return errno != 0 ? errno : EIO;
    }
    return 0;
#endif
}

bool isPipe(std::FILE* stream) {
#if defined(VANTREL_POSIX)
    struct stat status {};
    const int fd = fileno(stream);
    return fd >= 0 && fstat(fd, &status) == 0 &&
           (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
#else
    (void)stream;
    return false;
#endif
}

void writeAsBytes(std::FILE* /*stream*/) {}

#endif
