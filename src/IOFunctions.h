// Reading the archive stream: opening and checking an archive, and the small
// buffered reader every other routine consumes bytes through.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>

#include "ArchiveFormat.h"
#include "Errors.h"

// The scratch block that the header and each bank's fields pass through.
inline constexpr std::size_t kScratchSize = 50000;

// A heap block whose bytes are left unset: each block of the program is
// written before it is read, so the zero fill a std::vector does is skipped.
template <typename T>
using Block = std::unique_ptr<T[]>;  // NOLINT(modernize-avoid-c-arrays): sized at run time

template <typename T>
Block<T> newBlock(std::size_t size) {
#if defined(__cpp_lib_smart_ptr_for_overwrite)
    return std::make_unique_for_overwrite<T[]>(size);  // NOLINT(modernize-avoid-c-arrays)
#else
    // A standard library without it (libc++ 14) zero-fills: slower, same result.
    return std::make_unique<T[]>(size);  // NOLINT(modernize-avoid-c-arrays)
#endif
}

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// An archive opened for reading. Bytes are read ahead into `window`, so that
// small reads and the byte skipped after each bank name cost no system call.
struct ArchiveStream {
    FilePtr file;
    Block<std::uint8_t> window;
    std::size_t next = 0;          // first unread byte of window
    std::size_t filled = 0;        // bytes of window that hold file data
    std::int64_t windowStart = 0;  // file offset of window[0]
    std::int64_t fileSize = -1;    // -1 when the file cannot tell its size
};

// Takes over file, an archive opened for reading (null when its name could
// not be opened), reads the 16 header bytes into the start of buf and checks
// length, then signature. Returns the stream positioned at offset 16.
// Throws ArchiveError with kWrongFileName, kIoError or kWrongFileType.
ArchiveStream openBig(FilePtr file, std::span<std::uint8_t> buf);

// Reads one NUL-terminated string into str, keeping at most maxChars of its
// characters (str must have room for maxChars + 1), then steps over the byte
// that follows the terminator. Returns the number of characters kept, or
// nullopt when the file ends before the string and its trailing byte are all
// read; str then holds what was read, terminated. A device error throws.
std::optional<std::size_t> fReadS(ArchiveStream& input, std::span<char> str, std::size_t maxChars);

// Fills dst from the stream. Returns false when the file ends first; a device
// error throws kIoError.
bool readBytes(ArchiveStream& input, std::span<std::uint8_t> dst);

// The bytes read ahead and not yet consumed, so that a caller can decode them
// where they stand; skipBytes consumes count of them.
std::span<const std::uint8_t> peekBytes(const ArchiveStream& input);
void skipBytes(ArchiveStream& input, std::size_t count);

// Positions the stream at offset bytes from the start of the file. Returns
// false when the stream cannot be positioned there.
bool seekTo(ArchiveStream& input, std::int64_t offset);

// Bytes between the current position and the end of the file, when the file
// can tell its size.
std::optional<std::int64_t> bytesRemaining(const ArchiveStream& input);
