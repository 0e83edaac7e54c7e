// How a name is shown on a screen, the one rule for every front end: the
// characters it holds, and every byte that could drive or deceive a terminal
// as an inert \xhh. To a pipe or a file a name goes as stored instead.
#pragma once

#include <cstddef>
#include <string_view>

namespace vantrel::core {

// The valid UTF-8 sequence at the start of bytes (not empty): its length and
// its character, or length 0 when the first byte starts no valid sequence
// (overlong forms, surrogates and values past U+10FFFF start none).
struct Utf8Char {
    std::size_t length = 0;
    char32_t character = 0;
};
Utf8Char decodeUtf8(std::string_view bytes);

// Controls (U+0000 to U+001F, U+007F to U+009F) and the format characters
// that reorder or hide text (U+200B to U+200F, U+202A to U+202E, U+2060 to
// U+2064, U+2066 to U+2069, U+FEFF): characters no screen may be given raw.
bool isHiddenCharacter(char32_t character);

// The most a byte of a name takes in its screen form ("\xhh").
inline constexpr std::size_t kScreenBytesPerByte = 4;

// Writes the screen form of name to out, which has room for
// kScreenBytesPerByte * name.size() characters, and returns the end of what
// it wrote.
//
// With utf8 true (a screen that takes UTF-8), a valid UTF-8 sequence is
// written as itself unless its character is hidden (isHiddenCharacter).
// With utf8 false, only the printable ASCII bytes are written as
// themselves. Every other byte is written as \x and two lower-case hex
// digits, and a backslash as two, so that a backslash on the screen always
// begins an escape and the stored bytes can be read back exactly.
char* putScreenName(std::string_view name, bool utf8, char* out);

}  // namespace vantrel::core
