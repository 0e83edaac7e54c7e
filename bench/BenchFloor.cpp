// vantrel-bench-floor ARCHIVE LISTING: the floor that the benchmark holds
// vantrel against, the least that any program must do to list an archive as
// vantrel does while keeping the same records. It streams the archive through
// one 64 KiB window, walks the bank table's entries (a NUL-terminated name,
// one skipped byte, five 4-byte fields), keeps each in a 32-byte table record
// with its name (at most 50 characters and the terminator) packed into 64 KiB
// name blocks, copies every record into a 40-byte record of a bank list, and
// writes as many bytes as vantrel's listing of the archive (the file LISTING)
// holds. It formats nothing: that, and whatever else vantrel does beyond
// this, is what the benchmark's ratio to the floor shows.
//
// It handles the benchmark's intact archives only: anything else ends it with
// status 1.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "ArchiveFormat.h"  // the sizes the program reads
#include "IOFunctions.h"    // Block and newBlock, the blocks the program allocates

namespace {

using namespace vantrel::core;

constexpr std::size_t kWindowSize = std::size_t{64} * 1024;
constexpr std::size_t kNameBlockSize = std::size_t{64} * 1024;
constexpr std::size_t kListingBufferSize = std::size_t{64} * 1024;

// The records as vantrel keeps them: 32 bytes in the table, 40 in the list.
struct Record {
    const char* name = nullptr;
    std::int32_t numBanks = 0;
    std::int32_t id = 0;
    std::int32_t numEntries = 0;
    std::int32_t indexStart = 0;
    std::int32_t indexSize = 0;
    std::int32_t blockSize = 0;
};
struct Copy {
    Record header;
    const void* files = nullptr;
};
static_assert(sizeof(Record) == 32 && sizeof(Copy) == 40);

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "vantrel-bench-floor: %s\n", what);
    std::exit(1);
}

std::int32_t decodeInt32(const std::uint8_t* bytes) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8U |
        static_cast<std::uint32_t>(bytes[2]) << 16U | static_cast<std::uint32_t>(bytes[3]) << 24U);
}

// The archive's bytes, read ahead into one window.
struct Stream {
    int fd = -1;
    Block<std::uint8_t> window = newBlock<std::uint8_t>(kWindowSize);
    std::size_t next = 0;
    std::size_t filled = 0;
};

// Keeps the unread bytes, moved to the window's start, and reads more after
// them. False at the end of the file.
bool readMore(Stream& input) {
    std::memmove(input.window.get(), input.window.get() + input.next, input.filled - input.next);
    input.filled -= input.next;
    input.next = 0;
    if (input.filled == kWindowSize) {
        fail("an entry larger than the window");
    }
    const auto got = read(input.fd, input.window.get() + input.filled, kWindowSize - input.filled);
    if (got < 0) {
        fail("cannot read the archive");
    }
    input.filled += static_cast<std::size_t>(got);
    return got > 0;
}

// The next size bytes, read ahead.
const std::uint8_t* take(Stream& input, std::size_t size) {
    while (input.filled - input.next < size) {
        if (!readMore(input)) {
            fail("the archive ends early");
        }
    }
    const auto* bytes = input.window.get() + input.next;
    input.next += size;
    return bytes;
}

// Tells the compiler that the memory at data is read, so that the stores that
// fill it are made; the same barrier that benchmark libraries use.
void keep(const void* data) {
    asm volatile("" : : "r"(data) : "memory");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: vantrel-bench-floor ARCHIVE LISTING\n", stderr);
        return 2;
    }
    Stream input;
    input.fd = open(argv[1], O_RDONLY);
    if (input.fd < 0) {
        fail("cannot open the archive");
    }
    const std::uint8_t* header = take(input, kHeaderSize);
    const auto bnkAddr = static_cast<std::size_t>(decodeInt32(header + 8));
    if (bnkAddr < kHeaderSize || bnkAddr > input.filled) {
        fail("the bank table is not where the benchmark puts it");
    }
    input.next = bnkAddr;
    const std::int32_t count = decodeInt32(take(input, kCountSize));

    std::vector<Record> table;
    table.reserve(static_cast<std::size_t>(std::max(count, 0)));
    std::vector<Block<char>> names;
    std::size_t used = kNameBlockSize;
    for (std::int32_t index = 0; index < count; ++index) {
        // The name's terminator, with the skipped byte and the fields after it.
        const std::uint8_t* zero = nullptr;
        while ((zero = static_cast<const std::uint8_t*>(std::memchr(
                    input.window.get() + input.next, 0, input.filled - input.next))) == nullptr ||
               input.window.get() + input.filled - zero <
                   static_cast<std::ptrdiff_t>(2 + kBankFieldsSize)) {
            if (!readMore(input)) {
                fail("the archive ends inside an entry");
            }
        }
        const std::uint8_t* entry = input.window.get() + input.next;
        const auto length = static_cast<std::size_t>(zero - entry);
        const auto kept = std::min(length, kMaxNameChars);
        if (kNameBlockSize - used < kept + 1) {
            names.push_back(newBlock<char>(kNameBlockSize));
            used = 0;
        }
        char* name = names.back().get() + used;
        std::memcpy(name, entry, kept);
        name[kept] = '\0';
        used += kept + 1;

        const std::uint8_t* fields = zero + 2;
        table.push_back({name, 0, decodeInt32(fields), decodeInt32(fields + 4),
                         decodeInt32(fields + 8), decodeInt32(fields + 12),
                         decodeInt32(fields + 16)});
        input.next += length + 2 + kBankFieldsSize;
    }
    if (!table.empty()) {
        table.front().numBanks = count;
    }

    std::vector<Copy> banks;
    banks.reserve(table.size());
    for (const Record& record : table) {
        banks.push_back({record, nullptr});
    }
    keep(banks.data());
    keep(table.data());

    // As many bytes as the listing holds, written 64 KiB at a time from one
    // buffer, as vantrel writes its listing. What the bytes say costs nothing
    // more, so the buffer holds the listing's first 64 KiB over and over.
    const int listing = open(argv[2], O_RDONLY);
    struct stat status {};
    if (listing < 0 || fstat(listing, &status) != 0) {
        fail("cannot open the listing");
    }
    const auto text = newBlock<char>(kListingBufferSize);
    const auto start = read(listing, text.get(), kListingBufferSize);
    if (start < 0) {
        fail("cannot read the listing");
    }
    auto left = static_cast<std::size_t>(status.st_size);
    while (left > 0) {
        const auto written = write(STDOUT_FILENO, text.get(), std::min(left, kListingBufferSize));
        if (written <= 0) {
            fail("cannot write the listing");
        }
        left -= static_cast<std::size_t>(written);
    }
    return 0;
}
