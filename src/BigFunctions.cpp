#include "BigFunctions.h"

#include "Platform.h"
#include "ScreenText.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Bank names are packed into blocks of this size.
constexpr std::size_t kNameBlockSize = std::size_t{64} * 1024;

// One bank's seven lines: the texts below, a name of at most 50 bytes (four
// characters each in its screen form) and four numbers of at most 11
// characters.
constexpr std::size_t kBankBlockCapacity = 384;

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
    const char* const end = putScreenName(name, listing.nameForm == NameForm::kScreenUtf8, start);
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

// Decodes one entry where it stands in the read-ahead window. Returns false,
// consuming nothing, when the window ends inside the entry.
bool readEntryInPlace(ArchiveStream& input, NameStore& names, BNKHEAD& bank) {
    const auto bytes = peekBytes(input);
    const auto* zero = static_cast<const std::uint8_t*>(std::memchr(bytes.data(), 0, bytes.size()));
    if (zero == nullptr) {
        return false;
    }
    const auto length = static_cast<std::size_t>(zero - bytes.data());
    if (bytes.size() - length < kMinBankEntrySize) {
        return false;
    }
    const auto kept = std::min(length, kMaxNameChars);
    const auto name = nameSlot(names, kept + 1);
    std::copy_n(bytes.begin(), kept, name.begin());
    name[kept] = '\0';
    commitName(names, name, kept + 1);
    bank.bnkName = name.data();
    decodeFields(bytes.subspan(length + kFieldsAfterName, kBankFieldsSize), bank);
    skipBytes(input, length + kMinBankEntrySize);
    return true;
}

// The same entry read piece by piece, across the window's edge.
void readEntry(ArchiveStream& input, std::span<std::uint8_t> buf, NameStore& names, BNKHEAD& bank) {
    const auto slot = nameSlot(names, kNameFieldSize);
    const auto kept = fReadS(input, slot, kMaxNameChars);
    const auto fields = buf.first(kBankFieldsSize);
    if (!kept || !readBytes(input, fields)) {
        throw ArchiveError(kBankTableTruncated);
    }
    commitName(names, slot, *kept + 1);
    bank.bnkName = slot.data();
    decodeFields(fields, bank);
}

}  // namespace

void getHeader(std::span<const std::uint8_t> buf, HEADER& header) {
    std::copy_n(buf.begin() + kSignatureOffset, kSignatureSize, header.bigb.begin());
    header.version = decodeInt32(buf, kVersionOffset);
    header.bnkAddr = decodeInt32(buf, kBnkAddrOffset);
    header.unknown = decodeInt32(buf, kUnknownOffset);
}

void printHeader(const HEADER& header, std::FILE* out) {
    std::fprintf(out, "%c%c%c%c\t\t\t\tVersion: %li\nBank Address: %li\t\tUnknown: %li\n",
                 header.bigb[0], header.bigb[1], header.bigb[2], header.bigb[3],
                 static_cast<long>(header.version), static_cast<long>(header.bnkAddr),
                 static_cast<long>(header.unknown));
}

std::vector<BNKHEAD> getBankHeader(std::int32_t bnkAddr, std::span<std::uint8_t> buf,
                                   ArchiveStream& input, NameStore& names) {
    const auto countBytes = buf.first(kCountSize);
    if (!seekTo(input, bnkAddr) || !readBytes(input, countBytes)) {
        throw ArchiveError(kBadBankTableAddress);
    }
    const std::int32_t count = decodeInt32(countBytes, 0);

    std::vector<BNKHEAD> table;
    if (count > 0) {
        // Every entry takes at least 22 bytes, so the file bounds what the
        // count may claim; nothing is reserved beyond what it can back.
        if (const auto remaining = bytesRemaining(input)) {
            if (*remaining / static_cast<std::int64_t>(kMinBankEntrySize) < count) {
                throw ArchiveError(kBankTableTruncated);
            }
            table.reserve(static_cast<std::size_t>(count));
        }
    }

    for (std::int32_t index = 0; index < count; ++index) {
        BNKHEAD bank;
        if (!readEntryInPlace(input, names, bank)) {
            readEntry(input, buf, names, bank);
        }
        table.push_back(bank);
    }
    if (!table.empty()) {
        table.front().numBanks = count;
    }
    return table;
}

bool getBank(const std::vector<BNKHEAD>& table, std::FILE* out, NameForm nameForm) {
    std::fputs("\nRETURNING FROM FUNCTION\n", out);

    std::vector<BANK> banks;
    banks.reserve(table.size());
    ListingBuffer listing{openTextBlock(out, false), nameForm};
    for (const BNKHEAD& record : table) {
        banks.push_back(BANK{record, nullptr});
        printBankHeader(banks.back().header, listing);
    }
    flushText(listing.block);
    return !listing.block.failed;
}

void printBankHeader(const BNKHEAD& header, ListingBuffer& listing) {
    TextBlock& block = listing.block;
    makeRoom(block, kBankBlockCapacity);
    putText(block, "\nBank Information:\n");
    putText(block, "\nBank Name: ");
    if (listing.nameForm != NameForm::kStored) {
        putOnScreen(listing, header.bnkName);
    } else if (kTextWritesCrLf && std::strchr(header.bnkName, '\n') != nullptr) {
        // The name's own LF is no line end of the report: it goes out as stored.
        flushText(block);
        if (!writeBytes(block.out, header.bnkName, std::strlen(header.bnkName))) {
            block.failed = true;
        }
    } else {
        putText(block, header.bnkName);
    }
    putText(block, "\nBank ID: ");
    putNumber(block, header.id);
    putText(block, "\tNumEntries: ");
    putNumber(block, header.numEntries);
    putText(block, "\nIndex Offset: ");
    putNumber(block, header.indexStart);
    putText(block, "\nBlock Size: ");
    putNumber(block, header.blockSize);
    putText(block, "\n");
}
