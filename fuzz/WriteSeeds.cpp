// Writes the fuzz seed corpora. For the raw target: every intact and damaged
// archive of the shared test corpus, one file each, named for what it is. For
// the listing target: large plans (thousands of banks, long names, a table
// far into the file, each defect), which its length cap would otherwise let
// it reach only after many minutes, and two small ones. Each plan is read
// back with the target's own reader and must give what was written.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "ArchiveBuilder.h"
#include "Corpus.h"
#include "ListingPlan.h"
#include "ScreenNames.h"

namespace {

using fuzz::Defect;

// One group of a plan: a bank and how many times it stands in the table.
struct Group {
    fixture::BankSpec bank;
    int repeat = 1;
};

struct Seed {
    std::string name;
    std::int32_t version = 2;
    std::int32_t unknown = 7;
    std::size_t gap = 0;
    Defect defect = Defect::kNone;
    std::uint32_t where = 0;
    std::vector<Group> groups;
    // How it is written and read (ListingPlan.h): by default the screen form
    // for UTF-8, the whole JSON line, a stream in pieces, an I/O error.
    std::uint8_t form = 1;
    std::uint8_t layout = 0;
    std::uint8_t pieces = 5;
    std::uint8_t failure = 2;
    bool reason = true;
};

// FuzzedDataProvider takes each value of a plan from the end of the input,
// as many bytes as its range needs, the most significant first. The bytes are
// gathered in the order they are taken and reversed at the end.
struct PlanBytes {
    std::vector<std::uint8_t> taken;

