#include "BigFunctions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "ScreenText.h"

namespace vantrel::core {

namespace {

// Bank names are packed into blocks of this size.
constexpr std::size_t kNameBlockSize = std::size_t{64} * 1024;

// One bank's seven lines: the texts below, a name of at most 50 bytes (four
// characters each in its screen form) and four numbers of at most 11
// characters.
constexpr std::size_t kBankBlockCapacity = 384;

// The report's own texts, with their line ends as LF or as CR LF.
struct ReportTexts {
    std::string_view trace;
    std::string_view information;
    std::string_view name;
    std::string_view id;
    std::string_view entries;
    std::string_view indexOffset;
    std::string_view blockSize;
    std::string_view lineEnd;
};
constexpr ReportTexts kLfTexts{"\nRETURNING FROM FUNCTION\n",
                               "\nBank Information:\n",
                               "\nBank Name: ",
                               "\nBank ID: ",
                               "\tNumEntries: ",
                               "\nIndex Offset: ",
                               "\nBlock Size: ",
                               "\n"};
constexpr ReportTexts kCrLfTexts{"\r\nRETURNING FROM FUNCTION\r\n",
                                 "\r\nBank Information:\r\n",
                                 "\r\nBank Name: ",
                                 "\r\nBank ID: ",
                                 "\tNumEntries: ",
                                 "\r\nIndex Offset: ",
                                 "\r\nBlock Size: ",
                                 "\r\n"};

constexpr const ReportTexts& textsFor(vantrel_name_form form) {
    return form == VANTREL_NAMES_STORED_CRLF ? kCrLfTexts : kLfTexts;
}

std::int32_t decodeInt32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    const auto bits = static_cast<std::uint32_t>(bytes[offset]) |
                      static_cast<std::uint32_t>(bytes[offset + 1]) << 8U |
                      static_cast<std::uint32_t>(bytes[offset + 2]) << 16U |
                      static_cast<std::uint32_t>(bytes[offset + 3]) << 24U;
    return static_cast<std::int32_t>(bits);
}

// A name in its screen form.
void putOnScreen(ListingBuffer& listing, const char* name) {
    TextBlock& block = listing.block;
    char* const start = block.text.get() + block.size;
    const char* const end =
        putScreenName(name, listing.nameForm == VANTREL_NAMES_SCREEN_UTF8, start);
    block.size += static_cast<std::size_t>(end - start);
}

// Room for size bytes at the end of the store; commitName keeps what was used
// of it. The bytes taken never pass the end of the last block, so the room
// left there is never negative.
std::span<char> nameSlot(NameStore& names, std::size_t size) {
    if (names.blocks.empty() || size > kNameBlockSize - names.used) {
        names.blocks.push_back(newBlock<char>(kNameBlockSize));
        names.used = 0;
    }
    return {names.blocks.back().get() + names.used, size};
}

// Keeps the first size bytes of a slot from nameSlot, and never more than it.
void commitName(NameStore& names, std::span<const char> slot, std::size_t size) {
    names.used += std::min(size, slot.size());
}

void decodeFields(std::span<const std::uint8_t> fields, BNKHEAD& bank) {
    bank.id = decodeInt32(fields, kIdOffset);
    bank.numEntries = decodeInt32(fields, kNumEntriesOffset);
    bank.indexStart = decodeInt32(fields, kIndexStartOffset);
    bank.indexSize = decodeInt32(fields, kIndexSizeOffset);
    bank.blockSize = decodeInt32(fields, kBlockSizeOffset);
}

// Decodes one entry where it stands in the read-ahead window and returns its
// stored name's size. Returns nullopt, consuming nothing, when the window
// ends inside the entry.
std::optional<std::size_t> readEntryInPlace(ArchiveStream& input, NameStore& names, BNKHEAD& bank) {
    const auto bytes = peekBytes(input);
    const auto* zero = static_cast<const std::uint8_t*>(std::memchr(bytes.data(), 0, bytes.size()));
    if (zero == nullptr) {
        return std::nullopt;
    }
    const auto length = static_cast<std::size_t>(zero - bytes.data());
    if (bytes.size() - length < kMinBankEntrySize) {
        return std::nullopt;
    }
    const auto kept = std::min(length, kMaxNameChars);
    const auto name = nameSlot(names, kept + 1);
    std::copy_n(bytes.begin(), kept, name.begin());
    name[kept] = '\0';
    commitName(names, name, kept + 1);
    bank.bnkName = name.data();
    decodeFields(bytes.subspan(length + kFieldsAfterName, kBankFieldsSize), bank);
    skipBytes(input, length + kMinBankEntrySize);
    return length;
}

// The same entry read piece by piece, across the window's edge; returns its
// stored name's size, told by how far the stream went.
std::int64_t readEntry(ArchiveStream& input, std::span<std::uint8_t> buf, NameStore& names,
                       BNKHEAD& bank) {
    const std::int64_t start = streamPosition(input);
    const auto slot = nameSlot(names, kNameFieldSize);
    const auto kept = fReadS(input, slot, kMaxNameChars);
    const auto fields = buf.first(kBankFieldsSize);
    if (!kept || !readBytes(input, fields)) {
        throw ArchiveError(VANTREL_ERROR_TABLE_TRUNCATED);
    }
    commitName(names, slot, *kept + 1);
    bank.bnkName = slot.data();
    decodeFields(fields, bank);
    return streamPosition(input) - start - static_cast<std::int64_t>(kMinBankEntrySize);
}

bool isScreenForm(vantrel_name_form form) {
    return form == VANTREL_NAMES_SCREEN_UTF8 || form == VANTREL_NAMES_SCREEN_BYTES;
}

// Adds one bank's seven-line block to the listing, with the report's line
// ends as texts has them.
template <const ReportTexts& texts>
void printBankHeader(const BNKHEAD& header, ListingBuffer& listing) {
    TextBlock& block = listing.block;
    makeRoom(block, kBankBlockCapacity);
    putText(block, texts.information);
    putText(block, texts.name);
    if (isScreenForm(listing.nameForm)) {
        putOnScreen(listing, header.bnkName);
    } else {
        putText(block, header.bnkName);
    }
    putText(block, texts.id);
    putNumber(block, header.id);
    putText(block, texts.entries);
    putNumber(block, header.numEntries);
    putText(block, texts.indexOffset);
    putNumber(block, header.indexStart);
    putText(block, texts.blockSize);
    putNumber(block, header.blockSize);
    putText(block, texts.lineEnd);
}

// Every bank's block of table, each record copied whole into the bank list
// first; stops at the first write that fails.
template <const ReportTexts& texts>
void listBanks(std::span<const BNKHEAD> table, ListingBuffer& listing) {
    std::vector<BANK> banks;
    banks.reserve(table.size());
    for (const BNKHEAD& record : table) {
        banks.push_back(BANK{record, nullptr});
        printBankHeader<texts>(banks.back().header, listing);
        if (listing.block.failed) {
            break;
        }
    }
}

}  // namespace

