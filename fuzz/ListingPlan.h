// The plan that the listing target reads from each input: header values, a
// gap, at most one defect, how the archive is written and read, and groups
// of banks, each one bank repeated. The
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
    // How the archive is also written and read: the form of its names on a
    // screen (a vantrel_name_form), the JSON's layout (a
    // vantrel_json_layout), the pieces a stream hands its bytes out in (1 to
    // 64 bytes, as the seed and the count of reads so far pick), and the
    // failure whose error object is written, with or without a reason.
    std::uint8_t form = 0;
    std::uint8_t layout = 0;
    std::uint8_t pieces = 0;
    std::uint8_t failure = 1;
    bool reason = false;
};

inline constexpr std::uint8_t kMaxForm = 3;     // VANTREL_NAMES_STORED_CRLF
inline constexpr std::uint8_t kMaxLayout = 2;   // VANTREL_JSON_PER_BANK
inline constexpr std::uint8_t kMaxFailure = 7;  // VANTREL_ERROR_ARGUMENT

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
    plan.form = data.ConsumeIntegralInRange<std::uint8_t>(0, kMaxForm);
    plan.layout = data.ConsumeIntegralInRange<std::uint8_t>(0, kMaxLayout);
    plan.pieces = data.ConsumeIntegral<std::uint8_t>();
    plan.failure = data.ConsumeIntegralInRange<std::uint8_t>(1, kMaxFailure);
    plan.reason = data.ConsumeBool();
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
