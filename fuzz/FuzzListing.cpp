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
#include "JsonCheck.h"
#include "JsonReport.h"
#include "ListingPlan.h"
#include "ScratchFile.h"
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

// The records as JSON, which JsonCheck.cpp reads back.
void checkJsonOf(const std::string& path, const ARCHIVE& archive) {
    char* text = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&text, &length);
    if (out == nullptr || !printJson(path, archive, out)) {
        std::abort();
    }
    std::fclose(out);
    const std::string json(text, length);
    std::free(text);  // NOLINT(cppcoreguidelines-no-malloc): open_memstream's buffer
    fuzz::checkJson(json, archive);
}

// The report as the user sees it: what the inspection printed, then the
// message.
// The records it was printed from stay in archive; listed says whether the
// inspection succeeded.
std::string report(const std::string& path, ARCHIVE& archive, bool& listed) {
    char* text = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&text, &length);
    if (out == nullptr) {
        std::abort();
    }
    listed = inspect(FilePtr(std::fopen(path.c_str(), "rb")), archive, out).message == nullptr;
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

    ARCHIVE archive;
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
    return 0;
}