void getHeader(std::span<const std::uint8_t> buf, HEADER& header) {
    std::copy_n(buf.begin() + kSignatureOffset, kSignatureSize, header.bigb.begin());
    header.version = decodeInt32(buf, kVersionOffset);
    header.bnkAddr = decodeInt32(buf, kBnkAddrOffset);
    header.unknown = decodeInt32(buf, kUnknownOffset);
}

bool printHeader(const HEADER& header, const Sink& out) {
    // Four characters, the texts and three numbers of at most 11 characters.
    std::array<char, 128> lines{};
    const int size = std::snprintf(
        lines.data(), lines.size(),
        "%c%c%c%c\t\t\t\tVersion: %li\nBank Address: %li\t\tUnknown: %li\n", header.bigb[0],
        header.bigb[1], header.bigb[2], header.bigb[3], static_cast<long>(header.version),
        static_cast<long>(header.bnkAddr), static_cast<long>(header.unknown));
    return size > 0 && out.write(out.user, lines.data(), static_cast<std::size_t>(size)) == 0;
}

std::vector<BNKHEAD> getBankHeader(std::int32_t bnkAddr, std::span<std::uint8_t> buf,
                                   ArchiveStream& input, NameStore& names, EntryPlaces& places) {
    const auto countBytes = buf.first(kCountSize);
    if (!seekTo(input, bnkAddr) || !readBytes(input, countBytes)) {
        throw ArchiveError(VANTREL_ERROR_BAD_TABLE_ADDRESS);
    }
    const std::int32_t count = decodeInt32(countBytes, 0);

    std::vector<BNKHEAD> table;
    if (count > 0) {
        // Every entry takes at least 22 bytes, so the source bounds what the
        // count may claim; nothing is reserved beyond what it can back.
        if (const auto remaining = bytesRemaining(input)) {
            if (*remaining / static_cast<std::int64_t>(kMinBankEntrySize) < count) {
                throw ArchiveError(VANTREL_ERROR_TABLE_TRUNCATED);
            }
            table.reserve(static_cast<std::size_t>(count));
            places.marks.reserve(static_cast<std::size_t>(count) / kEntriesPerMark + 1);
        }
    }

    for (std::int32_t index = 0; index < count; ++index) {
        const auto bankIndex = static_cast<std::size_t>(index);
        if (bankIndex % kEntriesPerMark == 0) {
            places.marks.push_back(streamPosition(input));
        }
        BNKHEAD bank;
        std::int64_t storedSize = 0;
        if (const auto length = readEntryInPlace(input, names, bank)) {
            storedSize = static_cast<std::int64_t>(*length);
        } else {
            storedSize = readEntry(input, buf, names, bank);
        }
        if (storedSize > static_cast<std::int64_t>(kMaxNameChars)) {
            places.longNames.push_back(LongName{bankIndex, storedSize});
        }
        table.push_back(bank);
    }
    if (!table.empty()) {
        table.front().numBanks = count;
    }
    return table;
}

