/*
 * Builds the expected-results table for showing and serializing names: stored bytes paired with
 * their form on a UTF-8 screen, on another screen, and in JSON. Hand-written entries give at least
 * the stored bytes and the UTF-8 form, and withEveryForm derives the fields they leave empty.
 * Further entries come from the hidden ranges, encoded by utf8Of and given their screen form by
 * screenFormOf. decodeUtf8 decides what counts as a character for both the screen and the JSON
 * rule, so a change to it moves both. The tables are function-local statics, built on first use
 * and returned by reference, so callers need no set-up order.
 */
#include "ScreenNames.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace fixture {

// Works byte by byte without decoding, so a two-byte character becomes two escapes: C3 A9 gives
// the eight characters \xc3\xa9. Doubling the backslash keeps a stored backslash distinct from one
// that begins an escape.
std::string shownWithoutUtf8(const std::string& stored) {
    std::string shown;
    for (const char c : stored) {
        // Where char is signed, a byte from 0x80 up is negative; unconverted, it would reach
        // snprintf as a negative int and print as ffffffe9 rather than e9.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            shown += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7f) {
            shown += c;
        } else {
            // Room for the backslash, the x, two hex digits and the terminating NUL that snprintf
            // writes.
            std::array<char, 5> escape{};
            std::snprintf(escape.data(), escape.size(), "\\x%02x", byte);
            shown += escape.data();
        }
    }
    return shown;
}

namespace {

// Declared ahead because the definition stands in a later unnamed namespace block; within one
// translation unit those blocks are the same namespace.
std::vector<ScreenName> literalNames();

// name with the forms the table leaves empty given by the rule.
ScreenName withEveryForm(ScreenName name) {
    // The cut counts bytes, not characters, and comes before either form is derived. With 49
    // letters and then C3 A9, kept ends in a lone C3, which becomes \xc3 in one form and U+FFFD in
    // the other.
    const std::string kept = name.stored.substr(0, kKeptName);
    // An empty field means "derive it", so a hand-written form wins over the rule. The utf8 field
    // is not filled here: whoever builds the entry must give it.
    if (name.bytes.empty()) {
        name.bytes = shownWithoutUtf8(kept);
    }
    if (name.json.empty()) {
        name.json = jsonTextOf(kept);
    }
    return name;
}

}  // namespace

const std::vector<ScreenName>& screenNames() {
    // Initialized once, on the first call, even if several threads arrive together; the returned
    // reference stays good until the program's statics are destroyed.
    static const std::vector<ScreenName> names = [] {
        std::vector<ScreenName> all;
        for (const auto& name : literalNames()) {
            all.push_back(withEveryForm(name));
        }
        // Both calls return the same static vector, so the two iterators belong to one range.
        // These entries already have every form and need no second pass.
        all.insert(all.end(), rangeEdges().begin(), rangeEdges().end());
        return all;
    }();
    return names;
}

