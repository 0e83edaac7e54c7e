// Structure-aware libFuzzer target: each input is read as a plan for an
// archive (header values, banks, at most one defect, and how it is written
// and read), the archive is built from the plan, and the program's report on
// it, from the file and from a stream in pieces, must match, byte for byte,
// the report written out from the plan alone. The listing in the plan's
// screen form must show each name as the rule's own tables say; the JSON in
// the plan's layout, and an error object for the plan's failure, must read
// back as the records; the typed line must read as the console takes it.
// Any difference aborts with both.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "ArchiveBuilder.h"
#include "Devices.h"
#include "Expected.h"
#include "JsonCheck.h"
#include "ListingPlan.h"
#include "ScratchFile.h"
#include "ScreenNames.h"
#include "programs/Console.h"
#include "vantrel/vantrel.h"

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
            bytes.resize(fixture::bankOffset(archive, bank) + archive.banks[bank].name.size());
            return header(tableAddress) + kTruncated;
        }
    }
    std::abort();
}

// The listing's banks as write_banks must give them in form, from the plan
// alone: each name shown by the screen rule's own tables.
std::string expectedBanks(const fuzz::Plan& plan, std::size_t count, vantrel_name_form form) {
    std::string listing = fixture::kTrace;
    for (std::size_t index = 0; index < count; ++index) {
        const auto& bank = plan.archive.banks[index];
        const std::string kept = bank.name.substr(0, 50);
        const std::string shown =
            form == VANTREL_NAMES_SCREEN_UTF8    ? fixture::screenFormOf(kept, true)
            : form == VANTREL_NAMES_SCREEN_BYTES ? fixture::screenFormOf(kept, false)
                                                 : kept;
        listing +=
            fixture::bankBlock(shown, bank.id, bank.numEntries, bank.indexStart, bank.blockSize);
    }
    if (form != VANTREL_NAMES_STORED_CRLF) {
        return listing;
    }
    // The report's own line ends as CR LF, the names' bytes as stored.
    std::string crlf = fixture::kTrace;
    for (std::size_t index = 0; index < count; ++index) {
        const auto& bank = plan.archive.banks[index];
        std::string block =
            fixture::bankBlock("@", bank.id, bank.numEntries, bank.indexStart, bank.blockSize);
        for (std::size_t at = block.find('\n'); at != std::string::npos;
             at = block.find('\n', at + 2)) {
            block.insert(at, "\r");
        }
        crlf += block.replace(block.find('@'), 1, bank.name.substr(0, 50));
    }
    crlf.replace(0, 1, "\r\n");
    crlf.replace(crlf.find("FUNCTION\n"), 9, "FUNCTION\r\n");
    return crlf;
}

// The plan's bytes as a stream, handed out in pieces of 1 to 64 bytes that
// the plan and the count of reads so far pick.
struct Pieces {
    std::string bytes;
    std::uint8_t seed = 0;
    std::size_t position = 0;
    std::size_t reads = 0;
};

std::int64_t readPieces(void* user, std::int64_t offset, void* buffer, std::size_t size) {
    auto& stream = *static_cast<Pieces*>(user);
    if (static_cast<std::size_t>(offset) != stream.position) {
        std::fputs("vantrel-fuzz-listing: a stream was asked to go back\n", stderr);
        std::abort();
    }
    const std::size_t piece = 1 + (stream.seed + stream.reads++ * 37) % 64;
    const std::size_t got = std::min({size, piece, stream.bytes.size() - stream.position});
    std::copy_n(stream.bytes.begin() + static_cast<std::ptrdiff_t>(stream.position), got,
                static_cast<char*>(buffer));
    stream.position += got;
    return static_cast<std::int64_t>(got);
}

// The report as the user sees it: what the console prints, then the message,
// through the library. The archive it was printed from stays open in
// archive when it could be opened; status says how reading it ended.
std::string report(const std::function<vantrel_status(vantrel_archive**)>& open,
                   vantrel_archive*& archive, vantrel_status& status) {
    std::string printed;
    status = open(&archive);
    if (status == VANTREL_OK) {
        vantrel_write_header(archive, fixture::appendTo, &printed);
        status = vantrel_read_banks(archive);
    }
    if (status == VANTREL_OK) {
        vantrel_write_banks(archive, 0, SIZE_MAX, VANTREL_NAMES_STORED, fixture::appendTo,
                            &printed);
    } else {
        printed += vantrel_status_message(status);
    }
    return printed;
}

