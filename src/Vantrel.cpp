// Vantrel: asks for the name of one archive, checks it and lists its header
// and bank table.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <span>

#include "Vantrel.h"

#include "BigFunctions.h"
#include "IOFunctions.h"

void unpack(const char* fileName, std::FILE* out) {
    // Every byte of the scratch block is written before it is read.
    const auto block = newBlock<std::uint8_t>(kScratchSize);
    const std::span<std::uint8_t> buf(block.get(), kScratchSize);
    ArchiveStream input = openBig(fileName, buf);
    HEADER header;
    getHeader(buf, header);
    printHeader(header, out);
    // From a pipe the table may come much later, or its writer may wait to
    // see the header first: show the header now. A file's table is at hand.
    if (!bytesRemaining(input)) {
        std::fflush(out);
    }
    getBank(header.bnkAddr, buf, input, out);
}

// The fuzz targets bring their own entry point.
#ifndef VANTREL_NO_MAIN
namespace {

constexpr const char* kPrompt = "Welcome to Vantrel! Please enter a filename: ";
// At most 28 characters of the typed line become the name.
constexpr std::size_t kFileNameField = 30;
constexpr int kFileNameLimit = 29;  // characters read, terminator included

}  // namespace

int main() {
    std::fputs(kPrompt, stdout);
    std::fflush(stdout);

    // No line at all reads as an empty name, which cannot be opened.
    std::array<char, kFileNameField> fileName{};
    if (std::fgets(fileName.data(), kFileNameLimit, stdin) == nullptr) {
        fileName[0] = '\0';
    }
    std::fputc('\n', stdout);
    std::replace(fileName.begin(), fileName.end(), '\n', '\0');

    int status = 0;
    try {
        unpack(fileName.data(), stdout);
    } catch (const ArchiveError& error) {
        std::fputs(error.what(), stdout);
        status = 1;
    } catch (const std::bad_alloc&) {
        // An undamaged table too large for this machine's memory.
        std::fputs(kOutOfMemory, stdout);
        status = 1;
    }
    // A listing that could not be written is not a success.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        status = 1;
    }
    return status;
}
#endif
