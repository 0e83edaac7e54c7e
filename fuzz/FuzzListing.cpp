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
#include "Devices.h"
#include "Expected.h"
#include "JsonCheck.h"
#include "ListingPlan.h"
#include "ScratchFile.h"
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

// The records as JSON, which JsonCheck.cpp reads back.
void checkJsonOf(const std::string& path, const vantrel_archive* archive) {
    std::string json;
    if (vantrel_write_json(archive, path.data(), path.size(), fixture::appendTo, &json) !=
        VANTREL_OK) {
        std::abort();
    }
    fuzz::checkJson(json, archive);
}

// The report as the user sees it: what the console prints, then the message,
// through the library. The archive it was printed from stays open in
// archive when the table was listed; listed says whether it was.
std::string report(const std::string& path, vantrel_archive*& archive, bool& listed) {
    std::string printed;
    vantrel_status status = vantrel_open_file(path.c_str(), &archive);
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
    listed = status == VANTREL_OK;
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

    vantrel_archive* archive = nullptr;
    bool listed = false;
    const std::string actual = report(scratch.path, archive, listed);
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
    if (listed) {
        checkJsonOf(scratch.path, archive);
    }
    vantrel_close(archive);
    return 0;
}
