#include "Locale.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "Console.h"

namespace {

// Whether a locale name names UTF-8, in any common spelling: its character
// set, after the dot ("en_US.UTF-8", "C.utf8") or the whole name when it has
// none ("UTF-8", the form macOS sets), with any modifier ("@euro") taken off,
// is UTF-8 in either case, with or without a '-' or '_' before the 8.
[[maybe_unused]] bool namesUtf8(std::string_view locale) {
    const auto dot = locale.find('.');
    std::string_view charset = dot == std::string_view::npos ? locale : locale.substr(dot + 1);
    charset = charset.substr(0, charset.find('@'));
    std::string folded;
    for (const char c : charset) {
        folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return folded == "utf8" || folded == "utf-8" || folded == "utf_8";
}

}  // namespace

vantrel_name_form nameFormFor(std::FILE* stream) {
    if (!isTerminal(stream)) {
        return VANTREL_NAMES_STORED;
    }
#if defined(_WIN32)
    return VANTREL_NAMES_SCREEN_UTF8;
#else
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);  // NOLINT(concurrency-mt-unsafe): one thread
        if (value != nullptr && *value != '\0') {
            return namesUtf8(value) ? VANTREL_NAMES_SCREEN_UTF8 : VANTREL_NAMES_SCREEN_BYTES;
        }
    }
    return VANTREL_NAMES_SCREEN_BYTES;
#endif
}
