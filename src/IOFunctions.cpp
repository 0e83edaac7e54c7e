#include "IOFunctions.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace vantrel::core {

namespace {

constexpr std::size_t kWindowSize = std::size_t{64} * 1024;

// Starts a new window where the last one ended. Returns false at the end of
// the source; a read error (with the errno the source left), or a read that
// claims more than it was asked for, throws.
bool refill(ArchiveStream& input) {
    if (input.source.bytes != nullptr) {
        return false;  // the whole archive is the window
    }
    input.windowStart += static_cast<std::int64_t>(input.filled);
    input.next = 0;
    input.filled = 0;
    auto wanted = kWindowSize;
    if (input.source.size >= 0) {
        // Nothing is asked for past the end of a source of known size.
        const auto left = input.source.size - input.windowStart;
        if (left <= 0) {
            return false;
        }
        wanted = static_cast<std::size_t>(std::min<std::int64_t>(left, kWindowSize));
    }
    const std::int64_t got =
        input.source.read(input.source.user, input.windowStart, input.room.get(), wanted);
    if (got < 0) {
        throw ArchiveError(VANTREL_ERROR_IO, errno);  // the reason the source left
    }
    if (got > static_cast<std::int64_t>(wanted)) {
        throw ArchiveError(VANTREL_ERROR_IO);
    }
    input.filled = static_cast<std::size_t>(got);
    return input.filled > 0;
}

// A stream cannot go back, but it holds its 16 header bytes: a table that
// starts inside them is read from there, then on through the window.
bool rewindIntoHeader(ArchiveStream& input, std::int64_t offset) {
    if (input.source.size >= 0 || input.source.bytes != nullptr ||
        input.windowStart > static_cast<std::int64_t>(kHeaderSize)) {
        return false;
    }
    const auto behind = static_cast<std::size_t>(input.windowStart - offset);
    const auto from = static_cast<std::size_t>(offset);
    std::uint8_t* const room = input.room.get();
    std::memmove(room + behind, room, input.filled);
    std::copy_n(input.header.begin() + static_cast<std::ptrdiff_t>(from), behind, room);
    input.windowStart = offset;
    input.filled += behind;
    input.next = 0;
    return true;
}

}  // namespace

ArchiveStream openBig(const Source& source, std::span<std::uint8_t> buf) {
    ArchiveStream input;
    input.source = source;
    if (source.bytes != nullptr) {
        input.window = source.bytes;
        input.filled = static_cast<std::size_t>(source.size);
    } else {
        // Room for a window, and for the header bytes put back before it.
        input.room = newBlock<std::uint8_t>(kWindowSize + kHeaderSize);
        input.window = input.room.get();
    }

    // Length first: a short archive is "IO Error" even when it begins with BIGB.
    const auto header = buf.first(kHeaderSize);
    if (!readBytes(input, header)) {
        throw ArchiveError(VANTREL_ERROR_IO);
    }
    if (!std::equal(kSignature.begin(), kSignature.end(), header.begin() + kSignatureOffset)) {
        throw ArchiveError(VANTREL_ERROR_NOT_BIGB);
    }
    std::copy(header.begin(), header.end(), input.header.begin());
    return input;
}

bool readBytes(ArchiveStream& input, std::span<std::uint8_t> dst) {
    while (!dst.empty()) {
        if (input.next == input.filled && !refill(input)) {
            return false;
        }
        const auto chunk = peekBytes(input).first(std::min(dst.size(), input.filled - input.next));
        std::copy(chunk.begin(), chunk.end(), dst.begin());
        input.next += chunk.size();
        dst = dst.subspan(chunk.size());
    }
    return true;
}

std::optional<std::size_t> fReadS(ArchiveStream& input, std::span<char> str, std::size_t maxChars) {
    std::size_t kept = 0;
    for (;;) {
        if (input.next == input.filled && !refill(input)) {
            str[kept] = '\0';
            return std::nullopt;
        }
        const auto bytes = peekBytes(input);
        const auto* zero =
            static_cast<const std::uint8_t*>(std::memchr(bytes.data(), 0, bytes.size()));
        const auto length =
            zero == nullptr ? bytes.size() : static_cast<std::size_t>(zero - bytes.data());
        // Characters past maxChars are consumed but not stored.
        const auto take = std::min(length, maxChars - kept);
        std::copy_n(bytes.begin(), take, str.begin() + static_cast<std::ptrdiff_t>(kept));
        kept += take;
        input.next += length;
        if (zero != nullptr) {
            str[kept] = '\0';
            std::array<std::uint8_t, kFieldsAfterName> terminatorAndSkipped{};
            if (!readBytes(input, terminatorAndSkipped)) {
                return std::nullopt;
            }
            return kept;
        }
    }
}

bool seekTo(ArchiveStream& input, std::int64_t offset) {
    if (offset < 0) {
        return false;
    }
    // Within the window (the bank table right after the header, say), the
    // source is not asked again.
    if (offset >= input.windowStart &&
        offset <= input.windowStart + static_cast<std::int64_t>(input.filled)) {
        input.next = static_cast<std::size_t>(offset - input.windowStart);
        return true;
    }
    if (input.source.bytes != nullptr) {
        return false;  // past the end of the archive in memory
    }
    if (input.source.size >= 0) {
        // Read by position: the next window starts there.
        input.windowStart = offset;
        input.next = 0;
        input.filled = 0;
        return true;
    }
    // A stream is read forward to the offset, one window at a time, keeping
    // nothing of what lies before it.
    if (offset < input.windowStart) {
        return rewindIntoHeader(input, offset);
    }
    while (offset > input.windowStart + static_cast<std::int64_t>(input.filled)) {
        if (!refill(input)) {
            return false;
        }
    }
    input.next = static_cast<std::size_t>(offset - input.windowStart);
    return true;
}

std::optional<std::int64_t> bytesRemaining(const ArchiveStream& input) {
    if (input.source.size < 0) {
        return std::nullopt;
    }
    return std::max<std::int64_t>(input.source.size - streamPosition(input), 0);
}

}  // namespace vantrel::core
