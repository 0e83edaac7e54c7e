#include "JsonReport.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "Errors.h"
#include "ScreenText.h"
#include "TextBlock.h"

namespace vantrel::core {

namespace {

// The most a byte of a string takes: six characters (\u00XX, or \ufffd for
// a byte that starts no character) and two of hex.
constexpr std::size_t kJsonPerByte = 8;

// One bank at the most: a name of 50 bytes at kJsonPerByte each, the keys
// and seven numbers of at most 11 characters.
constexpr std::size_t kJsonBankCapacity = 1024;

// The header's members: the signature's 4 bytes, the keys and four numbers.
constexpr std::size_t kJsonHeaderCapacity = 256;

constexpr std::string_view kHex = "0123456789abcdef";

// Room for "key": text and "key_hex": its hex, with a few characters around.
constexpr std::size_t nameRoom(std::size_t size) {
    return kJsonPerByte * size + 64;
}

char* putEscape(char* out, char32_t unit) {
    *out++ = '\\';
    *out++ = 'u';
    for (unsigned shift = 12;; shift -= 4) {
        *out++ = kHex[(unit >> shift) & 0xFU];
        if (shift == 0) {
            return out;
        }
    }
}

// \uXXXX, or the surrogate pair \uXXXX\uXXXX of a character beyond U+FFFF.
char* putUnicodeEscape(char* out, char32_t character) {
    if (character < 0x10000) {
        return putEscape(out, character);
    }
    const char32_t offset = character - 0x10000;
    out = putEscape(out, 0xD800 + (offset >> 10U));
    return putEscape(out, 0xDC00 + (offset & 0x3FFU));
}

// text's characters as they stand in a JSON string; room for kJsonPerByte
// characters a byte must be made first. Returns whether text is valid UTF-8
// throughout.
bool putChars(TextBlock& json, std::string_view text, JsonForm form) {
    char* out = json.text.get() + json.size;
    bool valid = true;
    for (std::size_t next = 0; next < text.size();) {
        const auto byte = static_cast<std::uint8_t>(text[next]);
        if (byte >= 0x20U && byte < 0x7FU) {
            if (byte == '"' || byte == '\\') {
                *out++ = '\\';
            }
            *out++ = text[next++];
            continue;
        }
        const Utf8Char decoded = decodeUtf8(text.substr(next));
        if (decoded.length == 0) {
            // U+FFFD for the byte that starts no character.
            valid = false;
            if (form.ascii) {
                out = putEscape(out, 0xFFFD);
            } else {
                constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
                out = std::copy(kReplacement.begin(), kReplacement.end(), out);
            }
            ++next;
        } else if (isHiddenCharacter(decoded.character) || (form.ascii && byte >= 0x80U)) {
            out = putUnicodeEscape(out, decoded.character);
            next += decoded.length;
        } else {
            out =
                std::copy_n(text.begin() + static_cast<std::ptrdiff_t>(next), decoded.length, out);
            next += decoded.length;
        }
    }
    json.size = static_cast<std::size_t>(out - json.text.get());
    return valid;
}

void putHexChars(TextBlock& json, std::string_view bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        json.text[json.size++] = kHex[byte >> 4U];
        json.text[json.size++] = kHex[byte & 0xFU];
    }
}

// text as a JSON string, quotes included, with room made for it first.
bool putString(TextBlock& json, std::string_view text, JsonForm form) {
    putText(json, "\"");
    const bool valid = putChars(json, text, form);
    putText(json, "\"");
    return valid;
}

// The pieces a string of any length is written in (firstPiece), and the
// most room each takes (a piece may run on to the end of a character).
constexpr std::size_t kPiece = 1024;
constexpr std::size_t kPieceRoom = kJsonPerByte * (kPiece + 3) + 64;

// "key": text, and "key_hex": its bytes when text is not UTF-8, for a text
// of any length (a FILE's name): in one go when the block has room for it,
// or else a piece at a time, the block written out between pieces.
void putName(TextBlock& json, std::string_view key, std::string_view text, JsonForm form) {
    const bool whole = nameRoom(text.size()) <= json.capacity - json.size;
    putText(json, "\"");
    putText(json, key);
    putText(json, "\": \"");
    bool valid = true;
    if (whole) {
        valid = putChars(json, text, form);
    } else {
        for (std::string_view rest = text; !rest.empty();) {
            const std::string_view piece = firstPiece(rest, kPiece);
            makeRoom(json, kJsonPerByte * piece.size() + 64);
            valid = putChars(json, piece, form) && valid;
            rest.remove_prefix(piece.size());
        }
    }
    putText(json, "\"");
    if (valid) {
        return;
    }
    if (!whole) {
        makeRoom(json, key.size() + 16);
    }
    putText(json, ", \"");
    putText(json, key);
    putText(json, "_hex\": \"");
    for (std::string_view rest = text; !rest.empty();) {
        const std::string_view piece = rest.substr(0, kPiece);
        if (!whole) {
            makeRoom(json, 2 * piece.size() + 8);
        }
        putHexChars(json, piece);
        rest.remove_prefix(piece.size());
    }
    putText(json, "\"");
}

void putField(TextBlock& json, std::string_view key, std::int32_t value) {
    putText(json, key);
    putNumber(json, value);
}

// The header's members, each after ", ".
void putHeader(TextBlock& json, const HEADER& header, JsonForm form) {
    putText(json, ", \"signature\": ");
    putString(json, std::string_view(header.bigb.data(), header.bigb.size()), form);
    putField(json, ", \"version\": ", header.version);
    putField(json, ", \"bank_address\": ", header.bnkAddr);
    putField(json, ", \"unknown\": ", header.unknown);
}

void putBank(TextBlock& json, const BNKHEAD& bank, JsonForm form) {
    putName(json, "name", bank.bnkName, form);
    putField(json, ", \"id\": ", bank.id);
    putField(json, ", \"entries\": ", bank.numEntries);
    putField(json, ", \"index_offset\": ", bank.indexStart);
    putField(json, ", \"index_size\": ", bank.indexSize);
    putField(json, ", \"block_size\": ", bank.blockSize);
}

// What starts each bank's line in kPerBank, {"file": FILE, "bank": N, , and
// N counted up in place: a million lines spend less on it than on writing
// each number anew. The start is copied in fixed-size pieces (inlined, with
// no call) when it is short, as nearly every file's name is.
class BankLineStart {
  public:
    BankLineStart(std::string_view file, JsonForm form)
        : prefix_(openTextBlock(Sink{}, nameRoom(file.size()) + kCopied)) {
        putText(prefix_, "{");
        putName(prefix_, "file", file, form);
        putText(prefix_, ", \"bank\": ");
    }

