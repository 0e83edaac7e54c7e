// Text from Windows' own calls, which give UTF-16 or the ANSI code page, as
// UTF-8, which the programs and the library hold. Windows only.
#pragma once

#include <string>
#include <string_view>

// wide as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8FromWide(std::wstring_view wide);

// text, in the ANSI code page, as UTF-8.
std::string utf8FromCodePage(std::string_view text);
