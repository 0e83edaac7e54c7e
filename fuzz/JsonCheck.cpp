// The listing target's check of the JSON form. It walks every byte of a
// large text, so it is built without the fuzzer's coverage tracing, which
// would otherwise take most of each run; the code under test keeps it.
#include "JsonCheck.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "JsonReader.h"
#include "ScreenText.h"

namespace fuzz {

using vantrel::core::decodeUtf8;
using vantrel::core::isHiddenCharacter;
using vantrel::core::Utf8Char;

// What a script reads back from the JSON form must be the records: the
// header's values, and every bank's name bytes and fields in table order.
// Nothing raw may stand in it that a screen would act on.
void checkJson(const std::string& json, const vantrel_archive* archive) {
    const auto fail = [&](const char* why) {
        std::fprintf(stderr, "vantrel-fuzz-listing: JSON %s\n%s\n", why, json.c_str());
        std::abort();
    };
    for (std::size_t next = 0; next + 1 < json.size();) {
        const auto byte = static_cast<unsigned char>(json[next]);
        if (byte >= 0x20 && byte < 0x7F) {
            ++next;
            continue;
        }
        const Utf8Char decoded = decodeUtf8(std::string_view(json).substr(next));
        if (decoded.length == 0 || isHiddenCharacter(decoded.character)) {
            fail("holds a raw control, format character or invalid byte");
        }
        next += decoded.length;
    }
    if (!json.ends_with("}\n")) {
        fail("is not one line");
    }
    const auto document = readDocument(std::string_view(json).substr(0, json.size() - 1));
    if (!document) {
        fail("does not parse");
    }
    const auto number = [&](const JsonValue& object, const char* key) {
        const auto* value = object.find(key);
        if (value == nullptr || value->kind != JsonValue::Kind::kNumber) {
            fail("lacks a number");
        }
        return value->number;
    };
    // The exact bytes: from name_hex when present, else the name as UTF-8.
    const auto bytesOf = [&](const JsonValue& object) {
        const auto* hex = object.find("name_hex");
        if (hex == nullptr) {
            return object.find("name")->text;
        }
        std::string bytes;
        for (std::size_t index = 0; index + 1 < hex->text.size(); index += 2) {
            bytes += static_cast<char>(std::stoi(hex->text.substr(index, 2), nullptr, 16));
        }
        return bytes;
    };
    const vantrel_header& header = *vantrel_archive_header(archive);
    const std::size_t count = vantrel_archive_bank_count(archive);
    const auto* banks = document->find("banks");
    if (number(*document, "version") != header.version ||
        number(*document, "bank_address") != header.bank_address ||
        number(*document, "unknown") != header.unknown || banks == nullptr ||
        banks->items.size() != count) {
        fail("differs from the header");
    }
    for (std::size_t index = 0; index < count; ++index) {
        vantrel_bank record{};
        vantrel_archive_banks(archive, index, 1, &record);
        const auto& bank = banks->items[index];
        if (bank.find("name") == nullptr ||
            bytesOf(bank) != std::string_view(record.name, record.name_size) ||
            number(bank, "id") != record.id || number(bank, "entries") != record.entries ||
            number(bank, "index_offset") != record.index_offset ||
            number(bank, "index_size") != record.index_size ||
            number(bank, "block_size") != record.block_size) {
            fail("differs from a bank's record");
        }
    }
}

}  // namespace fuzz
