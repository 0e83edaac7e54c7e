// Console.h for Windows: a console is written and read as UTF-16, and a pipe
// or a file through the C library.
#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <string>
#include <string_view>

#include "Console.h"
#include "WideText.h"

#include <fcntl.h>
#include <io.h>
#include "WindowsApi.h"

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

bool isTerminal(std::FILE* stream) {
    return consoleOf(stream) != nullptr;
}

bool writeText(std::FILE* stream, const char* data, std::size_t size) {
    if (const HANDLE console = consoleOf(stream)) {
        return writeConsole(console, stream, data, size);
    }
    return std::fwrite(data, 1, size, stream) == size;
}

bool writeBytes(std::FILE* stream, const char* data, std::size_t size) {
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
    return std::fwrite(data, 1, size, stream) == size;
}

int writeAll(std::FILE* stream, const char* data, std::size_t size) {
    if (const HANDLE console = consoleOf(stream)) {
        return writeConsole(console, stream, data, size) ? 0 : EIO;
    }
    const int fd = _fileno(stream);
    while (size > 0) {
        const int wrote =
            _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
        if (wrote <= 0) {
            return wrote < 0 && errno != 0 ? errno : EIO;
        }
        data += wrote;  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
        size -= static_cast<std::size_t>(wrote);
    }
    return 0;
}

bool isPipe(std::FILE* stream) {
    const int fd = _fileno(stream);
    if (fd < 0) {
        return false;
    }
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));  // NOLINT: the CRT's form
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_PIPE;
}

void writeAsBytes(std::FILE* stream) {
    const int fd = _fileno(stream);
    if (fd >= 0 && consoleOf(stream) == nullptr) {
        std::fflush(stream);
        _setmode(fd, _O_BINARY);
    }
}

char* readLine(char* line, int size, std::FILE* stream) {
    const HANDLE console = consoleOf(stream);
    if (console == nullptr) {
        return std::fgets(line, size, stream);
    }
    if (size < 1) {
        return nullptr;
    }
    // The whole line is read, as the C library reads a terminal's line into
    // its buffer: what is left in the console would be read by the next
    // program there, and cmd would run it. Every UTF-16 unit gives at least
    // one byte of UTF-8, so the first size units give the size - 1 bytes
    // kept, even when a character of two units ends them.
    const auto wanted = static_cast<std::size_t>(size);
    std::wstring units;
    std::array<wchar_t, 256> chunk{};
    for (bool ended = false; !ended;) {
        DWORD got = 0;
        if (ReadConsoleW(console, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) ==
                0 ||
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
