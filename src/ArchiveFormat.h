// The archive as stored: every offset and size the reader uses, in one place.
// Every stored integer is 32-bit two's-complement signed, little-endian;
// offsets count bytes from the start of the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vantrel::core {

// Header: 16 bytes at offset 0.
inline constexpr std::size_t kHeaderSize = 16;
inline constexpr std::size_t kSignatureOffset = 0;
inline constexpr std::size_t kSignatureSize = 4;
inline constexpr std::array<std::uint8_t, kSignatureSize> kSignature = {'B', 'I', 'G', 'B'};
inline constexpr std::size_t kVersionOffset = 4;
inline constexpr std::size_t kBnkAddrOffset = 8;
inline constexpr std::size_t kUnknownOffset = 12;

// Bank table, at the header's bank address: a 4-byte count, then the entries
// back to back.
inline constexpr std::size_t kCountSize = 4;

// Bank entry: the name and its terminator, one skipped byte, five fields.
// Of a name, at most 50 bytes are kept.
inline constexpr std::size_t kMaxNameChars = 50;
inline constexpr std::size_t kNameFieldSize = kMaxNameChars + 1;
inline constexpr std::size_t kTerminatorSize = 1;
inline constexpr std::size_t kSkippedSize = 1;
inline constexpr std::size_t kBankFieldsSize = 20;
inline constexpr std::size_t kIdOffset = 0;
inline constexpr std::size_t kNumEntriesOffset = 4;
inline constexpr std::size_t kIndexStartOffset = 8;
inline constexpr std::size_t kIndexSizeOffset = 12;
inline constexpr std::size_t kBlockSizeOffset = 16;
// The fields stand this far past the name's last character.
inline constexpr std::size_t kFieldsAfterName = kTerminatorSize + kSkippedSize;
// An entry with an empty name: terminator, skipped byte, fields.
inline constexpr std::size_t kMinBankEntrySize = kFieldsAfterName + kBankFieldsSize;

}  // namespace vantrel::core