namespace {

// The names written out with what each must show as.
std::vector<ScreenName> literalNames() {
    // Fields run stored, utf8, bytes, json. Some literals are split because a \x escape swallows
    // every hex digit after it: "\x9b" followed directly by 31m would read as one oversized
    // escape. Raw strings hold the escapes as visible text, while ordinary strings hold the real
    // bytes.
    return {
        {"\x1b[31mRED\x07\rOVER", R"(\x1b[31mRED\x07\x0dOVER)", R"(\x1b[31mRED\x07\x0dOVER)", ""},
        {"tab\there\nline\x01\x1f\x7f end", R"(tab\x09here\x0aline\x01\x1f\x7f end)",
         R"(tab\x09here\x0aline\x01\x1f\x7f end)", ""},
        {"csi\xc2\x9b"
         "31m",
         R"(csi\xc2\x9b31m)", R"(csi\xc2\x9b31m)", ""},
        {"raw\x9b"
         "2J",
         R"(raw\x9b2J)", R"(raw\x9b2J)", ""},
        {"up\xc2\x8d", R"(up\xc2\x8d)", R"(up\xc2\x8d)", ""},
        {"abc\xe2\x80\xae"
         "gib.exe",
         R"(abc\xe2\x80\xaegib.exe)", R"(abc\xe2\x80\xaegib.exe)", ""},
        {"zero\xe2\x80\x8bwidth", R"(zero\xe2\x80\x8bwidth)", R"(zero\xe2\x80\x8bwidth)", ""},
        {"\xef\xbb\xbf"
         "bom",
         R"(\xef\xbb\xbfbom)", R"(\xef\xbb\xbfbom)", ""},
        {"bad\xff\xfe", R"(bad\xff\xfe)", R"(bad\xff\xfe)", ""},
        // U+FFFD itself, stored, beside a byte that is not UTF-8.
        {"repl\xef\xbf\xbd\xff", "repl\xef\xbf\xbd\\xff", R"(repl\xef\xbf\xbd\xff)",
         "repl\xef\xbf\xbd\xef\xbf\xbd"},
        {"caf\xc3\xa9", "caf\xc3\xa9", R"(caf\xc3\xa9)", ""},
        {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
         R"(\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e)", ""},
        {"smile\xf0\x9f\x98\x80", "smile\xf0\x9f\x98\x80", R"(smile\xf0\x9f\x98\x80)", ""},
        {R"(dir\x41\name)", R"(dir\\x41\\name)", R"(dir\\x41\\name)", ""},
        // The edges of some hidden ranges, and the characters just outside:
        // U+2029 is a separator, U+2065 and U+206A default-ignorable.
        {"\xc2\x9f\xc2\xa0|\xe2\x80\x8a\xe2\x80\x8f\xe2\x80\x90|\xe2\x80\xa9\xe2\x80\xaa"
         "\xe2\x80\xaf|\xe2\x81\x9f\xe2\x81\xa4\xe2\x81\xa5\xe2\x81\xa6\xe2\x81\xa9\xe2\x81\xaa",
         "\\xc2\\x9f\xc2\xa0|\xe2\x80\x8a\\xe2\\x80\\x8f\xe2\x80\x90|\\xe2\\x80\\xa9\\xe2\\x80\\xaa"
         "\xe2\x80\xaf|"
         "\xe2\x81\x9f\\xe2\\x81\\xa4\\xe2\\x81\\xa5\\xe2\\x81\\xa6\\xe2\\x81\\xa9\\xe2\\x81\\xaa",
         "", ""},
        // Invisible characters that would make "ab" of other names: a
        // Mongolian vowel separator, a tag, a line separator, a soft hyphen,
        // a Hangul filler, a variation selector, an Arabic letter mark.
        {"a\xe1\xa0\x8e"
         "b a\xf3\xa0\x81\x81"
         "b a\xe2\x80\xa8"
         "b a\xc2\xad"
         "b",
         R"(a\xe1\xa0\x8eb a\xf3\xa0\x81\x81b a\xe2\x80\xa8b a\xc2\xadb)", "", ""},
        {"a\xe3\x85\xa4"
         "b a\xef\xb8\x8f"
         "b 1-\xd8\x9c"
         "2-3",
         R"(a\xe3\x85\xa4b a\xef\xb8\x8fb 1-\xd8\x9c2-3)", "", ""},
        // What the decoder must refuse: lone continuation bytes, every
        // surrogate, overlong forms of each length, and past U+10FFFF; and
        // what it must take: the least character of each length.
        {"\x80|\xbf|\xed\xa0\x80|\xed\xaf\xbf|\xed\xb0\x80|\xed\xbf\xbf",
         R"(\x80|\xbf|\xed\xa0\x80|\xed\xaf\xbf|\xed\xb0\x80|\xed\xbf\xbf)", "", ""},
        {"\xc0\x80|\xc1\xbf|\xe0\x9f\xbf|\xf0\x8f\xbf\xbf|\xf5\x80\x80\x80",
         R"(\xc0\x80|\xc1\xbf|\xe0\x9f\xbf|\xf0\x8f\xbf\xbf|\xf5\x80\x80\x80)", "", ""},
        {"\xc2\x80|\xc2\xa1|\xe0\xa0\x80|\xf0\x90\x80\x80|\xed\x9f\xbf|\xee\x80\x80",
         "\\xc2\\x80|\xc2\xa1|\xe0\xa0\x80|\xf0\x90\x80\x80|\xed\x9f\xbf|\xee\x80\x80", "", ""},
        // The last character there is, and the first bytes past it.
        {"\xf4\x8f\xbf\xbf|\xf4\x90\x80\x80", "\xf4\x8f\xbf\xbf|\\xf4\\x90\\x80\\x80", "", ""},
        // Cut at byte 50 inside a two-byte character: its first byte is left.
        {std::string(49, 'a') + "\xc3\xa9", std::string(49, 'a') + R"(\xc3)",
         std::string(49, 'a') + R"(\xc3)", std::string(49, 'a') + "\xef\xbf\xbd"},
        // In JSON, one U+FFFD for each byte that starts no character: a
        // character cut short, an overlong form, a surrogate, past U+10FFFF,
        // a stray byte before a whole character.
        {"cut\xe2\x80", R"(cut\xe2\x80)", "", "cut\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xf0\x9f\x98"
         "A",
         R"(\xf0\x9f\x98A)", "",
         "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
         "A"},
        {"\xc0\x80", R"(\xc0\x80)", "", "\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xed\xa0\x80", R"(\xed\xa0\x80)", "", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xf4\x90\x80\x80", R"(\xf4\x90\x80\x80)", "",
         "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xff\xe2\x82\xac", "\\xff\xe2\x82\xac", "", "\xef\xbf\xbd\xe2\x82\xac"},
        {std::string(50, '\x1b'),
         [] {
             // Each stored byte grows to four characters, so the 50 kept bytes give 200: the limit
             // applies to the stored name, not to its screen form.
             std::string all;
             for (int i = 0; i < 50; ++i) {
                 all += "\\x1b";
             }
             return all;
         }(),
         "", ""},
    };
}

}  // namespace