void mustEqual(const char* what, const std::string& expected, const std::string& actual) {
    if (actual == expected) {
        return;
    }
    const auto differ = static_cast<std::size_t>(
        std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end()).first -
        expected.begin());
    std::fprintf(stderr,
                 "vantrel-fuzz-listing: %s differs from the plan's at byte %zu\n"
                 "--- expected (%zu bytes)\n%s\n--- actual (%zu bytes)\n%s\n",
                 what, differ, expected.size(), expected.c_str(), actual.size(), actual.c_str());
    std::abort();
}

// The typed line, as the console reads it: at most 28 bytes, up to and
// including the first line break.
void checkTypedLine(const std::string& typed) {
    std::string input = typed;
    std::FILE* stream = fmemopen(input.data(), input.size(), "r");
    if (stream == nullptr) {
        return;
    }
    std::array<char, 30> line{};
    const char* read = readLine(line.data(), 29, stream);
    std::fclose(stream);
    const std::size_t end = typed.find('\n');
    const std::string expected = typed.substr(
        0, std::min<std::size_t>(28, end == std::string::npos ? typed.size() : end + 1));
    if ((read == nullptr) != expected.empty() ||
        (read != nullptr && std::string_view(read, std::strlen(read)) != expected)) {
        std::fprintf(stderr, "vantrel-fuzz-listing: the typed line reads as \"%s\"\n",
                     read == nullptr ? "(nothing)" : read);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFile scratch("vantrel-fuzz-listing");
    FuzzedDataProvider provider(data, size);
    const Plan plan = fuzz::takePlan(provider);
    std::string bytes = fixture::buildArchive(plan.archive);
    const std::string expected = applyDefect(plan, bytes);
    fixture::writeFile(scratch.path, bytes);
    const auto form = static_cast<vantrel_name_form>(plan.form);
    const auto layout = static_cast<vantrel_json_layout>(plan.layout);
    const bool ascii = form == VANTREL_NAMES_SCREEN_BYTES;

    // From the file, and from a stream in pieces: the same report.
    vantrel_archive* archive = nullptr;
    vantrel_status status = VANTREL_OK;
    mustEqual("the report", expected,
              report(
                  [&](vantrel_archive** opened) {
                      return vantrel_open_file(scratch.path.c_str(), opened);
                  },
                  archive, status));
    Pieces stream{bytes, plan.pieces};
    vantrel_archive* streamed = nullptr;
    vantrel_status streamStatus = VANTREL_OK;
    mustEqual("the report from a stream", expected,
              report(
                  [&](vantrel_archive** opened) {
                      return vantrel_open_reader(readPieces, -1, &stream, opened);
                  },
                  streamed, streamStatus));
    vantrel_close(streamed);

    if (status == VANTREL_OK) {
        // The listing's names in the plan's form, and each name alone.
        std::string banks;
        vantrel_write_banks(archive, 0, SIZE_MAX, form, fixture::appendTo, &banks);
        mustEqual("the listing in its form",
                  expectedBanks(plan, vantrel_archive_bank_count(archive), form), banks);
        for (const auto& bank : plan.archive.banks) {
            std::string shown(4 * bank.name.size() + 1, '\0');
            shown.resize(
                vantrel_screen_name(bank.name.data(), bank.name.size(), form, shown.data()));
            const std::string wanted =
                form == VANTREL_NAMES_SCREEN_UTF8    ? fixture::screenFormOf(bank.name, true)
                : form == VANTREL_NAMES_SCREEN_BYTES ? fixture::screenFormOf(bank.name, false)
                                                     : bank.name;
            mustEqual("a name's screen form", wanted, shown);
        }
    }
    if (archive != nullptr) {
        // The JSON lines, or the failed table's error object.
        std::string json;
        if (vantrel_write_json_as(archive, scratch.path.data(), scratch.path.size(), layout, form,
                                  fixture::appendTo, &json) != VANTREL_OK) {
            std::abort();
        }
        if (status == VANTREL_OK) {
            fuzz::checkJson(json, archive, scratch.path, layout, ascii);
        } else {
            fuzz::checkJsonError(json, archive, scratch.path, status, nullptr, ascii);
        }
    }
    // An error object for the plan's failure, with the header when it was read.
    const auto failure = static_cast<vantrel_status>(plan.failure);
    const char* reason = plan.reason ? "Input/output error" : nullptr;
    const std::string name = plan.archive.banks.empty() ? "" : plan.archive.banks.front().name;
    std::string error;
    if (vantrel_write_json_error(archive, name.data(), name.size(), failure, reason, form,
                                 fixture::appendTo, &error) != VANTREL_OK) {
        std::abort();
    }
    fuzz::checkJsonError(error, archive, name, failure, reason, ascii);
    vantrel_close(archive);
    checkTypedLine(name + "\n" + name);
    return 0;
}
