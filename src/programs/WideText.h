// Text between UTF-8, which the programs hold, and UTF-16, which Windows'
// own calls take. Windows only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// text, UTF-8, as UTF-16; nullopt when it is not UTF-8.
std::optional<std::wstring> wideFromUtf8(std::string_view text);

// wide as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8FromWide(std::wstring_view wide);
