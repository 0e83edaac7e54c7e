#include "ConsoleWait.h"

#if defined(_WIN32)
#include "WindowsApi.h"

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr const char* kPressEnterToClose = "Press Enter to close this window.";

// True when handle is a console's, not a pipe's or a file's.
bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
           GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

int waitIfLoneConsole(int status) {
    // Room for two: one more than the count that matters.
    std::array<DWORD, 2> processes{};
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (GetConsoleProcessList(processes.data(), static_cast<DWORD>(processes.size())) != 1 ||
        !isConsole(input) || !isConsole(output)) {
        return status;
    }
    std::fflush(stdout);
    // A message ends without a line break: the line starts on a line of its own.
    const std::string line = std::string("\n") + kPressEnterToClose;
    DWORD written = 0;
    WriteConsoleA(output, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    // What was typed on the name's line is gone: this waits for the next
    // line, or for the console's input to fail.
    std::array<wchar_t, 64> typed{};
    const auto room = static_cast<DWORD>(typed.size());
    bool ended = false;
    while (!ended) {
        DWORD count = 0;
        const bool read = ReadConsoleW(input, typed.data(), room, &count, nullptr) != 0;
        ended = !read || count == 0 ||
                std::wstring_view(typed.data(), count).find(L'\n') != std::wstring_view::npos;
    }
    return status;
}

#else

int waitIfLoneConsole(int status) {
    return status;
}

#endif
