// The plan that the listing target reads from each input: header values, a
// gap, at most one defect, and groups of banks, each one bank repeated. The
// seed writer uses the same reader to check the plans it writes.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "ArchiveBuilder.h"

namespace fuzz {

enum class Defect : std::uint8_t {
    kNone,
    kCut,               // the file ends at some offset
    kCount,             // the stored count differs from the banks that follow
    kAddress,           // the bank table address points where no count can be read
    kUnterminatedName,  // the file ends inside a bank's name
    kMaxValue = kUnterminatedName,
};

struct Plan {
    fixture::ArchiveSpec archive;
    Defect defect = Defect::kNone;
    std::uint32_t where = 0;  // the defect's offset, count or bank, as the defect reads it
};

// Plans reach past every 64 KiB block the program reads and writes in through
// repeated banks and a gap, without needing inputs of that size.
inline constexpr int kMaxBankGroups = 64;
inline constexpr int kMaxRepeat = 2048;
inline constexpr std::size_t kMaxBanks = 4000;
inline constexpr std::size_t kMaxNameLength = 80;
inline constexpr std::size_t kMaxGap = 140000;

inline fixture::BankSpec takeBank(FuzzedDataProvider& data) {
    fixture::BankSpec bank;
    const auto length = data.ConsumeIntegralInRange<std::size_t>(0, kMaxNameLength);
    for (std::size_t index = 0; index < length; ++index) {
        bank.name.push_back(static_cast<char>(data.ConsumeIntegralInRange<int>(1, 255)));
    }
    bank.id = data.ConsumeIntegral<std::int32_t>();
    bank.numEntries = data.ConsumeIntegral<std::int32_t>();
    bank.indexStart = data.ConsumeIntegral<std::int32_t>();
    bank.indexSize = data.ConsumeIntegral<std::int32_t>();
    bank.blockSize = data.ConsumeIntegral<std::int32_t>();
    bank.skipped = static_cast<char>(data.ConsumeIntegral<std::uint8_t>());
    return bank;
}

inline Plan takePlan(FuzzedDataProvider& data) {
    Plan plan;
    plan.archive.version = data.ConsumeIntegral<std::int32_t>();
    plan.archive.unknown = data.ConsumeIntegral<std::int32_t>();
    plan.archive.gap =
        data.ConsumeBool() ? data.ConsumeIntegralInRange<std::size_t>(0, kMaxGap) : 0;
    plan.defect = data.ConsumeEnum<Defect>();
    plan.where = data.ConsumeIntegral<std::uint32_t>();
    const int groups = data.ConsumeIntegralInRange(0, kMaxBankGroups);
    auto& banks = plan.archive.banks;
    for (int group = 0; group < groups && data.remaining_bytes() > 0; ++group) {
        const auto repeat = static_cast<std::size_t>(
            data.ConsumeBool() ? data.ConsumeIntegralInRange(1, kMaxRepeat) : 1);
        banks.insert(banks.end(), std::min(repeat, kMaxBanks - banks.size()), takeBank(data));
    }
    return plan;
}

}  // namespace fuzz
