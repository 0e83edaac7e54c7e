// Structure-aware libFuzzer target: each input is read as a plan for an
// archive (header values, banks, and at most one defect), the archive is built
// from the plan, and the program's report on it must match, byte for byte, the
// report written out from the plan alone. Any difference aborts with both.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "ArchiveBuilder.h"
#include "Expected.h"
#include "IOFunctions.h"
#include "JsonReader.h"
#include "JsonReport.h"
#include "ListingPlan.h"
#include "ScratchFile.h"
#include "ScreenText.h"
#include "Vantrel.h"

namespace {

using fuzz::Defect;
using fuzz::Plan;

const std::string kBadAddress = "IO Error: Bad bank table address";
const std::string kTruncated = "IO Error: Bank table is truncated";

// Applies the plan's defect to the built bytes and says what the program must
// print for them, working only from the plan and the layout.
std::string applyDefect(const Plan& plan, std::string& bytes) {
    const auto& archive = plan.archive;
    const std::size_t table = fixture::tableOffset(archive);
    const std::size_t whole = bytes.size();
    const auto header = [&](std::int32_t bnkAddr) {
        return fixture::headerLines(archive.version, bnkAddr, archive.unknown);
    };
    const auto tableAddress = static_cast<std::int32_t>(table);
    switch (plan.defect) {
        case Defect::kNone:
            return fixture::expectedListing(archive);
        case Defect::kCut: {
            const std::size_t cut = plan.where % (whole + 1);
            bytes.resize(cut);
            if (cut < 16) {
                return "IO Error";
            }
            if (cut < table + 4) {
                return header(tableAddress) + kBadAddress;
            }
            return cut < whole ? header(tableAddress) + kTruncated
                               : fixture::expectedListing(archive);
        }
        case Defect::kCount: {
            // A count from a little below zero to a little past the banks.
            const auto banks = static_cast<std::int64_t>(archive.banks.size());
            const std::int64_t count = static_cast<std::int64_t>(plan.where % 8) - 3 +
                                       ((plan.where & 8U) != 0 ? banks : 0);
            auto changed = archive;
            changed.count = static_cast<std::int32_t>(count);
            bytes = fixture::buildArchive(changed);
            if (count > banks) {
                return header(tableAddress) + kTruncated;
            }
            return fixture::expectedListing(archive,
                                            count > 0 ? static_cast<std::size_t>(count) : 0);
        }
        case Defect::kAddress: {
            // Negative, or fewer than four bytes before the end of the file.
            const std::int64_t address =
                (plan.where & 1U) != 0 ? -static_cast<std::int64_t>(plan.where >> 1) - 1
                                       : static_cast<std::int64_t>(whole) - 3 + (plan.where >> 1);
            const auto stored = static_cast<std::int32_t>(
                std::min<std::int64_t>(address, std::numeric_limits<std::int32_t>::max()));
            auto changed = archive;
            changed.bnkAddr = stored;
            bytes = fixture::buildArchive(changed);
            return header(stored) + kBadAddress;
        }
        case Defect::kUnterminatedName: {
            if (archive.banks.empty()) {
                return fixture::expectedListing(archive);
            }
            const std::size_t bank = plan.where % archive.banks.size();
            std::size_t start = table + 4;
            for (std::size_t index = 0; index < bank; ++index) {
                start += archive.banks[index].name.size() + 22;
            }
            bytes.resize(start + archive.banks[bank].name.size());
            return header(tableAddress) + kTruncated;
        }
    }
    std::abort();
}

// What a script reads back from the JSON form must be the records: the
// header's values, and every bank's name bytes and fields in table order.
// Nothing raw may stand in it that a screen would act on.
void checkJson(const std::string& path) {
    ARCHIVE archive;
    if (inspect(FilePtr(std::fopen(path.c_str(), "rb")), archive, nullptr).message != nullptr) {
        return;
    }
    char* text = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&text, &length);
    if (out == nullptr || !printJson(path, archive, out)) {
        std::abort();
    }
    std::fclose(out);
    const std::string json(text, length);
    std::free(text);  // NOLINT(cppcoreguidelines-no-malloc): open_memstream's buffer
    const auto fail = [&](const char* why) {
        std::fprintf(stderr, "vantrel-fuzz-listing: JSON %s\n%s\n", why, json.c_str());
        std::abort();
    };
    for (std::size_t next = 0; next + 1 < json.size();) {
        const Utf8Char decoded = decodeUtf8(std::string_view(json).substr(next));
        if (decoded.length == 0 || isHiddenCharacter(decoded.character)) {
            fail("holds a raw control, format character or invalid byte");
        }
        next += decoded.length;
    }
    if (!json.ends_with("}\n")) {
        fail("is not one line");
    }
    const auto document = fuzz::readDocument(std::string_view(json).substr(0, json.size() - 1));
    if (!document) {
        fail("does not parse");
    }
    const auto number = [&](const fuzz::JsonValue& object, const char* key) {
        const auto* value = object.find(key);
        if (value == nullptr || value->kind != fuzz::JsonValue::Kind::kNumber) {
            fail("lacks a number");
        }
        return value->number;
    };
    // The exact bytes: from name_hex when present, else the name as UTF-8.
    const auto bytesOf = [&](const fuzz::JsonValue& object) {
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
    const HEADER& header = archive.header;
    const auto* banks = document->find("banks");
    if (number(*document, "version") != header.version ||
        number(*document, "bank_address") != header.bnkAddr ||
        number(*document, "unknown") != header.unknown || banks == nullptr ||
        banks->items.size() != archive.table.size()) {
        fail("differs from the header");
    }
    for (std::size_t index = 0; index < archive.table.size(); ++index) {
        const BNKHEAD& record = archive.table[index];
        const auto& bank = banks->items[index];
        if (bank.find("name") == nullptr || bytesOf(bank) != record.bnkName ||
            number(bank, "id") != record.id || number(bank, "entries") != record.numEntries ||
            number(bank, "index_offset") != record.indexStart ||
            number(bank, "index_size") != record.indexSize ||
            number(bank, "block_size") != record.blockSize) {
            fail("differs from a bank's record");
        }
    }
}

// The report as the user sees it: what the inspection printed, then the
// message.
std::string report(const std::string& path) {
    char* text = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&text, &length);
    if (out == nullptr) {
        std::abort();
    }
    ARCHIVE archive;
    inspect(FilePtr(std::fopen(path.c_str(), "rb")), archive, out);
    std::fclose(out);
    std::string printed(text, length);
    std::free(text);  // NOLINT(cppcoreguidelines-no-malloc): open_memstream's buffer
    return printed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFile scratch("vantrel-fuzz-listing");
    FuzzedDataProvider provider(data, size);
    const Plan plan = fuzz::takePlan(provider);
    std::string bytes = fixture::buildArchive(plan.archive);
    const std::string expected = applyDefect(plan, bytes);
    fixture::writeFile(scratch.path, bytes);

    const std::string actual = report(scratch.path);
    if (actual != expected) {
        const auto differ = static_cast<std::size_t>(
            std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end()).first -
            expected.begin());
        std::fprintf(stderr,
                     "vantrel-fuzz-listing: the report differs from the plan's at byte %zu\n"
                     "--- expected (%zu bytes)\n%s\n--- actual (%zu bytes)\n%s\n",
                     differ, expected.size(), expected.c_str(), actual.size(), actual.c_str());
        std::abort();
    }
    checkJson(scratch.path);
    return 0;
}
