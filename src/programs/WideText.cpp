/*
 * Both conversions call Windows twice, first without a buffer to get the length, then to fill a
 * string of that size.
 */
#include "WideText.h"

#include <climits>

#include "WindowsApi.h"

std::string utf8FromWide(std::wstring_view wide) {
    // A UTF-16 unit needs at most three UTF-8 bytes, so this limit keeps the byte count within
    // int.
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

std::string utf8FromCodePage(std::string_view text) {
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) {
        return std::string(text);
    }
    const auto bytes = static_cast<int>(text.size());
    const int units = MultiByteToWideChar(CP_ACP, 0, text.data(), bytes, nullptr, 0);
    // Failure here returns the input bytes unconverted, but failure in utf8FromWide below gives an
    // empty string.
    if (units <= 0) {
        return std::string(text);
    }
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), bytes, wide.data(), units);
    return utf8FromWide(wide);
}
