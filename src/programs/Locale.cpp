#include "Locale.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "Console.h"

namespace {

// Whether a locale name ("en_US.UTF-8", "C.utf8") names UTF-8.
[[maybe_unused]] bool namesUtf8(std::string_view locale) {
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