const std::vector<ScreenName>& rangeEdges() {
    static const std::vector<ScreenName> names = [] {
        std::vector<ScreenName> edges;
        for (const CodeRange& range : hiddenRanges()) {
            // No name holds a NUL.
            const char32_t first = std::max<char32_t>(range.first, 1);
            // For the range 0x0000 to 0x001F, first becomes 1 and nothing goes in front of it,
            // since the only character before it is NUL. The name is then 01, a bar, 1F and a
            // space.
            std::string stored;
            if (first > 1) {
                stored += utf8Of(first - 1);
            }
            // For 0x007F to 0x009F the name is ~, U+007F, a bar, U+009F and U+00A0. At most four
            // characters of four bytes and the bar make 17 bytes, well inside kKeptName, so the
            // cut never touches these names.
            stored += utf8Of(first) + "|" + utf8Of(range.last) + utf8Of(range.last + 1);
            // The outside characters are judged against all ranges, not assumed visible: U+2065,
            // just after 0x2060 to 0x2064, is hidden by a range of its own and must be escaped.
            edges.push_back(withEveryForm({stored, screenFormOf(stored, true), "", ""}));
        }
        return edges;
    }();
    return names;
}

const std::vector<CodeRange>& hiddenRanges() {
    // Rows are neither sorted nor merged. Each one yields its own entry in rangeEdges, so joining
    // neighbours would lose the edges between them, and a repeated row such as 0x00AD merely
    // repeats a name.
    static const std::vector<CodeRange> ranges = {
        // Cc
        {0x0000, 0x001F},
        {0x007F, 0x009F},
        // Cf
        {0x00AD, 0x00AD},
        {0x0600, 0x0605},
        {0x061C, 0x061C},
        {0x06DD, 0x06DD},
        {0x070F, 0x070F},
        {0x0890, 0x0891},
        {0x08E2, 0x08E2},
        {0x180E, 0x180E},
        {0x200B, 0x200F},
        {0x202A, 0x202E},
        {0x2060, 0x2064},
        {0x2066, 0x206F},
        {0xFEFF, 0xFEFF},
        {0xFFF9, 0xFFFB},
        {0x110BD, 0x110BD},
        {0x110CD, 0x110CD},
        {0x13430, 0x1343F},
        {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A},
        {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
        // Zl and Zp
        {0x2028, 0x2028},
        {0x2029, 0x2029},
        // Default_Ignorable_Code_Point
        {0x00AD, 0x00AD},
        {0x034F, 0x034F},
        {0x061C, 0x061C},
        {0x115F, 0x1160},
        {0x17B4, 0x17B5},
        {0x180B, 0x180D},
        {0x180E, 0x180E},
        {0x180F, 0x180F},
        {0x200B, 0x200F},
        {0x202A, 0x202E},
        {0x2060, 0x2064},
        {0x2065, 0x2065},
        {0x2066, 0x206F},
        {0x3164, 0x3164},
        {0xFE00, 0xFE0F},
        {0xFEFF, 0xFEFF},
        {0xFFA0, 0xFFA0},
        {0xFFF0, 0xFFF8},
        {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A},
        {0xE0000, 0xE0000},
        {0xE0001, 0xE0001},
        {0xE0002, 0xE001F},
        {0xE0020, 0xE007F},
        {0xE0080, 0xE00FF},
        {0xE0100, 0xE01EF},
        {0xE01F0, 0xE0FFF},
    };
    return ranges;
}

bool isHidden(char32_t character) {
    // A linear scan with both ends inclusive; the unsorted, overlapping rows rule out a binary
    // search.
    return std::any_of(hiddenRanges().begin(), hiddenRanges().end(), [&](const CodeRange& range) {
        return character >= range.first && character <= range.last;
    });
}

Decoded decodeUtf8(std::string_view bytes) {
    // Each row: the lead bytes, the second byte's range, the length.
    struct Row {
        unsigned char leadLow, leadHigh, secondLow, secondHigh;
        std::size_t length;
    };
    // Only the second byte's range varies by lead byte. A0 after E0 and 90 after F0 shut out
    // overlong forms, 9F after ED shuts out surrogates, and 8F after F4 stops at U+10FFFF. Leads
    // that can start nothing, such as C0, C1 and F5, have no row.
    static constexpr std::array<Row, 8> kWellFormed{{
        {0xC2, 0xDF, 0x80, 0xBF, 2},
        {0xE0, 0xE0, 0xA0, 0xBF, 3},
        {0xE1, 0xEC, 0x80, 0xBF, 3},
        {0xED, 0xED, 0x80, 0x9F, 3},
        {0xEE, 0xEF, 0x80, 0xBF, 3},
        {0xF0, 0xF0, 0x90, 0xBF, 4},
        {0xF1, 0xF3, 0x80, 0xBF, 4},
        {0xF4, 0xF4, 0x80, 0x8F, 4},
    }};
    const auto at = [&](std::size_t index) { return static_cast<unsigned char>(bytes[index]); };
    if (bytes.empty()) {
        return {};
    }
    if (at(0) < 0x80) {
        // NUL decodes too, with length 1 and character 0, so callers must test length, not
        // character, to tell failure.
        return {1, at(0)};
    }
    for (const Row& row : kWellFormed) {
        if (at(0) < row.leadLow || at(0) > row.leadHigh) {
            continue;
        }
        // The size test comes first so that at(1) is not read past the end. Lead ranges do not
        // overlap, so a mismatch here is final and no later row needs trying.
        if (bytes.size() < row.length || at(1) < row.secondLow || at(1) > row.secondHigh) {
            return {};
        }
        // The lead byte keeps 7 - length bits.
        char32_t character = at(0) & ((1U << (7 - row.length)) - 1);
        // Each continuation byte adds six bits. For E2 82 AC the lead leaves 2, then 0x82, then
        // 0x20AC, the euro sign.
        for (std::size_t index = 1; index < row.length; ++index) {
            if (at(index) < 0x80 || at(index) > 0xBF) {
                return {};
            }
            character = (character << 6) | (at(index) & 0x3FU);
        }
        return {row.length, character};
    }
    return {};
}

// The limits are what 7, 11 and 16 payload bits can hold. U+00E9 takes the second branch: 0xC0 | 3
// gives C3, and 0x80 | 0x29 gives A9.
std::string utf8Of(char32_t character) {
    std::string bytes;
    if (character < 0x80) {
        bytes += static_cast<char>(character);
    } else if (character < 0x800) {
        bytes += static_cast<char>(0xC0 | (character >> 6));
        bytes += static_cast<char>(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        bytes += static_cast<char>(0xE0 | (character >> 12));
        bytes += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (character & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (character >> 18));
        bytes += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (character & 0x3F));
    }
    return bytes;
}

std::string jsonTextOf(std::string_view kept) {
    std::string text;
    // The loop header does not advance next; each branch must, or the loop would not end.
    for (std::size_t next = 0; next < kept.size();) {
        const Decoded decoded = decodeUtf8(kept.substr(next));
        if (decoded.length == 0) {
            text += "\xef\xbf\xbd";
            // Skips one byte, not the whole broken sequence, so decoding resumes at the very next
            // byte: F0 9F 98 41 gives three U+FFFD and keeps the A.
            ++next;
        } else {
            text += kept.substr(next, decoded.length);
            next += decoded.length;
        }
    }
    return text;
}

// Does not shorten stored to kKeptName; a caller with a longer name must cut it first.
std::string screenFormOf(std::string_view stored, bool utf8) {
    if (!utf8) {
        return shownWithoutUtf8(std::string(stored));
    }
    std::string shown;
    for (std::size_t next = 0; next < stored.size();) {
        const Decoded decoded = decodeUtf8(stored.substr(next));
        // An undecodable byte is taken alone, which also guarantees that the loop moves on.
        const std::size_t length = decoded.length == 0 ? 1 : decoded.length;
        const std::string bytes(stored.substr(next, length));
        // The whole || chain is the condition of the ?:. A hidden character is escaped byte by
        // byte, so U+009B shows as \xc2\x9b, and a backslash goes the same way to be doubled.
        shown += decoded.length == 0 || isHidden(decoded.character) || bytes == "\\"
                     ? shownWithoutUtf8(bytes)
                     : bytes;
        next += length;
    }
    return shown;
}

}  // namespace fixture
