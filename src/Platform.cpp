#include "Platform.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#if defined(_WIN32)
#define VANTREL_WINDOWS 1
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <windows.h>

#include <array>
#elif (defined(__unix__) || defined(__APPLE__)) && !defined(__EMSCRIPTEN__)
#define VANTREL_POSIX 1
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#endif
// Positions past 2 GiB: the POSIX calls take a 64-bit off_t, as they do in
// Emscripten's C library, whose long has 32 bits.
#if defined(VANTREL_POSIX) || defined(__EMSCRIPTEN__)
#define VANTREL_FSEEKO 1
#include <sys/types.h>
#endif

bool seekStream(std::FILE* stream, std::int64_t offset) {
#if defined(VANTREL_WINDOWS)
    return _fseeki64(stream, offset, SEEK_SET) == 0;
#elif defined(VANTREL_FSEEKO)
    return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
#else
    // A long may be 32 bits: a position past its range is not reachable.
    if (offset > static_cast<std::int64_t>(LONG_MAX)) {
        return false;
    }
    return std::fseek(stream, static_cast<long>(offset), SEEK_SET) == 0;
#endif
}

std::int64_t streamSize(std::FILE* stream) {
    std::int64_t size = -1;
#if defined(VANTREL_WINDOWS)
    if (_fseeki64(stream, 0, SEEK_END) == 0) {
        size = _ftelli64(stream);
    }
#elif defined(VANTREL_FSEEKO)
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

bool isTerminal(std::FILE* stream) {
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

namespace {

// Whether a locale name ("en_US.UTF-8", "C.utf8") names UTF-8.
bool namesUtf8(std::string_view locale) {
    const auto dot = locale.find('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    std::string_view charset = locale.substr(dot + 1);
    charset = charset.substr(0, charset.find('@'));
    std::string folded;
    for (const char c : charset) {
        if (c != '-' && c != '_') {
            folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
    }
    return folded == "utf8";
}

}  // namespace

NameForm nameFormFor(std::FILE* stream) {
    if (!isTerminal(stream)) {
        return NameForm::kStored;
    }
#if defined(VANTREL_WINDOWS)
    return NameForm::kScreenUtf8;
#else
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);  // NOLINT(concurrency-mt-unsafe): one thread
        if (value != nullptr && *value != '\0') {
            return namesUtf8(value) ? NameForm::kScreenUtf8 : NameForm::kScreenBytes;
        }
    }
    return NameForm::kScreenBytes;
#endif
}

bool writeText(std::FILE* stream, const char* data, std::size_t size) {
    return std::fwrite(data, 1, size, stream) == size;
}

ReadResult readAvailable(std::FILE* stream, std::uint8_t* data, std::size_t room,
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
            // Only an interrupted read is tried again; any other error ends it.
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

#if defined(VANTREL_WINDOWS)
namespace {

// name, UTF-8, as UTF-16; empty when it is not UTF-8.
std::wstring wideFromUtf8(const char* name) {
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0);
    if (units <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide.data(), units);
    wide.resize(static_cast<std::size_t>(units - 1));
    return wide;
}

std::string utf8FromWide(const wchar_t* wide) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), bytes, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(bytes - 1));
    return text;
}

}  // namespace
#endif

std::FILE* openTypedName(const char* fileName) {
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

std::FILE* openArgument(const char* fileName) {
#if defined(VANTREL_WINDOWS)
    const std::wstring wide = wideFromUtf8(fileName);
    if (wide.empty()) {
        return nullptr;
    }
    return _wfopen(wide.c_str(), L"rb");
#else
    return std::fopen(fileName, "rb");
#endif
}

std::FILE* openStandardInput() {
#if defined(VANTREL_WINDOWS)
    const int fd = _dup(_fileno(stdin));
    if (fd < 0) {
        return nullptr;
    }
    _setmode(fd, _O_BINARY);
    std::FILE* stream = _fdopen(fd, "rb");
    if (stream == nullptr) {
        _close(fd);
    }
    return stream;
#elif defined(VANTREL_POSIX)
    const int fd = dup(fileno(stdin));
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* stream = fdopen(fd, "rb");
    if (stream == nullptr) {
        close(fd);
    }
    return stream;
#else
    return nullptr;
#endif
}

std::vector<std::string> commandLine(int argc, char** argv) {
    std::vector<std::string> arguments;
#if defined(VANTREL_WINDOWS)
    (void)argc;
    (void)argv;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return arguments;
    }
    for (int index = 1; index < count; ++index) {
        const std::wstring_view argument = wide[index];
        if (argument.find_first_of(L"*?") == std::wstring_view::npos) {
            arguments.push_back(utf8FromWide(wide[index]));
            continue;
        }
        // The folder part of the pattern stays in front of each match.
        const auto slash = argument.find_last_of(L"\\/:");
        const std::wstring folder(
            argument.substr(0, slash == std::wstring_view::npos ? 0 : slash + 1));
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW(wide[index], &found);
        bool matched = false;
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                    arguments.push_back(utf8FromWide((folder + found.cFileName).c_str()));
                    matched = true;
                }
            } while (FindNextFileW(search, &found) != 0);
            FindClose(search);
        }
        if (!matched) {
            arguments.push_back(utf8FromWide(wide[index]));
        }
    }
    LocalFree(static_cast<HLOCAL>(wide));
#else
    for (int index = 1; index < argc; ++index) {
        arguments.emplace_back(
            argv[index]);  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
    }
#endif
    return arguments;
}
