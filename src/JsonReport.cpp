#include "JsonReport.h"

#include <cstdint>
#include <cstring>

#include "ScreenText.h"
#include "TextBlock.h"

namespace vantrel::core {

namespace {

// One bank at the most: a name of 50 bytes at six characters each (\u00XX),
// its hex, the keys and six numbers of at most 11 characters.
constexpr std::size_t kJsonBankCapacity = 1024;

constexpr std::string_view kHex = "0123456789abcdef";

// Whether text is valid UTF-8 throughout.
bool isUtf8(std::string_view text) {
    for (std::size_t next = 0; next < text.size();) {
        const auto length = decodeUtf8(text.substr(next)).length;
        if (length == 0) {
            return false;
        }
        next += length;
    }
    return true;
}

void putUnicodeEscape(TextBlock& json, char32_t character) {
    char* out = json.text.get() + json.size;
    *out++ = '\\';
    *out++ = 'u';
    for (unsigned shift = 12;; shift -= 4) {
        *out++ = kHex[(character >> shift) & 0xFU];
        if (shift == 0) {
            break;
        }
    }
    json.size += 6;
}

// text as a JSON string, quotes included; room for 6 characters a byte plus
// the quotes must be reserved.
void putString(TextBlock& json, std::string_view text) {
    putText(json, "\"");
    for (std::size_t next = 0; next < text.size();) {
        const auto byte = static_cast<std::uint8_t>(text[next]);
        if (byte >= 0x20U && byte < 0x7FU && byte != '"' && byte != '\\') {
            json.text[json.size++] = text[next++];
            continue;
        }
        if (byte == '"' || byte == '\\') {
            json.text[json.size++] = '\\';
            json.text[json.size++] = text[next++];
            continue;
        }
        const Utf8Char decoded = decodeUtf8(text.substr(next));
        if (decoded.length == 0) {
            putText(json, "\xEF\xBF\xBD");  // U+FFFD for the byte that starts no character
            ++next;
        } else if (isHiddenCharacter(decoded.character)) {
            putUnicodeEscape(json, decoded.character);
            next += decoded.length;
        } else {
            putText(json, text.substr(next, decoded.length));
            next += decoded.length;
        }
    }
    putText(json, "\"");
}

void putHex(TextBlock& json, std::string_view bytes) {
    putText(json, "\"");
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        json.text[json.size++] = kHex[byte >> 4U];
        json.text[json.size++] = kHex[byte & 0xFU];
    }
    putText(json, "\"");
}

// "key": text, and "key_hex": its bytes when text is not UTF-8.
void putName(TextBlock& json, std::string_view key, std::string_view text) {
    putText(json, "\"");
    putText(json, key);
    putText(json, "\": ");
    putString(json, text);
    if (!isUtf8(text)) {
        putText(json, ", \"");
        putText(json, key);
        putText(json, "_hex\": ");
        putHex(json, text);
    }
}

// The file's name, which may be of any length, written through a block of
// its own size when it would not fit in json's.
void putFile(TextBlock& json, std::string_view file) {
    const std::size_t room = 8 * file.size() + 64;
    if (room > json.capacity) {
        flushText(json);
        TextBlock own = openTextBlock(json.out, room);
        own.failed = json.failed;
        putName(own, "file", file);
        flushText(own);
        json.failed = own.failed;
        return;
    }
    makeRoom(json, room);
    putName(json, "file", file);
}

}  // namespace

bool printJson(std::string_view file, const ARCHIVE& archive, const Sink& out) {
    TextBlock json = openTextBlock(out);
    putText(json, "{");
    putFile(json, file);
    const HEADER& header = archive.header;
    makeRoom(json, kJsonBankCapacity);
    putText(json, ", \"signature\": ");
    putString(json, std::string_view(header.bigb.data(), header.bigb.size()));
    putText(json, ", \"version\": ");
    putNumber(json, header.version);
    putText(json, ", \"bank_address\": ");
    putNumber(json, header.bnkAddr);
    putText(json, ", \"unknown\": ");
    putNumber(json, header.unknown);
    putText(json, ", \"banks\": [");
    bool first = true;
    for (const BNKHEAD& bank : archive.table) {
        makeRoom(json, kJsonBankCapacity);
        putText(json, first ? "{" : ", {");
        first = false;
        putName(json, "name", bank.bnkName);
        putText(json, ", \"id\": ");
        putNumber(json, bank.id);
        putText(json, ", \"entries\": ");
        putNumber(json, bank.numEntries);
        putText(json, ", \"index_offset\": ");
        putNumber(json, bank.indexStart);
        putText(json, ", \"index_size\": ");
        putNumber(json, bank.indexSize);
        putText(json, ", \"block_size\": ");
        putNumber(json, bank.blockSize);
        putText(json, "}");
        if (json.failed) {
            break;
        }
    }
    putText(json, "]}\n");
    flushText(json);
    return !json.failed;
}

bool printJsonError(std::string_view file, const char* message, const Sink& out) {
    TextBlock json = openTextBlock(out);
    putText(json, "{");
    putFile(json, file);
    makeRoom(json, 8 * std::strlen(message) + 64);
    putText(json, ", \"error\": ");
    putString(json, message);
    putText(json, "}\n");
    flushText(json);
    return !json.failed;
}

}  // namespace vantrel::core
