// The table of names the name rules are checked against: what a stored
// name shows as at a terminal that takes UTF-8, at one that does not, and
// what a script reads from its JSON form. vantrel-corpus writes it out for
// the tests in other languages (screen_names.tsv).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fixture {

// A name on a screen: every character it holds, and every byte that could
// drive or deceive the terminal (controls, C1 controls, bidi and zero-width
// characters, bytes that are not UTF-8) as an inert \xhh, a backslash
// doubled. Where the locale is not UTF-8, every byte from 0x80 up is escaped
// too, since such a terminal takes 0x80 to 0x9F as controls even inside a
// UTF-8 character. Through a pipe every name stays exactly as stored.
//
// In JSON a name is text: each valid UTF-8 sequence stays the character it
// is, and each byte that starts none becomes one U+FFFD (the exact bytes
// stand beside it, in name_hex).
//
// Every form is of the name as a bank keeps it, its first kKeptName bytes.
struct ScreenName {
    std::string stored;
    std::string utf8;   // at a UTF-8 terminal
    std::string bytes;  // at a terminal whose locale is not UTF-8
    std::string json;   // the text of its JSON string, as UTF-8
};

inline constexpr std::size_t kKeptName = 50;

// Where the locale is not UTF-8, only printable ASCII shows as itself.
std::string shownWithoutUtf8(const std::string& stored);

// The names written out with their forms, then rangeEdges(); every form
// given (those the table leaves out follow from shownWithoutUtf8 and
// jsonTextOf).
const std::vector<ScreenName>& screenNames();

// For each range of hiddenRanges, a name holding the characters just
// outside it and its first and last, with its form at a UTF-8 screen.
const std::vector<ScreenName>& rangeEdges();

// The rule's characters, written out here from its text and the Unicode
// Character Database 15.0.0, apart from the library's own table, so that a
// fault in that table shows: each part of the rule as the data states it,
// some ranges overlapping.
struct CodeRange {
    char32_t first;
    char32_t last;
};
// Controls (Cc), format characters (Cf), the separators (Zl, Zp) and the
// default-ignorable code points.
const std::vector<CodeRange>& hiddenRanges();
bool isHidden(char32_t character);

// The valid UTF-8 sequence at the start of bytes, as the Unicode Standard's
// table of well-formed byte sequences has them: its length and character,
// or length 0 when the first byte starts none.
struct Decoded {
    std::size_t length = 0;
    char32_t character = 0;
};
Decoded decodeUtf8(std::string_view bytes);

// character as UTF-8 (the encoder does not check what it is given, so that
// it can also make surrogates).
std::string utf8Of(char32_t character);

// The screen form of stored, at a screen that takes UTF-8 or at one that
// does not, by the rule alone.
std::string screenFormOf(std::string_view stored, bool utf8);

// The text a JSON reader gets for a name of these bytes, by the rule alone.
std::string jsonTextOf(std::string_view kept);

}  // namespace fixture
