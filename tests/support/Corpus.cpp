/*
 * Builds the corpus in memory from a few plans, many of them twoBanks with one thing changed.
 * Intact archives vary in size, gap and field values; damaged ones get a wrong signature, address
 * or count, or lose their tail at a computed offset. everyArchive joins both lists and adds the
 * hostile names. The archives are built afresh on each call, so a caller may change what it gets.
 */
#include "Corpus.h"

#include <cstdint>
#include <stdexcept>

#include "ArchiveBuilder.h"
#include "ScreenNames.h"

namespace fixture {

ArchiveSpec twoBanks() {
    ArchiveSpec plan;
    plan.banks = {{"first", 1, 2, 3, 4, 5}, {"next", 9, 8, 7, 6, 5}};
    return plan;
}

namespace {

// The table stays at offset 16; only the address in the header changes.
std::string atAddress(std::int32_t bnkAddr) {
    auto plan = twoBanks();
    plan.bnkAddr = bnkAddr;
    return buildArchive(plan);
}

std::string withCount(std::int32_t count) {
    auto plan = twoBanks();
    plan.count = count;
    return buildArchive(plan);
}

}  // namespace

std::vector<NamedArchive> intactArchives() {
    ArchiveSpec longNames;
    // Names of 50 and 60 characters stand at and past the 50 that expectedListing keeps; the
    // fields of the second reach both ends of the 32-bit range.
    longNames.banks = {{std::string(50, 'n'), 1, 2, 3, 4, 5},
                       {std::string(60, 'o'), -1, INT32_MIN, INT32_MAX, 0, -2},
                       {"", 0, 0, 0, 0, 0}};
    ArchiveSpec gap = twoBanks();
    gap.gap = 100;
    // Larger than the 64 KiB the program reads ahead: a far table, and a table
    // whose names and listing pass that size.
    ArchiveSpec far = twoBanks();
    far.gap = 70000;
    ArchiveSpec many;
    // The names alone come to 1500 * 60 = 90000 bytes, past 65536 before any field is counted.
    for (int index = 0; index < 1500; ++index) {
        many.banks.push_back(
            {std::string(60, static_cast<char>('a' + index % 26)), index, 1, 2, 3, 4});
    }
    return {
        {"far_table", buildArchive(far)},         {"thousands_of_long_names", buildArchive(many)},
        {"sample", buildArchive(sampleSpec())},   {"empty_table", buildArchive({})},
        {"two_banks", buildArchive(twoBanks())},  {"long_and_empty_names", buildArchive(longNames)},
        {"table_after_a_gap", buildArchive(gap)}, {"count_negative", withCount(-1)},
    };
}

std::vector<NamedArchive> damagedArchives() {
    const std::string whole = buildArchive(twoBanks());
    // This is 73: 16 for the header, 4 for the count, 27 for "first" and 26 for "next". An address
    // of end - 3 is thus 70, which leaves three bytes for a four-byte count.
    const auto end = static_cast<std::int32_t>(whole.size());
    ArchiveSpec lowerCase;
    lowerCase.signature = "bigb";
    ArchiveSpec smallest;
    smallest.banks = {{"", 1, 2, 3, 4, 5}};
    const std::string smallestWhole = buildArchive(smallest);
    // This is 47, where "next" starts. Adding 2 cuts after "ne"; adding 5 keeps the name and its
    // terminator but not the skipped byte.
    const std::size_t secondName = bankOffset(twoBanks(), 1);
    return {
        {"header_short_15", whole.substr(0, 15)},
        {"signature_lower_case", buildArchive(lowerCase)},
        {"header_only_no_table", whole.substr(0, 16)},
        {"address_negative", atAddress(-1)},
        {"address_most_negative", atAddress(INT32_MIN)},
        {"address_at_end_of_file", atAddress(end)},
        {"address_three_bytes_before_end", atAddress(end - 3)},
        {"address_far_past_end", atAddress(INT32_MAX)},
        {"end_inside_count", whole.substr(0, 18)},
        {"count_promises_one_more", withCount(3)},
        {"count_huge", withCount(INT32_MAX)},
        {"count_more_than_follow_but_bytes_remain", withCount(3) + std::string(100, 'g')},
        {"end_inside_second_name", whole.substr(0, secondName + 2)},
        {"end_before_skipped_byte", whole.substr(0, secondName + 5)},
        {"end_inside_fields", whole.substr(0, whole.size() - 1)},
        {"smallest_entry_one_byte_short", smallestWhole.substr(0, smallestWhole.size() - 1)},
    };
}

std::string damagedArchive(const std::string& name) {
    // The loop keeps the temporary list alive until it ends, so the bytes can be moved out instead
    // of copied.
    for (auto& archive : damagedArchives()) {
        if (archive.name == name) {
            return std::move(archive.bytes);
        }
    }
    throw std::invalid_argument("no damaged archive named " + name);
}

ArchiveSpec hostileNames() {
    ArchiveSpec names;
    std::int32_t id = 0;
    for (const auto& name : screenNames()) {
        // Bank 0 gets the fields 0 to 4 and bank 1 gets 1 to 5, so neighbouring fields of a bank
        // always differ.
        names.banks.push_back({name.stored, id, id + 1, id + 2, id + 3, id + 4});
        ++id;
    }
    return names;
}

std::vector<NamedArchive> everyArchive() {
    std::vector<NamedArchive> archives = intactArchives();
    const auto damaged = damagedArchives();
    archives.insert(archives.end(), damaged.begin(), damaged.end());
    archives.push_back({"hostile_names", buildArchive(hostileNames())});
    return archives;
}

}  // namespace fixture
