#include "IOFunctions.h"

#include "Platform.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

constexpr std::size_t kWindowSize = std::size_t{64} * 1024;

// Starts a new window at the current file position, for a caller that needs
// at least `needed` more bytes (1 to the window's size). Returns false at end
// of file; a device error throws.
bool refill(ArchiveStream& input, std::size_t needed) {
    input.windowStart += static_cast<std::int64_t>(input.filled);
    input.next = 0;
    input.filled = 0;
    if (input.fileSize >= 0) {
        // A file: the whole window, read ahead.
        input.filled = std::fread(input.window.get(), 1, kWindowSize, input.file.get());
        if (input.filled == 0 && std::ferror(input.file.get()) != 0) {
            throw ArchiveError(kIoError);
        }
    } else {
        // A pipe: what has arrived, so that nothing waits on bytes the
        // listing does not need yet (its writer may hold it open).
        const auto got = readAvailable(input.file.get(), input.window.get(), kWindowSize,
                                       std::min(needed, kWindowSize));
        if (got.count == 0 && got.failed) {
            throw ArchiveError(kIoError);
        }
        input.filled = got.count;
    }
    return input.filled > 0;
}

}  // namespace

std::span<const std::uint8_t> peekBytes(const ArchiveStream& input) {
    return {input.window.get() + input.next, input.filled - input.next};
}

void skipBytes(ArchiveStream& input, std::size_t count) {
    input.next += count;
}

ArchiveStream openBig(FilePtr file, std::span<std::uint8_t> buf) {
    if (!file) {
        throw ArchiveError(kWrongFileName);
    }
    ArchiveStream input;
    input.file = std::move(file);
    // The stream keeps its own window; a second buffer in stdio would only copy.
    std::setvbuf(input.file.get(), nullptr, _IONBF, 0);
    input.fileSize = streamSize(input.file.get());
    // Files in procfs, sysfs and some FUSE file systems say 0 whatever they
    // hold, and no archive is 0 bytes long: such a file is read forward, as
    // a pipe is.
    if (input.fileSize == 0) {
        input.fileSize = -1;
    }
    input.window = newBlock<std::uint8_t>(kWindowSize);

    // Length first: a short file is "IO Error" even when it begins with BIGB.
    const auto header = buf.first(kHeaderSize);
    if (!readBytes(input, header)) {
        throw ArchiveError(kIoError);
    }
    if (!std::equal(kSignature.begin(), kSignature.end(), header.begin() + kSignatureOffset)) {
        throw ArchiveError(kWrongFileType);
    }
    return input;
}

bool readBytes(ArchiveStream& input, std::span<std::uint8_t> dst) {
    while (!dst.empty()) {
        if (input.next == input.filled && !refill(input, dst.size())) {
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
        if (input.next == input.filled && !refill(input, 1)) {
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
    // Within the window (the bank table right after the header, say), no
    // system call is needed.
    if (offset >= input.windowStart &&
        offset <= input.windowStart + static_cast<std::int64_t>(input.filled)) {
        input.next = static_cast<std::size_t>(offset - input.windowStart);
        return true;
    }
    if (input.fileSize >= 0 && seekStream(input.file.get(), offset)) {
        input.windowStart = offset;
        input.next = 0;
        input.filled = 0;
        return true;
    }
    // A stream that cannot be positioned (a pipe, say) is read forward to the
    // offset, one window at a time, keeping nothing of what lies before it.
    if (offset < input.windowStart) {
        return false;
    }
    while (offset > input.windowStart + static_cast<std::int64_t>(input.filled)) {
        const auto ahead = offset - input.windowStart - static_cast<std::int64_t>(input.filled);
        const auto needed = static_cast<std::size_t>(
            std::min<std::int64_t>(ahead, static_cast<std::int64_t>(kWindowSize)));
        if (!refill(input, needed)) {
            return false;
        }
    }
    input.next = static_cast<std::size_t>(offset - input.windowStart);
    return true;
}

std::optional<std::int64_t> bytesRemaining(const ArchiveStream& input) {
    if (input.fileSize < 0) {
        return std::nullopt;
    }
    const auto position = input.windowStart + static_cast<std::int64_t>(input.next);
    return std::max<std::int64_t>(input.fileSize - position, 0);
}
