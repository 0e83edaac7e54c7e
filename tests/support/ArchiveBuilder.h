// Builds archives byte by byte for tests, fuzz seeds, the benchmark and the
// shipped sample, so that no hand-made binary is ever checked in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fixture {

struct BankSpec {
    std::string name;
    std::int32_t id = 0;
    std::int32_t numEntries = 0;
    std::int32_t indexStart = 0;
    std::int32_t indexSize = 0;
    std::int32_t blockSize = 0;
    char skipped = '\0';  // the byte stored after the name's terminator
};

struct ArchiveSpec {
    std::string signature = "BIGB";
    std::int32_t version = 1;
    std::int32_t unknown = 0;
    std::size_t gap = 0;                  // bytes between the header and the bank table
    std::optional<std::int32_t> bnkAddr;  // default: right after the gap
    std::optional<std::int32_t> count;    // default: the number of banks
    std::vector<BankSpec> banks;
};

// The whole archive: header, gap, bank table.
std::string buildArchive(const ArchiveSpec& plan);

// Offset at which the bank table starts when bnkAddr is not overridden.
std::size_t tableOffset(const ArchiveSpec& plan);

// The bank table address the header stores.
std::int32_t storedTableAddress(const ArchiveSpec& plan);

// Offset at which the entry of banks[bank] starts (bank == banks.size():
// the end of the table), each entry being its name, a terminator, the
// skipped byte and five 32-bit fields.
std::size_t bankOffset(const ArchiveSpec& plan, std::size_t bank);

// The small archive shipped under examples/.
ArchiveSpec sampleSpec();

void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

}  // namespace fixture
