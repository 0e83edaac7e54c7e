// Splitting a complete report back into its banks, for the page's table.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace web {

// One bank of a report: where its name stands in the report, and its fields.
struct BankRow {
    std::uint32_t nameOffset = 0;
    std::uint32_t nameSize = 0;
    std::int32_t id = 0;
    std::int32_t numEntries = 0;
    std::int32_t indexStart = 0;
    std::int32_t blockSize = 0;
};
inline constexpr std::size_t kRowWords = 6;
static_assert(sizeof(BankRow) == kRowWords * sizeof(std::uint32_t));

// Fills banks from the report of a complete run. A name may hold any byte but NUL and at most 50 of
// them, while a bank's fields take at least 56 bytes of text, so the name is the shortest run of
// bytes followed by valid fields and then the next bank or the end. Returns false when the report
// is not a complete listing.
bool parseListing(std::span<const char> report, std::vector<BankRow>& banks);

}  // namespace web
