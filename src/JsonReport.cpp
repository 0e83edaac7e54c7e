#include "JsonReport.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

#include "IOFunctions.h"
#include "ScreenText.h"

namespace {

// The objects are gathered in one block and written out whenever another
// bank might not fit.
constexpr std::size_t kJsonBufferSize = std::size_t{64} * 1024;
// One bank at the most: a name of 50 bytes at six characters each (\u00XX),
// its hex, the keys and six numbers of at most 11 characters.
constexpr std::size_t kJsonBankCapacity = 1024;

constexpr std::string_view kHex = "0123456789abcdef";

struct JsonBuffer {
    std::FILE* out = nullptr;
    Block<char> text;
    std::size_t size = 0;
    bool failed = false;
};

// JSON Lines end in LF on every host.
void flush(JsonBuffer& json) {
    if (!writeBytes(json.out, json.text.get(), json.size)) {
        json.failed = true;
    }
    json.size = 0;
}

// Makes room for at least room more characters.
void reserve(JsonBuffer& json, std::size_t room) {
    if (kJsonBufferSize - json.size < room) {
        flush(json);
    }
}

void put(JsonBuffer& json, std::string_view part) {
    std::memcpy(json.text.get() + json.size, part.data(), part.size());
    json.size += part.size();
}

void put(JsonBuffer& json, std::int32_t value) {
    char* const start = json.text.get() + json.size;
    const auto result = std::to_chars(start, start + 11, value);
    json.size += static_cast<std::size_t>(result.ptr - start);
}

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

void putUnicodeEscape(JsonBuffer& json, char32_t character) {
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
void putString(JsonBuffer& json, std::string_view text) {
    put(json, "\"");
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
            put(json, "\xEF\xBF\xBD");  // U+FFFD for the byte that starts no character
            ++next;
        } else if (isHiddenCharacter(decoded.character)) {
            putUnicodeEscape(json, decoded.character);
            next += decoded.length;
        } else {
            put(json, text.substr(next, decoded.length));
            next += decoded.length;
        }
    }
    put(json, "\"");
}

void putHex(JsonBuffer& json, std::string_view bytes) {
    put(json, "\"");
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        json.text[json.size++] = kHex[byte >> 4U];
        json.text[json.size++] = kHex[byte & 0xFU];
    }
    put(json, "\"");
}

// "key": text, and "key_hex": its bytes when text is not UTF-8.
void putName(JsonBuffer& json, std::string_view key, std::string_view text) {
    put(json, "\"");
    put(json, key);
    put(json, "\": ");
    putString(json, text);
    if (!isUtf8(text)) {
        put(json, ", \"");
        put(json, key);
        put(json, "_hex\": ");
        putHex(json, text);
    }
}

// The file's name, which may be of any length, written through a block of
// its own size.
bool putFile(JsonBuffer& json, std::string_view file) {
    const std::size_t room = 8 * file.size() + 64;
    if (room > kJsonBufferSize) {
        flush(json);
        JsonBuffer own;
        own.out = json.out;
        own.text = newBlock<char>(room);
        putName(own, "file", file);
        flush(own);
        return !own.failed;
    }
    reserve(json, room);
    putName(json, "file", file);
    return true;
}

JsonBuffer openBuffer(std::FILE* out) {
    JsonBuffer json;
    json.out = out;
    json.text = newBlock<char>(kJsonBufferSize);
    return json;
}

}  // namespace

bool printJson(std::string_view file, const ARCHIVE& archive, std::FILE* out) {
    JsonBuffer json = openBuffer(out);
    put(json, "{");
    bool written = putFile(json, file);
    const HEADER& header = archive.header;
    reserve(json, kJsonBankCapacity);
    put(json, ", \"signature\": ");
    putString(json, std::string_view(header.bigb.data(), header.bigb.size()));
    put(json, ", \"version\": ");
    put(json, header.version);
    put(json, ", \"bank_address\": ");
    put(json, header.bnkAddr);
    put(json, ", \"unknown\": ");
    put(json, header.unknown);
    put(json, ", \"banks\": [");
    bool first = true;
    for (const BNKHEAD& bank : archive.table) {
        reserve(json, kJsonBankCapacity);
        put(json, first ? "{" : ", {");
        first = false;
        putName(json, "name", bank.bnkName);
        put(json, ", \"id\": ");
        put(json, bank.id);
        put(json, ", \"entries\": ");
        put(json, bank.numEntries);
        put(json, ", \"index_offset\": ");
        put(json, bank.indexStart);
        put(json, ", \"index_size\": ");
        put(json, bank.indexSize);
        put(json, ", \"block_size\": ");
        put(json, bank.blockSize);
        put(json, "}");
    }
    put(json, "]}\n");
    flush(json);
    return written && !json.failed;
}

bool printJsonError(std::string_view file, const char* message, std::FILE* out) {
    JsonBuffer json = openBuffer(out);
    put(json, "{");
    const bool written = putFile(json, file);
    reserve(json, 8 * std::strlen(message) + 64);
    put(json, ", \"error\": ");
    putString(json, message);
    put(json, "}\n");
    flush(json);
    return written && !json.failed;
}
