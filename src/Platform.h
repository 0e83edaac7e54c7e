// What the host decides, in one place: 64-bit file sizes and positions,
// whether a stream is a terminal, a read that returns what a pipe holds, and
// how a typed name is opened. Each has the standard C++ form beside it, which
// every other host gets, so the readers above this never change.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#if defined(_WIN32)
#define VANTREL_WINDOWS 1
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>

#include <array>
#elif (defined(__unix__) || defined(__APPLE__)) && !defined(__EMSCRIPTEN__)
#define VANTREL_POSIX 1
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#endif

// Positions stream at offset bytes from its start. Returns false when it
// cannot be positioned there.
inline bool seekStream(std::FILE* stream, std::int64_t offset) {
#if defined(VANTREL_WINDOWS)
    return _fseeki64(stream, offset, SEEK_SET) == 0;
#elif defined(VANTREL_POSIX)
    return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
#else
    // A long may be 32 bits: a position past its range is not reachable.
    if (offset > static_cast<std::int64_t>(LONG_MAX)) {
        return false;
    }
    return std::fseek(stream, static_cast<long>(offset), SEEK_SET) == 0;
#endif
}

// Size of the open stream, leaving it at its start; -1 when it cannot be
// positioned (a pipe, say).
inline std::int64_t streamSize(std::FILE* stream) {
    std::int64_t size = -1;
#if defined(VANTREL_WINDOWS)
    if (_fseeki64(stream, 0, SEEK_END) == 0) {
        size = _ftelli64(stream);
    }
#elif defined(VANTREL_POSIX)
    if (fseeko(stream, 0, SEEK_END) == 0) {
        size = static_cast<std::int64_t>(ftello(stream));
    }
#else
    if (std::fseek(stream, 0, SEEK_END) == 0) {
        size = std::ftell(stream);
    }
#endif
    if (!seekStream(stream, 0)) {
        size = -1;
    }
    std::clearerr(stream);
    return size;
}

// True when stream writes to a terminal (a console on Windows). A stream with
// no file behind it (in memory, say) is no terminal.
inline bool isTerminal(std::FILE* stream) {
#if defined(VANTREL_WINDOWS)
    const int fd = _fileno(stream);
    if (fd < 0) {
        return false;
    }
    // _isatty also holds for NUL and serial ports; only a console has a mode.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));  // NOLINT: the CRT's form
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
#elif defined(VANTREL_POSIX)
    const int fd = fileno(stream);
    return fd >= 0 && isatty(fd) != 0;
#else
    (void)stream;
    return false;
#endif
}

struct ReadResult {
    std::size_t count = 0;  // 0 at end of stream
    bool failed = false;    // a device error
};

// Reads from a stream that cannot be positioned, into data (room bytes),
// without waiting for more than needed bytes (1 <= needed <= room): where the
// host can, one system call that returns what the pipe holds, at least one
// byte; otherwise exactly the needed bytes through the C library. The stream
// must be unbuffered, so that no byte waits in its buffer.
inline ReadResult readAvailable(std::FILE* stream, std::uint8_t* data, std::size_t room,
                                std::size_t needed) {
#if defined(VANTREL_WINDOWS)
    const int fd = _fileno(stream);
    if (fd >= 0) {
        constexpr std::size_t kMostAtOnce = 1U << 30U;
        const auto got =
            _read(fd, data, static_cast<unsigned>(room < kMostAtOnce ? room : kMostAtOnce));
        return got < 0 ? ReadResult{0, true} : ReadResult{static_cast<std::size_t>(got), false};
    }
#elif defined(VANTREL_POSIX)
    const int fd = fileno(stream);
    if (fd >= 0) {
        for (;;) {
            const auto got = ::read(fd, data, room);
            if (got >= 0) {
                return {static_cast<std::size_t>(got), false};
            }
            if (errno != EINTR) {
                return {0, true};
            }
        }
    }
#endif
    (void)room;
    const auto got = std::fread(data, 1, needed, stream);
    return {got, got < needed && std::ferror(stream) != 0};
}

// Opens the typed fileName for reading as bytes. On Windows a name typed at
// the console arrives in the console's input code page, and fopen would read
// it in the ANSI code page: it is opened as the characters typed instead.
// A name from a pipe or a file is opened as its bytes, as everywhere else.
inline std::FILE* openTypedName(const char* fileName) {
#if defined(VANTREL_WINDOWS)
    DWORD mode = 0;
    if (GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0) {
        // The name holds at most 28 bytes, so at most 28 UTF-16 units.
        std::array<wchar_t, 64> wide{};
        const int units = MultiByteToWideChar(GetConsoleCP(), 0, fileName, -1, wide.data(),
                                              static_cast<int>(wide.size()));
        if (units <= 0) {
            return nullptr;
        }
        return _wfopen(wide.data(), L"rb");
    }
#endif
    return std::fopen(fileName, "rb");
}
