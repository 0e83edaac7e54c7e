// Reading the archive stream: opening and checking an archive, and the small
// buffered reader every other routine consumes bytes through.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "ArchiveFormat.h"
#include "Errors.h"
#include "vantrel/vantrel.h"

namespace vantrel::core {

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

// Where an archive's bytes come from: read, given user, over a source of size
// bytes, or -1 for a stream, read forward only; or, for an archive held in
// memory, its size bytes themselves.
struct Source {
    vantrel_read_fn read = nullptr;
    void* user = nullptr;
    std::int64_t size = -1;
    const std::uint8_t* bytes = nullptr;
};

// An archive opened for reading. Bytes are read ahead into `window`, so that
// small reads and the byte skipped after each bank name cost no call to the
// source. An archive in memory is its own window.
struct ArchiveStream {
    Source source;
    Block<std::uint8_t> room;              // the window, unless the archive is in memory
    const std::uint8_t* window = nullptr;  // room, or the archive's bytes
    std::size_t next = 0;                  // first unread byte of window
    std::size_t filled = 0;                // bytes of window that hold the source's data
    std::int64_t windowStart = 0;          // offset of window[0] in the source
    // A stream's first 16 bytes, so that a table that starts inside the
    // header can be read although the stream cannot go back.
    std::array<std::uint8_t, kHeaderSize> header{};
};

// Opens source as an archive: reads the 16 header bytes into the start of buf
// and checks length, then signature. Returns the stream positioned at offset
// 16. Throws ArchiveError with VANTREL_ERROR_IO (too short, or a read error)
// or VANTREL_ERROR_NOT_BIGB.
ArchiveStream openBig(const Source& source, std::span<std::uint8_t> buf);

// Reads one NUL-terminated string into str, keeping at most maxChars of its
// characters (str must have room for maxChars + 1), then steps over the byte
// that follows the terminator. Returns the number of characters kept, or
// nullopt when the source ends before the string and its trailing byte are
// all read; str then holds what was read, terminated. A read error throws.
std::optional<std::size_t> fReadS(ArchiveStream& input, std::span<char> str, std::size_t maxChars);

// Fills dst from the stream. Returns false when the source ends first; a read
// error throws VANTREL_ERROR_IO.
bool readBytes(ArchiveStream& input, std::span<std::uint8_t> dst);

// The bytes read ahead and not yet consumed, so that a caller can decode them
// where they stand; skipBytes consumes count of them. Both stand here, to be
// inlined: the table's reader calls them for every entry.
inline std::span<const std::uint8_t> peekBytes(const ArchiveStream& input) {
    return {input.window + input.next, input.filled - input.next};
}
inline void skipBytes(ArchiveStream& input, std::size_t count) {
    input.next += count;
}

// The offset of the next byte to be read, from the start of the source.
inline std::int64_t streamPosition(const ArchiveStream& input) {
    return input.windowStart + static_cast<std::int64_t>(input.next);
}

// Positions the stream at offset bytes from the start of the source. Returns
// false when the stream cannot be positioned there.
bool seekTo(ArchiveStream& input, std::int64_t offset);

// Bytes between the current position and the end of the source, when the
// source tells its size.
std::optional<std::int64_t> bytesRemaining(const ArchiveStream& input);

}  // namespace vantrel::core