    // The most this writes; the block must have room for it.
    [[nodiscard]] std::size_t room() const { return prefix_.size + kCopied; }

    void put(TextBlock& json) {
        char* out = json.text.get() + json.size;
        const std::string_view digits(digits_.data() + first_, kDigits + 2 - first_);
        if (prefix_.size <= kCopied) {
            std::memcpy(out, prefix_.text.get(), kCopied);
        } else {
            std::memcpy(out, prefix_.text.get(), prefix_.size);
        }
        std::memcpy(out + prefix_.size, digits.data(), kDigitsCopied);
        json.size += prefix_.size + digits.size();
        next();
    }

  private:
    static constexpr std::size_t kCopied = 64;
    static constexpr std::size_t kDigits = 10;  // the count is a 32-bit value
    static constexpr std::size_t kDigitsCopied = 16;

    void next() {
        for (std::size_t at = kDigits - 1;; --at) {
            if (digits_[at] != '9') {
                ++digits_[at];
                return;
            }
            digits_[at] = '0';
            if (at == first_) {
                digits_[--first_] = '1';
                return;
            }
        }
    }

    TextBlock prefix_;
    // The digits, then ", ", with room behind them for the fixed-size copy.
    std::array<char, kDigits + kDigitsCopied> digits_{'0', '0', '0', '0', '0', '0',
                                                      '0', '0', '0', '0', ',', ' '};
    std::size_t first_ = kDigits - 1;
};

}  // namespace

bool printJson(std::string_view file, const ARCHIVE& archive, JsonLayout layout, JsonForm form,
               const Sink& out) {
    std::optional<BankLineStart> lineStart;
    if (layout == JsonLayout::kPerBank) {
        lineStart.emplace(file, form);
    }
    const std::size_t bankRoom = (lineStart ? lineStart->room() : 0) + kJsonBankCapacity;
    // Each bank's line goes into the block whole, its start included.
    TextBlock json = openTextBlock(out, std::max(kTextBlockSize, bankRoom));
    putText(json, "{");
    putName(json, "file", file, form);
    makeRoom(json, kJsonHeaderCapacity);
    putHeader(json, archive.header, form);
    const auto& table = archive.table;
    // The count is a 32-bit signed value, and the table holds no more.
    putField(json, ", \"bank_count\": ", static_cast<std::int32_t>(table.size()));
    if (layout == JsonLayout::kWhole) {
        putText(json, ", \"banks\": [");
        bool first = true;
        for (const BNKHEAD& bank : table) {
            makeRoom(json, kJsonBankCapacity);
            putText(json, first ? "{" : ", {");
            first = false;
            putBank(json, bank, form);
            putText(json, "}");
            if (json.failed) {
                break;
            }
        }
        putText(json, "]");
    }
    putText(json, "}\n");
    if (lineStart) {
        for (const BNKHEAD& bank : table) {
            makeRoom(json, bankRoom);
            lineStart->put(json);
            putBank(json, bank, form);
            putText(json, "}\n");
            if (json.failed) {
                break;
            }
        }
    }
    flushText(json);
    return !json.failed;
}

bool printJsonError(std::string_view file, const HEADER* header, vantrel_status failure,
                    const char* reason, JsonForm form, const Sink& out) {
    const std::string_view message = statusMessage(failure);
    const std::string_view code = statusName(failure);
    const std::string_view why = reason == nullptr ? std::string_view() : reason;
    const std::size_t rest = kJsonHeaderCapacity + nameRoom(message.size()) +
                             nameRoom(code.size()) + nameRoom(why.size());
    // No larger than the line needs, since this is what is written when
    // memory runs short; a FILE far longer than a path is written in pieces.
    TextBlock json = openTextBlock(out, std::min(kPieceRoom, nameRoom(file.size())) + rest);
    putText(json, "{");
    putName(json, "file", file, form);
    makeRoom(json, rest);
    if (header != nullptr) {
        putHeader(json, *header, form);
    }
    putText(json, ", \"error\": ");
    putString(json, message, form);
    putText(json, ", \"code\": ");
    putString(json, code, form);
    if (reason != nullptr) {
        putText(json, ", \"reason\": ");
        putString(json, why, form);
    }
    putText(json, "}\n");
    flushText(json);
    return !json.failed;
}

}  // namespace vantrel::core
