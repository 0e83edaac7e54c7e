// CommandLine.h for Windows: the arguments from the wide command line, with
// * and ? expanded in the last part of each.
#include <algorithm>
#include <string_view>

#include "CommandLine.h"
#include "WideText.h"

#include "WindowsApi.h"
// After windows.h, whose types it uses.
#include <shellapi.h>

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

std::vector<std::string> commandLine(int argc, char** argv) {
    std::vector<std::string> arguments;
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
    return arguments;
}
