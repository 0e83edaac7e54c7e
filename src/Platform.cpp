#include "Platform.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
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
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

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

#if defined(VANTREL_WINDOWS)
namespace {

// The console behind stream, or null when it has none. _isatty also holds
// for NUL and serial ports; only a console has a mode.
HANDLE consoleOf(std::FILE* stream) {
    const int fd = _fileno(stream);
    if (fd < 0) {
        return nullptr;
    }
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));  // NOLINT: the CRT's form
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0 ? handle : nullptr;
}

// text, UTF-8, as UTF-16; nullopt when it is not UTF-8.
std::optional<std::wstring> wideFromUtf8(std::string_view text) {
    if (text.empty()) {
        return std::wstring();
    }
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        return std::nullopt;
    }
    const auto bytes = static_cast<int>(text.size());
    const int units =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), bytes, nullptr, 0);
    if (units <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), bytes, wide.data(), units);
    return wide;
}

// wide as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8FromWide(std::wstring_view wide) {
    if (wide.empty() || wide.size() > static_cast<std::size_t>(INT_MAX) / 4) {
        return {};
    }
    const auto units = static_cast<int>(wide.size());
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, text.data(), bytes, nullptr, nullptr);
    return text;
}

// Writes UTF-8 text to a console as its characters. What the C library holds
// for the stream goes first.
bool writeConsole(HANDLE console, std::FILE* stream, const char* data, std::size_t size) {
    if (std::fflush(stream) != 0) {
        return false;
    }
    if (size == 0) {
        return true;
    }
    if (size > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    // The screen form leaves only whole, valid characters; a stray byte
    // would show as U+FFFD.
    const auto bytes = static_cast<int>(size);
    const int units = MultiByteToWideChar(CP_UTF8, 0, data, bytes, nullptr, 0);
    if (units <= 0) {
        return false;
    }
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, data, bytes, wide.data(), units);
    for (std::size_t done = 0; done < wide.size();) {
        DWORD written = 0;
        if (WriteConsoleW(console, wide.data() + done, static_cast<DWORD>(wide.size() - done),
                          &written, nullptr) == 0 ||
            written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

}  // namespace
#endif

bool isTerminal(std::FILE* stream) {
#if defined(VANTREL_WINDOWS)
    return consoleOf(stream) != nullptr;
#elif defined(VANTREL_POSIX)
    const int fd = fileno(stream);
    return fd >= 0 && isatty(fd) != 0;
#else
    (void)stream;
    return false;
#endif
}

#if !defined(VANTREL_WINDOWS)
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
#endif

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
#if defined(VANTREL_WINDOWS)
    if (const HANDLE console = consoleOf(stream)) {
        return writeConsole(console, stream, data, size);
    }
#endif
    return std::fwrite(data, 1, size, stream) == size;
}

bool writeBytes(std::FILE* stream, const char* data, std::size_t size) {
#if defined(VANTREL_WINDOWS)
    if (const HANDLE console = consoleOf(stream)) {
        return writeConsole(console, stream, data, size);
    }
    // Past text mode, for these bytes alone: what the stream holds goes out
    // first, in its own mode.
    const int fd = _fileno(stream);
    if (fd >= 0) {
        if (std::fflush(stream) != 0) {
            return false;
        }
        const int mode = _setmode(fd, _O_BINARY);
        const bool written = std::fwrite(data, 1, size, stream) == size && std::fflush(stream) == 0;
        if (mode != -1) {
            _setmode(fd, mode);
        }
        return written;
    }
#endif
    return std::fwrite(data, 1, size, stream) == size;
}

char* readLine(char* line, int size, std::FILE* stream) {
#if defined(VANTREL_WINDOWS)
    if (const HANDLE console = consoleOf(stream)) {
        if (size < 1) {
            return nullptr;
        }
        // The whole line is read, as the C library reads a terminal's line
        // into its buffer: what is left in the console would be read by the
        // next program there, and cmd would run it. Every UTF-16 unit gives
        // at least one byte of UTF-8, so the first size units give the
        // size - 1 bytes kept, even when a character of two units ends them.
        const auto wanted = static_cast<std::size_t>(size);
        std::wstring units;
        std::array<wchar_t, 256> chunk{};
        for (bool ended = false; !ended;) {
            DWORD got = 0;
            if (ReadConsoleW(console, chunk.data(), static_cast<DWORD>(chunk.size()), &got,
                             nullptr) == 0 ||
                got == 0) {
                break;
            }
            const std::wstring_view piece(chunk.data(), got);
            ended = piece.find(L'\n') != std::wstring_view::npos;
            units.append(piece.substr(0, wanted - std::min(wanted, units.size())));
        }
        if (units.empty()) {
            return nullptr;
        }
        const auto end = units.find_first_of(L"\r\n");
        std::string text = utf8FromWide(std::wstring_view(units).substr(0, end));
        if (end != std::wstring_view::npos) {
            text += '\n';
        }
        text.resize(std::min(text.size(), static_cast<std::size_t>(size) - 1));
        std::copy(text.begin(), text.end(), line);
        line[text.size()] = '\0';
        return line;
    }
#endif
    return std::fgets(line, size, stream);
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

std::FILE* openTypedName(const char* fileName) {
#if defined(VANTREL_WINDOWS)
    if (const auto wide = wideFromUtf8(fileName)) {
        return _wfopen(wide->c_str(), L"rb");
    }
#endif
    return std::fopen(fileName, "rb");
}

std::FILE* openArgument(const char* fileName) {
#if defined(VANTREL_WINDOWS)
    const auto wide = wideFromUtf8(fileName);
    return wide ? _wfopen(wide->c_str(), L"rb") : nullptr;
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

#if defined(VANTREL_WINDOWS)
namespace {

// The length in UTF-16 units of the character at text[at]: 2 for a
// surrogate pair.
std::size_t characterAt(std::wstring_view text, std::size_t at) {
    return at + 1 < text.size() && IS_HIGH_SURROGATE(text[at]) && IS_LOW_SURROGATE(text[at + 1])
               ? 2
               : 1;
}

// Whether name matches pattern, where * stands for any characters and ? for
// one, and letters match in either case, as the file system compares names.
bool matchesPattern(std::wstring_view pattern, std::wstring_view name) {
    std::size_t inPattern = 0;
    std::size_t inName = 0;
    // Where the last * was, and how much of the name it has taken so far.
    std::size_t afterStar = std::wstring_view::npos;
    std::size_t starTakesTo = 0;
    while (inName < name.size()) {
        if (inPattern < pattern.size() && pattern[inPattern] == L'*') {
            afterStar = ++inPattern;
            starTakesTo = inName;
            continue;
        }
        const std::size_t length = characterAt(name, inName);
        if (inPattern < pattern.size()) {
            const std::size_t patternLength =
                pattern[inPattern] == L'?' ? 1 : characterAt(pattern, inPattern);
            if (pattern[inPattern] == L'?' ||
                CompareStringOrdinal(pattern.data() + inPattern, static_cast<int>(patternLength),
                                     name.data() + inName, static_cast<int>(length),
                                     TRUE) == CSTR_EQUAL) {
                inPattern += patternLength;
                inName += length;
                continue;
            }
        }
        if (afterStar == std::wstring_view::npos) {
            return false;
        }
        // The last * takes one more character, and the rest is tried again.
        starTakesTo += characterAt(name, starTakesTo);
        inPattern = afterStar;
        inName = starTakesTo;
    }
    while (inPattern < pattern.size() && pattern[inPattern] == L'*') {
        ++inPattern;
    }
    return inPattern == pattern.size();
}

// The files in folder (as given, ending in its separator, or empty for the
// current one) whose names match pattern, each written after folder, as
// UTF-8, in the order of their bytes.
std::vector<std::string> matchingFiles(std::wstring_view folder, std::wstring_view pattern) {
    std::vector<std::string> names;
    const std::wstring everything = std::wstring(folder) + L"*";
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(everything.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        const std::wstring_view name = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            matchesPattern(pattern, name)) {
            names.push_back(utf8FromWide(std::wstring(folder) + std::wstring(name)));
        }
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace
#endif

std::vector<std::string> commandLine(int argc, char** argv) {
    std::vector<std::string> arguments;
#if defined(VANTREL_WINDOWS)
    // The C library's argv holds the arguments in the ANSI code page, where
    // a character it lacks is lost: the wide command line holds them all.
    (void)argc;
    (void)argv;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return arguments;
    }
    for (int index = 1; index < count; ++index) {
        const std::wstring_view argument = wide[index];
        // Only the last part is a pattern: \\?\ begins a long path.
        const auto separator = argument.find_last_of(L"\\/:");
        const auto folderEnd = separator == std::wstring_view::npos ? 0 : separator + 1;
        const auto pattern = argument.substr(folderEnd);
        if (pattern.find_first_of(L"*?") != std::wstring_view::npos) {
            const auto names = matchingFiles(argument.substr(0, folderEnd), pattern);
            if (!names.empty()) {
                arguments.insert(arguments.end(), names.begin(), names.end());
                continue;
            }
        }
        arguments.push_back(utf8FromWide(argument));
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
