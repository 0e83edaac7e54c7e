// The records an archive is read into, and the routines that decode and list
// its header and its bank table. The stored layout is in ArchiveFormat.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ArchiveFormat.h"
#include "IOFunctions.h"
#include "TextBlock.h"
#include "vantrel/vantrel.h"

namespace vantrel::core {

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

// Where the table's entries stand in the archive. An entry takes its stored
// name's bytes and 22 more, and a name of at most 50 bytes is kept whole, so
// the reader notes only what the kept names cannot tell: where every 64th
// entry starts, and the stored size of each name longer than the 50 bytes
// kept. Nearly every bank costs nothing here.
inline constexpr std::size_t kEntriesPerMark = 64;

struct LongName {
    std::size_t bank = 0;         // its index in the table
    std::int64_t storedSize = 0;  // the name's bytes as stored
};

struct EntryPlaces {
    std::vector<std::int64_t> marks;  // offsets of entries 0, 64, 128, ...
    std::vector<LongName> longNames;  // in table order
};

// One archive as read: its header and its whole bank table, in table order.
struct ARCHIVE {
    HEADER header;
    std::vector<BNKHEAD> table;
    NameStore names;  // holds the table's names
    EntryPlaces places;
};

void getHeader(std::span<const std::uint8_t> buf, HEADER& header);

// The header's two lines of the report, written to out. Returns false when
// they could not be written.
bool printHeader(const HEADER& header, const Sink& out);

// Reads the whole bank table at bnkAddr, keeping its names in names and
// where its entries stand in places. A damaged table throws
// VANTREL_ERROR_BAD_TABLE_ADDRESS, VANTREL_ERROR_TABLE_TRUNCATED or
// VANTREL_ERROR_IO.
std::vector<BNKHEAD> getBankHeader(std::int32_t bnkAddr, std::span<std::uint8_t> buf,
                                   ArchiveStream& input, NameStore& names, EntryPlaces& places);

// Where the entries of banks first to first + out.size() - 1 stand: each
// one's offset and its stored name's size. Those banks must exist.
void getBankEntries(const ARCHIVE& archive, std::size_t first, std::span<vantrel_bank_entry> out);

// Lists banks of a table that has been read whole: the trace line first when
// withTrace is set, then every bank's block, in table order, each name in
// form. Stops at the first write that fails, and then returns false.
bool getBank(std::span<const BNKHEAD> table, bool withTrace, const Sink& out,
             vantrel_name_form form);

// The listing, gathered in one large block (TextBlock.h).
struct ListingBuffer {
    TextBlock block;
    // On a screen, names are shown in their screen form, so that no name can
    // move the cursor, change colours, ring the bell or disguise itself.
    vantrel_name_form nameForm = VANTREL_NAMES_STORED;
};

}  // namespace vantrel::core
