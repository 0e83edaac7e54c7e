// The listing target's check of the JSON forms. It walks every byte of a
// large text, so it is built without the fuzzer's coverage tracing, which
// would otherwise take most of each run; the code under test keeps it.
#include "JsonCheck.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "JsonReader.h"
#include "ScreenNames.h"

namespace fuzz {

namespace {

using fixture::JsonValue;
using fixture::readDocument;

// Never returns, so callers may use a pointer right after the check that rejects null. The abort
// is what makes libFuzzer keep the input as a finding.
[[noreturn]] void fail(const std::string& json, const char* why) {
    std::fprintf(stderr, "vantrel-fuzz-listing: JSON %s\n%s\n", why, json.c_str());
    std::abort();
}

// Whole lines of valid UTF-8 in which no hidden character stands raw (nor,
// for ascii, any byte above 0x7F), each one JSON object.
std::vector<JsonValue> linesOf(const std::string& json, bool ascii) {
    for (std::size_t next = 0; next < json.size();) {
        const auto byte = static_cast<unsigned char>(json[next]);
        // Printable ASCII is passed without decoding, which keeps the walk over a large text
        // cheap. 0x7F is left out, so it goes through the decoder below like the multi-byte
        // characters.
        if (byte >= 0x20 && byte < 0x7F) {
            ++next;
            continue;
        }
        // A line feed is the one control character let through, as it separates the objects.
        if (byte == '\n') {
            ++next;
            continue;
        }
        const fixture::Decoded decoded = fixture::decodeUtf8(std::string_view(json).substr(next));
        // A length of zero marks bytes that do not decode, and must be caught here because the
        // loop could not advance past them. With ascii set, reaching this point is already a
        // failure.
        if (decoded.length == 0 || fixture::isHidden(decoded.character) || ascii) {
            fail(json, "holds a raw control, format character or invalid byte");
        }
        next += decoded.length;
    }
    // Also rejects an empty text. After this the last byte is a line feed, so each search below
    // finds one, and the result holds at least one line, which lets callers take front()
    // unchecked.
    if (!json.ends_with("}\n")) {
        fail(json, "does not end a line");
    }
    std::vector<JsonValue> lines;
    for (std::size_t start = 0; start < json.size();) {
        const std::size_t end = json.find('\n', start);
        auto document = readDocument(std::string_view(json).substr(start, end - start));
        if (!document || document->kind != JsonValue::Kind::kObject) {
            fail(json, "has a line that does not parse");
        }
        lines.push_back(std::move(*document));
        start = end + 1;
    }
    return lines;
}

// A missing key and a value of another kind both abort, so a number written as a string does not
// pass.
std::int64_t number(const std::string& json, const JsonValue& object, const char* key) {
    const auto* value = object.find(key);
    if (value == nullptr || value->kind != JsonValue::Kind::kNumber) {
        fail(json, "lacks a number");
    }
    return value->number;
}

std::string text(const std::string& json, const JsonValue& object, const char* key) {
    const auto* value = object.find(key);
    if (value == nullptr || value->kind != JsonValue::Kind::kString) {
        fail(json, "lacks a string");
    }
    return value->text;
}

// The exact bytes of key: from key_hex when present, else the text as UTF-8.
std::string bytesOf(const std::string& json, const JsonValue& object, const std::string& key) {
    // The hex form wins when it is there, so the plain text beside it is not compared.
    const auto* hex = object.find(key + "_hex");
    if (hex == nullptr) {
        return text(json, object, key.c_str());
    }
    std::string bytes;
    // Two digits make one byte: "c3a9" gives 0xC3 at index 0 and 0xA9 at index 2. Adding to index,
    // not subtracting from the size, keeps an empty string from wrapping around.
    for (std::size_t index = 0; index + 1 < hex->text.size(); index += 2) {
        bytes += static_cast<char>(std::stoi(hex->text.substr(index, 2), nullptr, 16));
    }
    return bytes;
}

// The archive must be open, as its header is dereferenced without a null check.
void checkHeader(const std::string& json, const JsonValue& object, const vantrel_archive* archive,
                 const std::string& file) {
    const vantrel_header& header = *vantrel_archive_header(archive);
    if (bytesOf(json, object, "file") != file ||
        text(json, object, "signature") != std::string(header.signature, 4) ||
        number(json, object, "version") != header.version ||
        number(json, object, "bank_address") != header.bank_address ||
        number(json, object, "unknown") != header.unknown) {
        fail(json, "differs from the header");
    }
}

void checkBank(const std::string& json, const JsonValue& object, const vantrel_archive* archive,
               std::size_t index) {
    // Fetches just the one record at index, so the comparison is with the library's own table, not
    // with the fuzzer's plan.
    vantrel_bank record{};
    vantrel_archive_banks(archive, index, 1, &record);
    // The name is compared by pointer and size, so a zero byte inside it counts like any other.
    if (bytesOf(json, object, "name") != std::string_view(record.name, record.name_size) ||
        number(json, object, "id") != record.id ||
        number(json, object, "entries") != record.entries ||
        number(json, object, "index_offset") != record.index_offset ||
        number(json, object, "index_size") != record.index_size ||
        number(json, object, "block_size") != record.block_size) {
        fail(json, "differs from a bank's record");
    }
}

}  // namespace

// What a script reads back from the JSON forms must be the records: the
// header's values, and every bank's name bytes and fields in table order.
void checkJson(const std::string& json, const vantrel_archive* archive, const std::string& file,
               vantrel_json_layout layout, bool ascii) {
    const auto lines = linesOf(json, ascii);
    const std::size_t count = vantrel_archive_bank_count(archive);
    const JsonValue& head = lines.front();
    checkHeader(json, head, archive, file);
    // The count is checked before the layouts part, so it must be right on the first line of each
    // of them.
    if (number(json, head, "bank_count") != static_cast<std::int64_t>(count)) {
        fail(json, "has the wrong bank_count");
    }
    const auto* banks = head.find("banks");
    if (layout == VANTREL_JSON_WHOLE) {
        if (lines.size() != 1 || banks == nullptr || banks->items.size() != count) {
            fail(json, "is not one line of every bank");
        }
        for (std::size_t index = 0; index < count; ++index) {
            checkBank(json, banks->items[index], archive, index);
        }
        return;
    }
    // With 3 banks the per-bank layout needs 4 lines, the header's and one for each bank; any
    // other layout reaching here needs the header's line alone. Neither may carry a "banks" array.
    const std::size_t lineCount = layout == VANTREL_JSON_PER_BANK ? count + 1 : 1;
    if (banks != nullptr || lines.size() != lineCount) {
        fail(json, "has the wrong lines");
    }
    for (std::size_t index = 0; index + 1 < lines.size(); ++index) {
        const JsonValue& line = lines[index + 1];
        if (bytesOf(json, line, "file") != file ||
            number(json, line, "bank") != static_cast<std::int64_t>(index)) {
            fail(json, "has a bank's line of the wrong file or number");
        }
        checkBank(json, line, archive, index);
    }
}

// The archive may be null when nothing was opened. A null reason means the key must be absent, not
// merely empty.
void checkJsonError(const std::string& json, const vantrel_archive* archive,
                    const std::string& file, vantrel_status failure, const char* reason,
                    bool ascii) {
    const auto lines = linesOf(json, ascii);
    const JsonValue& object = lines.front();
    if (lines.size() != 1 || bytesOf(json, object, "file") != file ||
        text(json, object, "error") != vantrel_status_message(failure) ||
        text(json, object, "code") != vantrel_status_name(failure) ||
        (reason == nullptr ? object.find("reason") != nullptr
                           : text(json, object, "reason") != reason)) {
        fail(json, "differs from the failure");
    }
    // An open archive must have its header repeated in the error object; without one, a signature
    // would be a value that nothing supplied.
    if (archive != nullptr) {
        checkHeader(json, object, archive, file);
    } else if (object.find("signature") != nullptr) {
        fail(json, "has a header that was not read");
    }
}

}  // namespace fuzz
