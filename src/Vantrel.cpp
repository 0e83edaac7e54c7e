#include "Vantrel.h"

#include <cstdint>
#include <new>
#include <span>
#include <utility>

bool unpack(FilePtr file, ARCHIVE& archive, std::FILE* report) {
    // Every byte of the scratch block is written before it is read.
    const auto block = newBlock<std::uint8_t>(kScratchSize);
    const std::span<std::uint8_t> buf(block.get(), kScratchSize);
    ArchiveStream input = openBig(std::move(file), buf);
    getHeader(buf, archive.header);
    if (report != nullptr) {
        printHeader(archive.header, report);
        // From a pipe the table may come much later, or its writer may wait
        // to see the header first: show the header now. A file's table is
        // at hand.
        if (!bytesRemaining(input)) {
            std::fflush(report);
        }
    }
    archive.table = getBankHeader(archive.header.bnkAddr, buf, input, archive.names);
    return report == nullptr || getBank(archive.table, report, nameFormFor(report));
}

Outcome inspect(FilePtr file, ARCHIVE& archive, std::FILE* report) {
    Outcome outcome;
    bool written = true;
    try {
        written = unpack(std::move(file), archive, report);
    } catch (const ArchiveError& error) {
        outcome = {1, error.what()};
    } catch (const std::bad_alloc&) {
        outcome = {1, kOutOfMemory};
    }
    if (report != nullptr) {
        if (outcome.message != nullptr) {
            std::fputs(outcome.message, report);
        }
        if (!written || std::fflush(report) != 0 || std::ferror(report) != 0) {
            outcome.status = 1;
        }
    }
    return outcome;
}
