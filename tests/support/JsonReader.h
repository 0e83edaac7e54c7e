// A small, strict JSON reader for the tests and the fuzz listing target: it
// reads back what vantrel-list --json writes, independently of that code.
// Numbers are integers; strings come back as their UTF-8 bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ScreenNames.h"

namespace fixture {

// One parsed value; kind tells which of the other fields holds it. An object's keys[i] names
// items[i], so the two vectors must grow together.
struct JsonValue {
    enum class Kind : std::uint8_t { kNull, kBool, kNumber, kString, kArray, kObject };
    Kind kind = Kind::kNull;
    bool boolean = false;
    std::int64_t number = 0;
    std::string text;
    std::vector<JsonValue> items;   // an array's, or an object's members in order
    std::vector<std::string> keys;  // an object's, one for each member

    // The first of several equal keys wins, since the reader keeps duplicates. Anything but an
    // object has no keys and gives nullptr. The pointer lasts only as long as items is left
    // unchanged.
    [[nodiscard]] const JsonValue* find(std::string_view key) const {
        for (std::size_t index = 0; index < keys.size(); ++index) {
            if (keys[index] == key) {
                return &items[index];
            }
        }
        return nullptr;
    }
};

// Bounds the recursion of readValue, so deeply nested input ends in nullopt and not in a stack
// overflow.
inline constexpr int kMaxDepth = 64;

// Where a reading stands in its text.
struct JsonCursor {
    // Only a view: the caller's text must outlive the cursor.
    std::string_view text;
    // At most text.size(). The subtraction in readHex4 would wrap and substr in takeWord would
    // throw if it went further.
    std::size_t next = 0;
};

inline void skipSpace(JsonCursor& in) {
    while (in.next < in.text.size() && (in.text[in.next] == ' ' || in.text[in.next] == '\t' ||
                                        in.text[in.next] == '\n' || in.text[in.next] == '\r')) {
        ++in.next;
    }
}

// Skips leading space even when c does not follow; callers then see the cursor on the next token.
inline bool take(JsonCursor& in, char c) {
    skipSpace(in);
    if (in.next < in.text.size() && in.text[in.next] == c) {
        ++in.next;
        return true;
    }
    return false;
}

// Skips no space first, because readString also uses it inside a string, where a space counts.
inline bool takeWord(JsonCursor& in, std::string_view word) {
    if (in.text.substr(in.next, word.size()) == word) {
        in.next += word.size();
        return true;
    }
    return false;
}

// Reads an optional minus and digits, and stops at the first other character. For 1.5 it gives 1
// and leaves ".5", which the caller then refuses because no comma, bracket or end of text follows.
inline std::optional<JsonValue> readInteger(JsonCursor& in) {
    const bool negative = in.next < in.text.size() && in.text[in.next] == '-';
    in.next += negative ? 1 : 0;
    const std::size_t start = in.next;
    std::int64_t magnitude = 0;
    while (in.next < in.text.size() && in.text[in.next] >= '0' && in.text[in.next] <= '9') {
        // Checked before each further digit, so the product stays near 10 * 2^40 at most, far
        // inside 64 bits.
        if (magnitude > (std::int64_t{1} << 40)) {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + (in.text[in.next++] - '0');
    }
    const std::size_t digits = in.next - start;
    // JSON allows no leading zero: 0 and -0 pass, 07 does not. A lone minus has no digits and
    // fails too.
    if (digits == 0 || (digits > 1 && in.text[start] == '0')) {
        return std::nullopt;
    }
    JsonValue value;
    value.kind = JsonValue::Kind::kNumber;
    value.number = negative ? -magnitude : magnitude;
    return value;
}

// Reads exactly four hex digits of either case: 00e9 gives 0 * 16 + 0, then 0, then 14, then 14 *
// 16 + 9 = 233.
inline std::optional<std::uint32_t> readHex4(JsonCursor& in) {
    if (in.text.size() - in.next < 4) {
        return std::nullopt;
    }
    std::uint32_t code = 0;
    for (int index = 0; index < 4; ++index) {
        const char c = in.text[in.next++];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        code = code * 16 + static_cast<std::uint32_t>(digit);
    }
    return code;
}

// A string at in.next, its escapes decoded. Raw bytes below 0x20 are not JSON.
inline std::optional<std::string> readString(JsonCursor& in) {
    if (in.next >= in.text.size() || in.text[in.next] != '"') {
        return std::nullopt;
    }
    ++in.next;
    std::string out;
    while (in.next < in.text.size()) {
        // A run of plain characters is taken at once.
        const auto plain = in.text.find_first_of("\"\\", in.next);
        // When no quote or backslash is left, the run is empty and the code below takes the rest
        // one character at a time, until the text ends without a closing quote and the string is
        // refused.
        const auto run =
            in.text.substr(in.next, plain == std::string_view::npos ? 0 : plain - in.next);
        for (const char r : run) {
            if (static_cast<unsigned char>(r) < 0x20) {
                return std::nullopt;
            }
        }
        out += run;
        in.next += run.size();
        if (in.next >= in.text.size()) {
            return std::nullopt;
        }
        const char c = in.text[in.next++];
        if (c == '"') {
            return out;
        }
        if (static_cast<unsigned char>(c) < 0x20) {
            return std::nullopt;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (in.next >= in.text.size()) {
            return std::nullopt;
        }
        const char escape = in.text[in.next++];
        switch (escape) {
            case '"':
            case '\\':
            case '/':
                out += escape;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                auto code = readHex4(in);
                if (!code) {
                    return std::nullopt;
                }
                if (*code >= 0xD800 && *code <= 0xDBFF) {
                    if (!takeWord(in, "\\u")) {
                        return std::nullopt;
                    }
                    const auto low = readHex4(in);
                    if (!low || *low < 0xDC00 || *low > 0xDFFF) {
                        return std::nullopt;
                    }
                    *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
                } else if (*code >= 0xDC00 && *code <= 0xDFFF) {
                    return std::nullopt;
                }
                out += utf8Of(static_cast<char32_t>(*code));
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

// Picks the kind of value from its first character and calls itself for members and items, one
// level deeper each time. The outermost value has depth 0, so depth 64 is still read and 65 is
// refused. After a nullopt the cursor may stand anywhere, and callers give up at once.
inline std::optional<JsonValue> readValue(JsonCursor& in, int depth) {
    if (depth > kMaxDepth) {
        return std::nullopt;
    }
    skipSpace(in);
    if (in.next >= in.text.size()) {
        return std::nullopt;
    }
    JsonValue value;
    const char c = in.text[in.next];
    if (c == '{') {
        ++in.next;
        value.kind = JsonValue::Kind::kObject;
        // Empty objects are settled here, since the loop below demands a key. That is also why a
        // comma right before the closing brace is refused.
        if (take(in, '}')) {
            return value;
        }
        do {
            skipSpace(in);
            auto key = readString(in);
            if (!key || !take(in, ':')) {
                return std::nullopt;
            }
            auto member = readValue(in, depth + 1);
            if (!member) {
                return std::nullopt;
            }
            value.keys.push_back(std::move(*key));
            value.items.push_back(std::move(*member));
        } while (take(in, ','));
        return take(in, '}') ? std::optional(std::move(value)) : std::nullopt;
    }
    if (c == '[') {
        ++in.next;
        value.kind = JsonValue::Kind::kArray;
        if (take(in, ']')) {
            return value;
        }
        // After a comma another item must follow: in [1,] the bracket reaches readInteger, which
        // finds no digits and fails.
        do {
            auto item = readValue(in, depth + 1);
            if (!item) {
                return std::nullopt;
            }
            value.items.push_back(std::move(*item));
        } while (take(in, ','));
        return take(in, ']') ? std::optional(std::move(value)) : std::nullopt;
    }
    if (c == '"') {
        auto text = readString(in);
        if (!text) {
            return std::nullopt;
        }
        value.kind = JsonValue::Kind::kString;
        value.text = std::move(*text);
        return value;
    }
    if (takeWord(in, "true") || takeWord(in, "false")) {
        value.kind = JsonValue::Kind::kBool;
        // The cursor stands just after the word, so the two letters before it tell them apart:
        // "ue" for true, "se" for false.
        value.boolean = in.text[in.next - 1] == 'e' && in.text[in.next - 2] == 'u';
        return value;
    }
    if (takeWord(in, "null")) {
        // kind is kNull from the start. The result still differs from a failure, which is an empty
        // optional.
        return value;
    }
    // Whatever is left must be a number; any other character gives no digits and so nullopt.
    return readInteger(in);
}

// The one value the whole text holds, or nullopt when it is not JSON.
inline std::optional<JsonValue> readDocument(std::string_view text) {
    JsonCursor in{text, 0};
    auto value = readValue(in, 0);
    skipSpace(in);
    // Only space may follow the value, so "1 2" is refused.
    if (!value || in.next != in.text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace fixture
