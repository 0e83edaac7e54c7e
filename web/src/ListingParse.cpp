#include "ListingParse.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "BigFunctions.h"

namespace web {

namespace {

constexpr std::string_view kTrace = "\nRETURNING FROM FUNCTION\n";
constexpr std::string_view kBankStart = "\nBank Information:\n\nBank Name: ";
constexpr std::string_view kIdLabel = "\nBank ID: ";
constexpr std::string_view kEntriesLabel = "\tNumEntries: ";
constexpr std::string_view kIndexLabel = "\nIndex Offset: ";
constexpr std::string_view kBlockLabel = "\nBlock Size: ";
constexpr std::string_view kLineEnd = "\n";
// Length of a signed 32-bit value in decimal: a sign and ten digits.
constexpr std::size_t kMaxNumberChars = 11;
constexpr std::int64_t kDecimalBase = 10;

// Eight bytes of text as one word, for comparing a word at a time.
std::uint64_t wordAt(const char* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Whether text holds expected at `at`. The library's byte-by-byte compare is
// most of a split's time, so the labels are compared a word at a time.
bool startsWith(std::string_view text, std::size_t at, std::string_view expected) {
    if (at > text.size() || text.size() - at < expected.size()) {
        return false;
    }
    const char* bytes = text.data() + at;
    std::size_t done = 0;
    for (; expected.size() - done >= sizeof(std::uint64_t); done += sizeof(std::uint64_t)) {
        if (wordAt(bytes + done) != wordAt(expected.data() + done)) {
            return false;
        }
    }
    for (; done < expected.size(); ++done) {
        if (bytes[done] != expected[done]) {
            return false;
        }
    }
    return true;
}

// Reads the text the report is made of, in order; any mismatch fails.
struct TextCursor {
    std::string_view text;
    std::size_t at = 0;

    bool literal(std::string_view expected) {
        if (!startsWith(text, at, expected)) {
            return false;
        }
        at += expected.size();
        return true;
    }

    // A value as printed: an optional minus, then digits, no leading zero.
    // Read by hand: the library's general reader was a third of a split.
    std::optional<std::int32_t> number() {
        const std::string_view rest = text.substr(at, kMaxNumberChars);
        const bool negative = rest.starts_with('-');
        const std::size_t first = negative ? 1 : 0;
        std::size_t used = first;
        // At most eleven digits: the magnitude fits in 64 bits.
        std::int64_t magnitude = 0;
        for (; used < rest.size() && rest[used] >= '0' && rest[used] <= '9'; ++used) {
            magnitude = magnitude * kDecimalBase + (rest[used] - '0');
        }
        const std::size_t digits = used - first;
        const std::int64_t value = negative ? -magnitude : magnitude;
        if (digits == 0 || (digits > 1 && rest[first] == '0') || (negative && magnitude == 0) ||
            value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max()) {
            return std::nullopt;
        }
        at += used;
        return static_cast<std::int32_t>(value);
    }
};

// A bank's fields at `at`, ending where the next bank or the report does.
std::optional<BankRow> fieldsAt(std::string_view text, std::size_t at, std::size_t& next) {
    TextCursor cursor{text, at};
    BankRow row;
    std::optional<std::int32_t> value;
    if (!cursor.literal(kIdLabel) || !(value = cursor.number())) {
        return std::nullopt;
    }
    row.id = *value;
    if (!cursor.literal(kEntriesLabel) || !(value = cursor.number())) {
        return std::nullopt;
    }
    row.numEntries = *value;
    if (!cursor.literal(kIndexLabel) || !(value = cursor.number())) {
        return std::nullopt;
    }
    row.indexStart = *value;
    if (!cursor.literal(kBlockLabel) || !(value = cursor.number())) {
        return std::nullopt;
    }
    row.blockSize = *value;
    if (!cursor.literal(kLineEnd)) {
        return std::nullopt;
    }
    if (cursor.at != text.size() && !startsWith(text, cursor.at, kBankStart)) {
        return std::nullopt;
    }
    next = cursor.at;
    return row;
}

// The bank whose block starts at `at`, where the block's opening lines stand;
// `at` moves to the block's end.
std::optional<BankRow> bankAt(std::string_view text, std::size_t& at) {
    const std::size_t name = at + kBankStart.size();
    // The fields begin with a line break: only there can the name end.
    const std::string_view candidates = text.substr(name, kMaxNameChars + 1);
    for (std::size_t size = candidates.find('\n'); size != std::string_view::npos;
         size = candidates.find('\n', size + 1)) {
        if (auto row = fieldsAt(text, name + size, at)) {
            row->nameOffset = static_cast<std::uint32_t>(name);
            row->nameSize = static_cast<std::uint32_t>(size);
            return row;
        }
    }
    return std::nullopt;
}

}  // namespace

bool parseListing(std::span<const char> report, std::vector<BankRow>& banks) {
    const std::string_view text(report.data(), report.size());
    banks.clear();
    // The smallest bank block: its opening lines, an empty name and one-digit fields.
    constexpr std::size_t kMinBlockChars = kBankStart.size() + 56;
    banks.reserve(text.size() / kMinBlockChars);
    // The header's two lines hold only fixed text, the signature and numbers.
    std::size_t at = text.find(kTrace);
    if (at == std::string_view::npos) {
        return false;
    }
    at += kTrace.size();
    // Each bank's fields are checked to be followed by the next bank's opening
    // lines or the end; only the first bank's opening needs a check of its own.
    if (at != text.size() && !startsWith(text, at, kBankStart)) {
        return false;
    }
    while (at != text.size()) {
        const auto row = bankAt(text, at);
        if (!row) {
            return false;
        }
        banks.push_back(*row);
    }
    return true;
}

}  // namespace web
