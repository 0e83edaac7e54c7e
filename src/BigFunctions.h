// The archive's stored layout, the records it is read into, and the routines
// that decode and list the header and the bank table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "IOFunctions.h"

// Scratch block that the header and each bank's fields pass through.
inline constexpr std::size_t kScratchSize = 50000;

// Archive header (its size and signature stand with the stream that checks
// them): every value 32-bit signed little-endian.
inline constexpr std::size_t kVersionOffset = 4;
inline constexpr std::size_t kBnkAddrOffset = 8;
inline constexpr std::size_t kUnknownOffset = 12;

// Bank table at bnkAddr: a 4-byte count, then the entries back to back.
inline constexpr std::size_t kCountSize = 4;

// Bank entry: the NUL-terminated name, one skipped byte, then five fields.
inline constexpr std::size_t kMaxNameChars = 50;
inline constexpr std::size_t kNameFieldSize = kMaxNameChars + 1;
inline constexpr std::size_t kBankFieldsSize = 20;
inline constexpr std::size_t kIdOffset = 0;
inline constexpr std::size_t kNumEntriesOffset = 4;
inline constexpr std::size_t kIndexStartOffset = 8;
inline constexpr std::size_t kIndexSizeOffset = 12;
inline constexpr std::size_t kBlockSizeOffset = 16;
// An entry with an empty name: terminator, skipped byte, fields.
inline constexpr std::size_t kMinBankEntrySize = 2 + kBankFieldsSize;

struct HEADER {
    std::array<char, kSignatureSize> bigb{};  // the signature bytes, no terminator
    std::int32_t version = 0;
    std::int32_t bnkAddr = 0;
    std::int32_t unknown = 0;
};

// The name stands first so that the record has no padding: 32 bytes.
struct BNKHEAD {
    const char* bnkName = nullptr;  // NUL-terminated, held by a NameStore
    std::int32_t numBanks = 0;      // set in a table's first record only
    std::int32_t id = 0;
    std::int32_t numEntries = 0;
    std::int32_t indexStart = 0;
    std::int32_t indexSize = 0;
    std::int32_t blockSize = 0;
};

struct BFILEHEAD {
    std::int32_t numFileTypes = 0;
    std::int32_t fileType = 0;
    std::int32_t numFiles = 0;
};

// A bank's file record. Nothing reads these from an archive yet; they are
// declared so that a BANK can point to its files.
struct BFILE {
    BFILEHEAD header;
    std::int32_t id = 0;
    std::int32_t fileType = 0;
    std::int32_t fileSize = 0;
    std::int32_t fileStart = 0;
    std::int32_t fileType1 = 0;
    std::int32_t symbolLength = 0;
    char* symbol = nullptr;
    std::int32_t fileCRC = 0;
    std::int32_t numFiles = 0;
    std::int32_t fileNameLength = 0;
    char* fileName = nullptr;
    std::int32_t subHeaderSize = 0;
    void* subHeader = nullptr;
};

struct BANK {
    BNKHEAD header;          // a whole copy of the bank's table record
    BFILE* files = nullptr;  // never filled by the listing
};

// Bank names, packed into large blocks. A stored name never moves, so records
// can point at it; one allocation serves thousands of names.
struct NameStore {
    std::vector<Block<char>> blocks;
    std::size_t used = 0;  // bytes taken in the last block
};

void getHeader(std::span<const std::uint8_t> buf, HEADER& header);
void printHeader(const HEADER& header, std::FILE* out);

// Reads the whole bank table at bnkAddr, then prints the trace line. A damaged
// table throws kBadBankTableAddress, kBankTableTruncated or kIoError, and
// nothing is printed.
std::vector<BNKHEAD> getBankHeader(std::int32_t bnkAddr, std::span<std::uint8_t> buf,
                                   ArchiveStream& input, NameStore& names, std::FILE* out);
void getBank(std::int32_t bnkAddr, std::span<std::uint8_t> buf, ArchiveStream& input,
             std::FILE* out);

// Listing text gathered in one large block and written out whenever another
// bank's block might not fit, so a long listing costs few writes.
struct ListingBuffer {
    std::FILE* out = nullptr;
    Block<char> text;      // kListingBufferSize characters
    std::size_t size = 0;  // characters gathered so far
    // At a terminal, a name's control bytes are shown as \xHH, so that no
    // name can move the cursor, change colours or ring the bell.
    bool escapeControls = false;
};

// Adds one bank's seven-line block to the listing.
void printBankHeader(const BNKHEAD& header, ListingBuffer& listing);
void flushListing(ListingBuffer& listing);
