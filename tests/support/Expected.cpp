/*
 * Spells out the expected report as plain text. headerLines and bankBlock format single parts, and
 * expectedListing joins them in the order header, trace line, banks. The signature is fixed as
 * BIGB, so the result fits only plans that keep it.
 */
#include "Expected.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace fixture {

std::string headerLines(std::int32_t version, std::int32_t bnkAddr, std::int32_t unknown) {
    return "BIGB\t\t\t\tVersion: " + std::to_string(version) +
           "\nBank Address: " + std::to_string(bnkAddr) +
           "\t\tUnknown: " + std::to_string(unknown) + "\n";
}

std::string bankBlock(const std::string& name, std::int32_t id, std::int32_t numEntries,
                      std::int32_t indexStart, std::int32_t blockSize) {
    return "\nBank Information:\n\nBank Name: " + name + "\nBank ID: " + std::to_string(id) +
           "\tNumEntries: " + std::to_string(numEntries) +
           "\nIndex Offset: " + std::to_string(indexStart) +
           "\nBlock Size: " + std::to_string(blockSize) + "\n";
}

std::string hexOf(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        std::array<char, 3> pair{};
        // Two digits and the terminator fill the three chars. Without the cast, a negative char
        // such as 0xE9 would be widened to ffffffe9.
        std::snprintf(pair.data(), pair.size(), "%02x", static_cast<unsigned char>(c));
        text += pair.data();
    }
    return text;
}

std::string expectedListing(const ArchiveSpec& plan, std::size_t banks) {
    std::string out = headerLines(plan.version, storedTableAddress(plan), plan.unknown) + kTrace;
    // The default of SIZE_MAX is cut here to the number of banks.
    const auto listed = std::min(banks, plan.banks.size());
    for (std::size_t index = 0; index < listed; ++index) {
        const auto& bank = plan.banks[index];
        // A name of 60 characters shows its first 50. The index size is left out because the
        // report does not print it.
        out += bankBlock(bank.name.substr(0, 50), bank.id, bank.numEntries, bank.indexStart,
                         bank.blockSize);
    }
    return out;
}

}  // namespace fixture