    // value - min of a value in [min, max]; range is max - min.
    void put(std::uint64_t offset, std::uint64_t range) {
        int bytes = 0;
        for (std::uint64_t rest = range; rest > 0; rest >>= 8U) {
            ++bytes;
        }
        for (int byte = bytes - 1; byte >= 0; --byte) {
            taken.push_back(
                static_cast<std::uint8_t>(offset >> (8U * static_cast<unsigned>(byte))));
        }
    }
    void putInRange(std::uint64_t value, std::uint64_t min, std::uint64_t max) {
        put(value - min, max - min);
    }
    void putInt32(std::int32_t value) {
        put(static_cast<std::uint64_t>(std::int64_t{value} -
                                       std::numeric_limits<std::int32_t>::min()),
            std::numeric_limits<std::uint32_t>::max());
    }
    void putUint32(std::uint32_t value) { put(value, std::numeric_limits<std::uint32_t>::max()); }
    void putByte(std::uint8_t value) { put(value, 255); }
};

std::string encode(const Seed& seed) {
    PlanBytes out;
    out.putInt32(seed.version);
    out.putInt32(seed.unknown);
    out.putByte(seed.gap > 0 ? 1 : 0);
    if (seed.gap > 0) {
        out.putInRange(seed.gap, 0, fuzz::kMaxGap);
    }
    out.putInRange(static_cast<std::uint64_t>(seed.defect), 0,
                   static_cast<std::uint64_t>(Defect::kMaxValue));
    out.putUint32(seed.where);
    out.putInRange(seed.form, 0, fuzz::kMaxForm);
    out.putInRange(seed.layout, 0, fuzz::kMaxLayout);
    out.putByte(seed.pieces);
    out.putInRange(seed.failure, 1, fuzz::kMaxFailure);
    out.putByte(seed.reason ? 1 : 0);
    out.putInRange(seed.groups.size(), 0, fuzz::kMaxBankGroups);
    for (const auto& group : seed.groups) {
        out.putByte(group.repeat > 1 ? 1 : 0);
        if (group.repeat > 1) {
            out.putInRange(static_cast<std::uint64_t>(group.repeat), 1, fuzz::kMaxRepeat);
        }
        const auto& bank = group.bank;
        out.putInRange(bank.name.size(), 0, fuzz::kMaxNameLength);
        for (const char c : bank.name) {
            out.putInRange(static_cast<std::uint8_t>(c), 1, 255);
        }
        for (const std::int32_t field :
             {bank.id, bank.numEntries, bank.indexStart, bank.indexSize, bank.blockSize}) {
            out.putInt32(field);
        }
        out.putByte(static_cast<std::uint8_t>(bank.skipped));
    }
    return {out.taken.rbegin(), out.taken.rend()};
}

fixture::ArchiveSpec archiveOf(const Seed& seed) {
    fixture::ArchiveSpec archive;
    archive.version = seed.version;
    archive.unknown = seed.unknown;
    archive.gap = seed.gap;
    for (const auto& group : seed.groups) {
        archive.banks.insert(archive.banks.end(), static_cast<std::size_t>(group.repeat),
                             group.bank);
    }
    return archive;
}

bool sameBank(const fixture::BankSpec& a, const fixture::BankSpec& b) {
    return a.name == b.name && a.id == b.id && a.numEntries == b.numEntries &&
           a.indexStart == b.indexStart && a.indexSize == b.indexSize &&
           a.blockSize == b.blockSize && a.skipped == b.skipped;
}

// The plan the target reads from bytes must be the seed's, bank for bank.
void checkReadsBack(const Seed& seed, const std::string& bytes) {
    FuzzedDataProvider data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const fuzz::Plan plan = fuzz::takePlan(data);
    const auto wanted = archiveOf(seed);
    bool same = plan.archive.version == wanted.version && plan.archive.unknown == wanted.unknown &&
                plan.archive.gap == wanted.gap && plan.defect == seed.defect &&
                plan.where == seed.where && plan.form == seed.form && plan.layout == seed.layout &&
                plan.pieces == seed.pieces && plan.failure == seed.failure &&
                plan.reason == seed.reason && plan.archive.banks.size() == wanted.banks.size();
    for (std::size_t index = 0; same && index < wanted.banks.size(); ++index) {
        same = sameBank(plan.archive.banks[index], wanted.banks[index]);
    }
    if (!same || data.remaining_bytes() != 0) {
        throw std::runtime_error("the listing target reads plan " + seed.name + " differently");
    }
}

// 40 groups of 100 banks: 4,000 banks, the most a plan holds, with names of
// every interesting length (empty, at, around and past the 50 kept), any
// byte but NUL in them, and the extremes of every field.
std::vector<Group> manyBanks() {
    constexpr std::array<std::size_t, 8> kNameLengths = {0, 1, 12, 49, 50, 51, 63, 80};
    constexpr std::array<std::int32_t, 6> kValues = {0,
                                                     1,
                                                     -1,
                                                     std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max(),
                                                     123456789};
    std::vector<Group> groups;
    for (std::size_t group = 0; group < 40; ++group) {
        Group g;
        g.repeat = 100;
        const std::size_t length = kNameLengths[group % kNameLengths.size()];
        for (std::size_t index = 0; index < length; ++index) {
            g.bank.name.push_back(static_cast<char>(1 + (group * 31 + index * 7) % 255));
        }
        const auto value = [&](std::size_t field) {
            return kValues[(group + field) % kValues.size()] ^ static_cast<std::int32_t>(group);
        };
        g.bank.id = value(0);
        g.bank.numEntries = value(1);
        g.bank.indexStart = value(2);
        g.bank.indexSize = value(3);
        g.bank.blockSize = value(4);
        g.bank.skipped = static_cast<char>(group * 37);
        groups.push_back(g);
    }
    return groups;
}

std::vector<Seed> listingSeeds() {
    const auto groups = manyBanks();
    const auto banks = archiveOf(Seed{"", 2, 7, 0, Defect::kNone, 0, groups}).banks.size();
    const auto size = [](const Seed& seed) {
        return fixture::buildArchive(archiveOf(seed)).size();
    };
    std::vector<Seed> seeds = {
        {"plan-4000-banks", 2, 7, 0, Defect::kNone, 0, groups},
        {"plan-4000-banks-after-gap", -1, std::numeric_limits<std::int32_t>::min(), fuzz::kMaxGap,
         Defect::kNone, 0, groups},
        // Count: where % 8 - 3, plus the banks when bit 3 is set.
        {"plan-count-two-short", 2, 7, 0, Defect::kCount, 8 + 1, groups},
        {"plan-count-four-past", 2, 7, 0, Defect::kCount, 8 + 7, groups},
        {"plan-count-negative", 2, 7, 0, Defect::kCount, 0, groups},
        // Address: odd is negative, even is 3 bytes before the end and on.
        {"plan-address-negative", 2, 7, 0, Defect::kAddress, 1, groups},
        {"plan-address-3-before-end", 2, 7, 0, Defect::kAddress, 0, groups},
        {"plan-unterminated-last-name", 2, 7, 0, Defect::kUnterminatedName,
         static_cast<std::uint32_t>(banks - 1), groups},
        {"plan-unterminated-name-after-gap", 2, 7, fuzz::kMaxGap, Defect::kUnterminatedName,
         static_cast<std::uint32_t>(banks / 2 + 3), groups},
    };
    // Small plans beside them, for the defects that only a short file shows.
    const std::vector<Group> oneBank = {groups[2]};
    seeds.push_back({"plan-cut-in-header", 2, 7, 0, Defect::kCut, 10, oneBank});
    seeds.push_back({"plan-no-banks-unterminated", 2, 7, 0, Defect::kUnterminatedName, 0, {}});
    // Cuts two thirds of the way into the table, with and without the gap;
    // right after the last name's terminator, before its skipped byte; and at
    // the very end, which cuts nothing.
    for (const std::size_t gap : {std::size_t{0}, fuzz::kMaxGap}) {
        Seed cut{gap > 0 ? "plan-cut-in-table-after-gap" : "plan-cut-in-table",
                 2,
                 7,
                 gap,
                 Defect::kCut,
                 0,
                 groups};
        const auto whole = size(cut);
        cut.where = static_cast<std::uint32_t>(gap + 16 + (whole - gap - 16) * 2 / 3);
        seeds.push_back(cut);
    }
    Seed afterTerminator{"plan-cut-after-last-terminator", 2, 7, 0, Defect::kCut, 0, groups};
    afterTerminator.where = static_cast<std::uint32_t>(size(afterTerminator) - 21);
    seeds.push_back(afterTerminator);
    Seed atEnd{"plan-cut-at-the-end", 2, 7, 0, Defect::kCut, 0, groups};
    atEnd.where = static_cast<std::uint32_t>(size(atEnd));
    seeds.push_back(atEnd);
    // Each screen form, JSON layout and failure, with names at the edges of
    // every range of hidden characters and the bytes the decoder must
    // refuse or take, so that replaying the seeds sees a fault in either.
    std::vector<std::vector<Group>> hidden(1);
    for (const auto& name : fixture::screenNames()) {
        if (hidden.back().size() == static_cast<std::size_t>(fuzz::kMaxBankGroups)) {
            hidden.emplace_back();
        }
        Group group;
        group.bank.name = name.stored.substr(0, fuzz::kMaxNameLength);
        group.bank.id = static_cast<std::int32_t>(hidden.back().size());
        hidden.back().push_back(group);
    }
    for (std::size_t part = 0; part < hidden.size(); ++part) {
        for (std::uint8_t form = 0; form <= fuzz::kMaxForm; ++form) {
            Seed seed{"plan-hidden-names-" + std::to_string(part) + "-form-" + std::to_string(form),
                      2,
                      7,
                      0,
                      Defect::kNone,
                      0,
                      hidden[part]};
            seed.form = form;
            seed.layout = static_cast<std::uint8_t>(form % (fuzz::kMaxLayout + 1));
            seed.pieces = static_cast<std::uint8_t>(form * 40);
            seed.failure = static_cast<std::uint8_t>(1 + form + part);
            seed.reason = form % 2 == 0;
            seeds.push_back(seed);
        }
    }
    Seed damaged{"plan-hidden-names-damaged", 2, 7, 0, Defect::kCount, 8 + 5, hidden.front()};
    damaged.failure = fuzz::kMaxFailure;
    damaged.form = 2;
    seeds.push_back(damaged);
    return seeds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: vantrel-fuzz-seeds ARCHIVE-DIR PLAN-DIR\n", stderr);
        return 2;
    }
    try {
        const std::string dir = argv[1];
        std::filesystem::create_directories(dir);
        for (const auto& archive : fixture::intactArchives()) {
            fixture::writeFile(dir + "/intact-" + archive.name, archive.bytes);
        }
        for (const auto& archive : fixture::damagedArchives()) {
            fixture::writeFile(dir + "/damaged-" + archive.name, archive.bytes);
        }
        const std::string planDir = argv[2];
        std::filesystem::create_directories(planDir);
        for (const auto& seed : listingSeeds()) {
            const std::string bytes = encode(seed);
            checkReadsBack(seed, bytes);
            fixture::writeFile(planDir + "/" + seed.name, bytes);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vantrel-fuzz-seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
