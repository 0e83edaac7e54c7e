/*
 * Turns an archive plan into bytes and works out where parts of those bytes land. The 16-byte
 * header comes first, then the gap, a 32-bit bank count and the entries. bankOffset repeats the
 * layout that buildArchive and appendBank write, so the three must change together.
 */
#include "ArchiveBuilder.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fixture {

namespace {

// Low byte first, whatever the host's order: 2 becomes 02 00 00 00. The unsigned copy keeps the
// shifts plain for negative values.
void appendInt32(std::string& bytes, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<char>((bits >> shift) & 0xFFU));
    }
}

void appendBank(std::string& bytes, const BankSpec& bank) {
    bytes += bank.name;
    bytes.push_back('\0');
    bytes.push_back(bank.skipped);
    for (const auto field :
         {bank.id, bank.numEntries, bank.indexStart, bank.indexSize, bank.blockSize}) {
        appendInt32(bytes, field);
    }
}

}  // namespace

std::size_t tableOffset(const ArchiveSpec& plan) {
    return 16 + plan.gap;
}

// An override changes only the stored number; the table itself stays right after the gap.
std::int32_t storedTableAddress(const ArchiveSpec& plan) {
    return plan.bnkAddr.value_or(static_cast<std::int32_t>(tableOffset(plan)));
}

std::size_t bankOffset(const ArchiveSpec& plan, std::size_t bank) {
    constexpr std::size_t kFieldBytes = 20;  // five 32-bit fields
    std::size_t offset = tableOffset(plan) + 4;
    // With names of 5 and 4 bytes and no gap, bank 1 starts at 16 + 4 + 5 + 2 + 20 = 47. A bank
    // past banks.size() would read outside the vector.
    for (std::size_t index = 0; index < bank; ++index) {
        offset += plan.banks[index].name.size() + 2 + kFieldBytes;
    }
    return offset;
}

std::string buildArchive(const ArchiveSpec& plan) {
    std::string bytes = plan.signature;
    // Pads or cuts the signature to four bytes, so the header keeps its size.
    bytes.resize(4, '\0');
    appendInt32(bytes, plan.version);
    appendInt32(bytes, storedTableAddress(plan));
    appendInt32(bytes, plan.unknown);
    bytes.append(plan.gap, '\xAA');
    appendInt32(bytes, plan.count.value_or(static_cast<std::int32_t>(plan.banks.size())));
    for (const auto& bank : plan.banks) {
        appendBank(bytes, bank);
    }
    return bytes;
}

ArchiveSpec sampleSpec() {
    ArchiveSpec plan;
    plan.version = 2;
    plan.unknown = 7;
    // Each index starts where the one before it ends: 128 + 96 = 224 and 224 + 1920 = 2144.
    plan.banks = {
        {"music", 1, 12, 128, 96, 2048},
        {"sound_effects", 2, 240, 224, 1920, 4096},
        {"voices", 3, 38, 2144, 304, 1024},
    };
    return plan;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Also catches a failed open, since the stream then stays in its failed state.
    if (!file.flush()) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace fixture
