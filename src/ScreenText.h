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

// Characters no screen may be given raw, because they drive it or show as
// nothing (or as something else): the controls (general category Cc), the
// format characters (Cf, which reorder, join or hide text), the line and
// paragraph separators (Zl and Zp, U+2028 and U+2029), and every code point
// that Unicode says a screen may show as nothing (Default_Ignorable_Code_Point,
// such as U+00AD, U+115F, U+180B to U+180F, U+3164, the variation selectors
// and the tags U+E0000 to U+E0FFF). The ranges are those of Unicode 15.0.0,
// in HiddenCharacters.inc, which tools/hidden_characters.py writes.
bool isHiddenCharacter(char32_t character);

// The first piece of text to be handled on its own, for a text of any
// length: its first least bytes, and on up to the next byte that continues
// no sequence, or three bytes more, so that no character is cut. A valid
// sequence has at most three bytes after its first, and any that a cut there
// would part was no valid one anyway; so each piece, in any form, reads as
// the same part of the whole text would.
std::string_view firstPiece(std::string_view text, std::size_t least);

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