void getBankEntries(const ARCHIVE& archive, std::size_t first, std::span<vantrel_bank_entry> out) {
    const EntryPlaces& places = archive.places;
    // From the mark at or before first, entry by entry.
    std::size_t bank = first - first % kEntriesPerMark;
    std::int64_t offset = places.marks[bank / kEntriesPerMark];
    auto longName =
        std::lower_bound(places.longNames.begin(), places.longNames.end(), bank,
                         [](const LongName& name, std::size_t index) { return name.bank < index; });
    for (const std::size_t end = first + out.size(); bank < end; ++bank) {
        std::int64_t storedSize = 0;
        if (longName != places.longNames.end() && longName->bank == bank) {
            storedSize = longName->storedSize;
            ++longName;
        } else {
            storedSize = static_cast<std::int64_t>(std::strlen(archive.table[bank].bnkName));
        }
        if (bank >= first) {
            out[bank - first] = vantrel_bank_entry{offset, storedSize};
        }
        offset += storedSize + static_cast<std::int64_t>(kMinBankEntrySize);
    }
}

bool getBank(std::span<const BNKHEAD> table, bool withTrace, const Sink& out,
             vantrel_name_form form) {
    ListingBuffer listing{openTextBlock(out), form};
    if (withTrace) {
        putText(listing.block, textsFor(form).trace);
    }
    // The line ends are chosen once for the whole listing.
    if (form == VANTREL_NAMES_STORED_CRLF) {
        listBanks<kCrLfTexts>(table, listing);
    } else {
        listBanks<kLfTexts>(table, listing);
    }
    flushText(listing.block);
    return !listing.block.failed;
}

}  // namespace vantrel::core
