/*
 * Turns the bytes of a name into text fit for a screen, from left to right and with no state kept
 * between calls. putScreenName settles backslashes and printable ASCII itself; on a UTF-8 screen
 * it passes bytes from 0x80 up to decodeUtf8 and the character found to isHiddenCharacter, and
 * what either turns down goes out through putEscape. firstPiece stands apart: it cuts long text so
 * that each piece can be handled alone.
 */
#include "ScreenText.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vantrel::core {

Utf8Char decodeUtf8(std::string_view bytes) {
    const auto byte = [&](std::size_t index) { return static_cast<std::uint8_t>(bytes[index]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    char32_t character = 0;
    char32_t least = 0;  // the smallest character of that length: no overlong forms
    if (lead < 0x80U) {
        return {1, lead};
    }
    // C0 and C1 could begin only overlong forms, and F5 and up only values past U+10FFFF, so they
    // fail here, as does a continuation byte (80 to BF) with no lead.
    if (lead >= 0xC2U && lead <= 0xDFU) {
        length = 2;
        character = lead & 0x1FU;
        least = 0x80;
    } else if (lead >= 0xE0U && lead <= 0xEFU) {
        length = 3;
        character = lead & 0x0FU;
        least = 0x800;
    } else if (lead >= 0xF0U && lead <= 0xF4U) {
        length = 4;
        character = lead & 0x07U;
        least = 0x10000;
    } else {
        return {};
    }
    if (bytes.size() < length) {
        return {};
    }
    // Each continuation byte adds six bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
    for (std::size_t index = 1; index < length; ++index) {
        if ((byte(index) & 0xC0U) != 0x80U) {
            return {};
        }
        character = (character << 6U) | (byte(index) & 0x3FU);
    }
    const bool surrogate = character >= 0xD800 && character <= 0xDFFF;
    if (character < least || character > 0x10FFFF || surrogate) {
        return {};
    }
    return {length, character};
}

std::string_view firstPiece(std::string_view text, std::size_t least) {
    least = std::min(least, text.size());
    std::size_t end = least;
    // With least 1, E2 82 AC 41 is cut after AC. A least of 0 can give an empty piece, on which a
    // caller's loop would not advance.
    while (end < text.size() && end < least + 3 &&
           (static_cast<std::uint8_t>(text[end]) & 0xC0U) == 0x80U) {
        ++end;
    }
    return text.substr(0, end);
}

namespace {

struct CodeRange {
    char32_t first;
    char32_t last;
};

// Sorted and disjoint, from the Unicode Character Database.
constexpr std::array kHiddenRanges = std::to_array<CodeRange>({
#include "HiddenCharacters.inc"
});

}  // namespace

bool isHiddenCharacter(char32_t character) {
    // Printable ASCII and the Latin-1 letters, the common case, hide nothing.
    if (character < 0xA0) {
        return character < 0x20 || character >= 0x7F;
    }
    // Finds the first range that starts past character, so only the one before it can hold
    // character; at begin() there is none before to look at.
    const auto* after = std::upper_bound(
        kHiddenRanges.begin(), kHiddenRanges.end(), character,
        [](char32_t value, const CodeRange& range) { return value < range.first; });
    return after != kHiddenRanges.begin() && character <= (after - 1)->last;
}

namespace {

char* putEscape(char* out, std::uint8_t byte) {
    constexpr std::string_view kHex = "0123456789abcdef";
    *out++ = '\\';
    *out++ = 'x';
    *out++ = kHex[byte >> 4U];
    *out++ = kHex[byte & 0xFU];
    return out;
}

}  // namespace

char* putScreenName(std::string_view name, bool utf8, char* out) {
    std::size_t next = 0;
    while (next < name.size()) {
        const auto byte = static_cast<std::uint8_t>(name[next]);
        if (byte == '\\') {
            *out++ = '\\';
            *out++ = '\\';
            ++next;
            continue;
        }
        // Printable ASCII, the common case, needs no decoding.
        if (byte >= 0x20U && byte < 0x7FU) {
            *out++ = name[next++];
            continue;
        }
        const Utf8Char decoded = utf8 && byte >= 0x80U ? decodeUtf8(name.substr(next)) : Utf8Char{};
        // U+00AD, stored as C2 AD, becomes \xc2\xad: eight characters, the full
        // kScreenBytesPerByte for each byte.
        if (decoded.length == 0 || isHiddenCharacter(decoded.character)) {
            // Each byte of a hidden character, or one byte that starts none.
            const std::size_t count = decoded.length == 0 ? 1 : decoded.length;
            for (std::size_t index = 0; index < count; ++index) {
                out = putEscape(out, static_cast<std::uint8_t>(name[next + index]));
            }
            next += count;
            continue;
        }
        for (std::size_t index = 0; index < decoded.length; ++index) {
            *out++ = name[next++];
        }
    }
    return out;
}

}  // namespace vantrel::core
