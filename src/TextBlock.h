// Report text gathered in one large block and handed to the caller's write
// function whenever the next piece might not fit, so that a long report
// costs few writes. The console's listing and the JSON both write through
// one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "IOFunctions.h"
#include "vantrel/vantrel.h"

namespace vantrel::core {

// Where report text goes: the caller's write function, given user.
struct Sink {
    vantrel_write_fn write = nullptr;
    void* user = nullptr;
};

// The size of a report's block.
inline constexpr std::size_t kTextBlockSize = std::size_t{64} * 1024;

struct TextBlock {
    Sink out;
    Block<char> text;
    std::size_t capacity = 0;  // characters text holds
    std::size_t size = 0;      // characters gathered so far
    bool failed = false;       // a write did not go through; nothing more is written
};

// A block of capacity characters that writes to out.
TextBlock openTextBlock(const Sink& out, std::size_t capacity = kTextBlockSize);

// Hands what the block holds to its write function, and empties it.
void flushText(TextBlock& block);

// Makes sure that room more characters fit, writing out what the block holds
// when they might not.
inline void makeRoom(TextBlock& block, std::size_t room) {
    if (block.capacity - block.size < room) {
        flushText(block);
    }
}

// The put functions need no checks: callers make room first.
inline void putText(TextBlock& block, std::string_view part) {
    std::memcpy(block.text.get() + block.size, part.data(), part.size());
    block.size += part.size();
}

// "00" to "99", so that numbers are written two digits at a time.
inline constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t value = 0; value < 100; ++value) {
        pairs[2 * value] = static_cast<char>('0' + value / 10);
        pairs[2 * value + 1] = static_cast<char>('0' + value % 10);
    }
    return pairs;
}();

// At most 11 characters, the same text as std::to_chars, at about a third of
// its cost, which counts with four to six numbers in every bank.
inline void putNumber(TextBlock& block, std::int32_t value) {
    char* out = block.text.get() + block.size;
    auto magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) {
        *out++ = '-';
        magnitude = 0U - magnitude;
    }
    std::size_t digits = 1;
    for (std::uint64_t bound = 10; digits < 10 && magnitude >= bound; bound *= 10) {
        ++digits;
    }
    char* const end = out + digits;
    char* next = end;
    while (magnitude >= 100) {
        const auto pair = static_cast<std::size_t>(magnitude % 100) * 2;
        magnitude /= 100;
        next -= 2;
        next[0] = kDigitPairs[pair];
        next[1] = kDigitPairs[pair + 1];
    }
    if (magnitude >= 10) {
        next[-2] = kDigitPairs[static_cast<std::size_t>(magnitude) * 2];
        next[-1] = kDigitPairs[static_cast<std::size_t>(magnitude) * 2 + 1];
    } else {
        next[-1] = static_cast<char>('0' + magnitude);
    }
    block.size = static_cast<std::size_t>(end - block.text.get());
}

}  // namespace vantrel::core
