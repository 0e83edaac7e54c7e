// The page's own entry into the library, beside the C API and the entry for
// JavaScript (wasm/JsEntry.cpp), which the page's worker calls directly: what the
// page's table asks of the banks beyond the C API, their order and filter, and
// the widest value of each field.
//
// An order is made a step at a time, so that the worker can look at the
// page's questions between steps, and give up an order that a new one
// replaces: first the banks whose name holds the filter, then the keys they
// are ordered by; then, for a name, runs of banks sorted and merges of runs
// until one run is left, and for a number, a radix sort of two passes of 16
// bits (stable, so that ties keep table order).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <emscripten/emscripten.h>

#include "CaseFold.h"
#include "vantrel/vantrel.h"

namespace {

// Banks are taken from the library this many at a time.
constexpr std::size_t kChunk = 4096;
// Banks sorted in one piece before the runs are merged.
constexpr std::size_t kRun = 4096;

// The code point c folds to, by simple case folding.
std::uint32_t foldedCodePoint(std::uint32_t c) {
    if (c < 0x80) {
        return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    }
    const auto& table = vantrel_page::kCaseFold;
    const auto* found =
        std::lower_bound(table.begin(), table.end(), c,
                         [](const auto& pair, std::uint32_t code) { return pair[0] < code; });
    return found != table.end() && (*found)[0] == c ? (*found)[1] : c;
}

// Where a byte that begins no character stands among the code points: after
// all of them, in the order of its value.
constexpr std::uint32_t kLoneByte = 0x110000;

// The next character of bytes at at (before end), folded, and steps past it;
// a byte that begins no valid UTF-8 character is kLoneByte plus its value.
std::uint32_t nextFolded(const unsigned char*& at, const unsigned char* end) {
    const unsigned char lead = *at;
    if (lead < 0x80) {
        ++at;
        return foldedCodePoint(lead);
    }
    std::size_t length = 0;
    std::uint32_t code = 0;
    std::uint32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        least = 0x10000;
    }
    if (length == 0 || static_cast<std::size_t>(end - at) < length) {
        ++at;
        return kLoneByte + lead;
    }
    for (std::size_t place = 1; place < length; ++place) {
        const unsigned char next = at[place];
        if ((next & 0xC0u) != 0x80u) {
            ++at;
            return kLoneByte + lead;
        }
        code = (code << 6) | (next & 0x3Fu);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++at;
        return kLoneByte + lead;
    }
    at += length;
    return foldedCodePoint(code);
}

// Appends code point c (below kLoneByte) to out as UTF-8.
void appendUtf8(std::uint32_t c, std::string& out) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0u | (c >> 6)));
        out.push_back(static_cast<char>(0x80u | (c & 0x3Fu)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0u | (c >> 12)));
        out.push_back(static_cast<char>(0x80u | ((c >> 6) & 0x3Fu)));
        out.push_back(static_cast<char>(0x80u | (c & 0x3Fu)));
    } else {
        out.push_back(static_cast<char>(0xF0u | (c >> 18)));
        out.push_back(static_cast<char>(0x80u | ((c >> 12) & 0x3Fu)));
        out.push_back(static_cast<char>(0x80u | ((c >> 6) & 0x3Fu)));
        out.push_back(static_cast<char>(0x80u | (c & 0x3Fu)));
    }
}

// size bytes of UTF-8 at text, case-folded, in out. A byte that begins no
// character is kept as it is.
void foldText(const char* text, std::size_t size, std::string& out) {
    out.clear();
    const auto* at = reinterpret_cast<const unsigned char*>(text);
    const auto* end = at + size;
    while (at < end) {
        const std::uint32_t c = nextFolded(at, end);
        if (c >= kLoneByte) {
            out.push_back(static_cast<char>(c - kLoneByte));
        } else {
            appendUtf8(c, out);
        }
    }
}

// Names in the order the table sorts them by: character by character, each
// folded as the filter folds it, then names that fold alike in the order of
// their bytes.
int compareNames(const char* a, const char* b) {
    const auto* left = reinterpret_cast<const unsigned char*>(a);
    const auto* right = reinterpret_cast<const unsigned char*>(b);
    const auto* leftEnd = left + std::strlen(a);
    const auto* rightEnd = right + std::strlen(b);
    while (left < leftEnd && right < rightEnd) {
        const std::uint32_t l = nextFolded(left, leftEnd);
        const std::uint32_t r = nextFolded(right, rightEnd);
        if (l != r) {
            return l < r ? -1 : 1;
        }
    }
    if (left < leftEnd || right < rightEnd) {
        return left < leftEnd ? 1 : -1;
    }
    return std::strcmp(a, b);
}

// Whether the screen form of the name at name (size bytes), case folded,
// holds wanted.
bool nameHolds(const char* name, std::size_t size, const std::string& wanted,
               std::array<char, 4 * 50 + 1>& screen, std::string& folded) {
    const std::size_t shown =
        vantrel_screen_name(name, size, VANTREL_NAMES_SCREEN_UTF8, screen.data());
    foldText(screen.data(), shown, folded);
    return folded.find(wanted) != std::string::npos;
}

// A field the banks can be ordered by, named as the page's table heads name
// them: "order", "name", "id", "numEntries", "indexStart", "indexSize",
// "blockSize".
enum class Key : std::uint8_t { kOrder, kName, kId, kEntries, kIndexStart, kIndexSize, kBlockSize };

Key keyNamed(std::string_view name) {
    constexpr std::array<std::pair<std::string_view, Key>, 6> kNamed{
        {{"name", Key::kName},
         {"id", Key::kId},
         {"numEntries", Key::kEntries},
         {"indexStart", Key::kIndexStart},
         {"indexSize", Key::kIndexSize},
         {"blockSize", Key::kBlockSize}}};
    for (const auto& [named, key] : kNamed) {
        if (named == name) {
            return key;
        }
    }
    return Key::kOrder;
}

std::int32_t field(const vantrel_bank& bank, Key key) {
    switch (key) {
        case Key::kId:
            return bank.id;
        case Key::kEntries:
            return bank.entries;
        case Key::kIndexStart:
            return bank.index_offset;
        case Key::kIndexSize:
            return bank.index_size;
        case Key::kBlockSize:
            return bank.block_size;
        default:
            return 0;
    }
}

// What an order is doing: its steps, in this sequence.
enum class Phase : std::uint8_t { kFilter, kKeys, kRuns, kMerge, kRadix, kDone };

// A radix sort's digits: 16 bits each.
constexpr std::size_t kDigits = std::size_t{1} << 16;

// The banks as the table shows them (their places in table order), and how
// far their making has got.
struct Order {
    const vantrel_archive* archive = nullptr;
    Key key = Key::kOrder;
    bool descending = false;
    std::string wanted;  // the filter, folded
    Phase phase = Phase::kFilter;
    std::size_t count = 0;  // the archive's banks
    std::size_t next = 0;   // the next bank, key or run of the phase
    std::vector<std::uint32_t> banks;
    std::vector<std::uint32_t> spare;  // where a merge pass writes
    std::vector<std::int32_t> values;  // each bank's field, by place in table order
    std::vector<const char*> names;    // each bank's name, by place in table order
    // The merge under way: runs of width banks, the pair at lo, its cursors.
    std::size_t width = kRun;
    std::size_t lo = 0;
    std::size_t left = 0;
    std::size_t right = 0;
    std::size_t out = 0;
    // The radix sort under way: its pass (0 or 1), whether it is counting the
    // digits or placing the banks, and where each digit's banks go.
    std::size_t pass = 0;
    bool placing = false;
    std::vector<std::uint32_t> counts;
    std::size_t done = 0;  // work done, in banks moved, out of total
    std::size_t total = 0;
    std::array<vantrel_bank, kChunk> chunk{};
    std::string folded;
};

// Whether bank a comes before bank b in an order by name (stable: ties are
// left to table order by the caller).
bool before(const Order& order, std::uint32_t a, std::uint32_t b) {
    const int compared = compareNames(order.names[a], order.names[b]);
    return order.descending ? compared > 0 : compared < 0;
}

std::size_t passes(std::size_t count) {
    std::size_t passes = 0;
    for (std::size_t width = kRun; width < count; width *= 2) {
        ++passes;
    }
    return passes;
}

// The banks from order.next (up to budget of them) tested against the filter.
void filterStep(Order& order, std::size_t budget) {
    std::array<char, 4 * 50 + 1> screen{};
    const std::size_t end = std::min(order.count, order.next + std::max(budget, kChunk));
    while (order.next < end) {
        const std::size_t got =
            vantrel_archive_banks(order.archive, order.next, kChunk, order.chunk.data());
        for (std::size_t at = 0; at < got; ++at) {
            const vantrel_bank& bank = order.chunk[at];
            if (nameHolds(bank.name, bank.name_size, order.wanted, screen, order.folded)) {
                order.banks.push_back(static_cast<std::uint32_t>(order.next + at));
            }
        }
        order.next += got;
        order.done += got;
        if (got == 0) {
            break;
        }
    }
}

// The keys of the banks from order.next (up to budget of them).
void keysStep(Order& order, std::size_t budget) {
    const std::size_t end = std::min(order.count, order.next + std::max(budget, kChunk));
    while (order.next < end) {
        const std::size_t got =
            vantrel_archive_banks(order.archive, order.next, kChunk, order.chunk.data());
        for (std::size_t at = 0; at < got; ++at) {
            if (order.key == Key::kName) {
                order.names[order.next + at] = order.chunk[at].name;
            } else {
                order.values[order.next + at] = field(order.chunk[at], order.key);
            }
        }
        order.next += got;
        order.done += got;
        if (got == 0) {
            break;
        }
    }
}

// Sorts runs of kRun banks from order.next, until budget banks are sorted.
void runsStep(Order& order, std::size_t budget) {
    const std::size_t size = order.banks.size();
    std::size_t sorted = 0;
    while (order.next < size && sorted < budget) {
        const auto first = order.banks.begin() + static_cast<std::ptrdiff_t>(order.next);
        const std::size_t length = std::min(kRun, size - order.next);
        std::stable_sort(first, first + static_cast<std::ptrdiff_t>(length),
                         [&](std::uint32_t a, std::uint32_t b) { return before(order, a, b); });
        order.next += length;
        order.done += length;
        sorted += length;
    }
}

// Merges pairs of runs into spare, budget banks at most; a pass done, the
// runs are twice as wide.
void mergeStep(Order& order, std::size_t budget) {
    const std::size_t size = order.banks.size();
    const std::vector<std::uint32_t>& from = order.banks;
    std::vector<std::uint32_t>& to = order.spare;
    std::size_t moved = 0;
    while (moved < budget && order.width < size) {
        const std::size_t mid = std::min(order.lo + order.width, size);
        const std::size_t hi = std::min(order.lo + 2 * order.width, size);
        while (moved < budget && order.out < hi) {
            if (order.right >= hi ||
                (order.left < mid && !before(order, from[order.right], from[order.left]))) {
                to[order.out++] = from[order.left++];
            } else {
                to[order.out++] = from[order.right++];
            }
            ++moved;
        }
        if (order.out == hi) {
            order.lo = hi;
            if (order.lo >= size) {
                std::swap(order.banks, order.spare);
                order.width *= 2;
                order.lo = 0;
            }
            order.left = order.lo;
            order.right = std::min(order.lo + order.width, size);
            order.out = order.lo;
        }
    }
    order.done += moved;
}

// The radix key of a field's value: its order as unsigned, reversed for a
// descending order.
std::uint32_t radixKey(const Order& order, std::int32_t value) {
    const std::uint32_t key = static_cast<std::uint32_t>(value) ^ 0x80000000u;
    return order.descending ? ~key : key;
}

// Counts, then places, budget banks at most, of the radix sort's passes.
void radixStep(Order& order, std::size_t budget) {
    const std::size_t size = order.banks.size();
    const unsigned shift = order.pass == 0 ? 0 : 16;
    const auto digit = [&](std::uint32_t bank) {
        return (radixKey(order, order.values[bank]) >> shift) & (kDigits - 1);
    };
    const std::size_t end = std::min(size, order.next + budget);
    if (!order.placing) {
        for (std::size_t at = order.next; at < end; ++at) {
            ++order.counts[digit(order.banks[at])];
        }
    } else {
        for (std::size_t at = order.next; at < end; ++at) {
            const std::uint32_t bank = order.banks[at];
            order.spare[order.counts[digit(bank)]++] = bank;
        }
    }
    order.done += end - order.next;
    order.next = end;
    if (order.next < size) {
        return;
    }
    order.next = 0;
    if (!order.placing) {
        // Where each digit's banks begin.
        std::uint32_t start = 0;
        for (std::uint32_t& count : order.counts) {
            const std::uint32_t many = count;
            count = start;
            start += many;
        }
        order.placing = true;
        return;
    }
    std::swap(order.banks, order.spare);
    std::fill(order.counts.begin(), order.counts.end(), 0);
    order.placing = false;
    ++order.pass;
}

// Readies the order for its sort once the banks are chosen: the room its
// keys and merges need, and the work they will take.
void startSort(Order& order) {
    const std::size_t size = order.banks.size();
    if (order.key == Key::kOrder || size < 2) {
        if (order.descending) {
            std::reverse(order.banks.begin(), order.banks.end());
        }
        order.phase = Phase::kDone;
        return;
    }
    if (order.key == Key::kName) {
        order.names.resize(order.count);
        order.total = order.done + order.count + size + size * passes(size);
    } else {
        order.values.resize(order.count);
        order.counts.assign(kDigits, 0);
        order.total = order.done + order.count + 4 * size;
    }
    if (size > kRun || order.key != Key::kName) {
        order.spare.resize(size);
    }
    order.phase = Phase::kKeys;
    order.next = 0;
    order.width = kRun;
    order.lo = 0;
    order.left = 0;
    order.right = std::min(kRun, size);
    order.out = 0;
}

}  // namespace

extern "C" {

// Starts an order of the banks whose shown name holds needle (needleSize
// bytes of UTF-8, case folded as names are; every bank when empty), by the
// field key names, descending or not; ties keep table order. It is made by
// vantrelPageOrderStep. Returns null when it could not be held in memory.
EMSCRIPTEN_KEEPALIVE Order* vantrelPageOrderStart(const vantrel_archive* archive, const char* key,
                                                  std::int32_t descending, const char* needle,
                                                  std::size_t needleSize) {
    try {
        auto order = std::make_unique<Order>();
        order->archive = archive;
        order->key = keyNamed(key);
        order->descending = descending != 0;
        order->count = vantrel_archive_bank_count(archive);
        foldText(needle, needleSize, order->wanted);
        order->total = order->count;
        if (order->wanted.empty()) {
            order->banks.resize(order->count);
            for (std::size_t at = 0; at < order->count; ++at) {
                order->banks[at] = static_cast<std::uint32_t>(at);
            }
            startSort(*order);
        }
        return order.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Makes more of order, about budget banks' worth. Returns 1 once it is made,
// 0 while there is more to do, -1 when memory ran out (the order is then of
// no use but to be released).
EMSCRIPTEN_KEEPALIVE std::int32_t vantrelPageOrderStep(Order* order, std::size_t budget) {
    try {
        switch (order->phase) {
            case Phase::kFilter:
                filterStep(*order, budget);
                if (order->next >= order->count) {
                    startSort(*order);
                }
                break;
            case Phase::kKeys:
                keysStep(*order, budget);
                if (order->next >= order->count) {
                    order->phase = order->key == Key::kName ? Phase::kRuns : Phase::kRadix;
                    order->next = 0;
                }
                break;
            case Phase::kRadix:
                radixStep(*order, budget);
                if (order->pass == 2) {
                    order->phase = Phase::kDone;
                }
                break;
            case Phase::kRuns:
                runsStep(*order, budget);
                if (order->next >= order->banks.size()) {
                    order->phase = Phase::kMerge;
                }
                break;
            case Phase::kMerge:
                mergeStep(*order, budget);
                break;
            case Phase::kDone:
                break;
        }
        if (order->phase == Phase::kMerge && order->width >= order->banks.size()) {
            order->phase = Phase::kDone;
        }
        if (order->phase == Phase::kDone) {
            std::vector<std::uint32_t>().swap(order->spare);
            std::vector<std::int32_t>().swap(order->values);
            std::vector<const char*>().swap(order->names);
            std::vector<std::uint32_t>().swap(order->counts);
            return 1;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

// The whole order at once, as vantrelPageOrderStart asks for it; null when it
// could not be held in memory.
EMSCRIPTEN_KEEPALIVE Order* vantrelPageOrder(const vantrel_archive* archive, const char* key,
                                             std::int32_t descending, const char* needle,
                                             std::size_t needleSize) {
    std::unique_ptr<Order> order(
        vantrelPageOrderStart(archive, key, descending, needle, needleSize));
    std::int32_t step = 0;
    while (order && step == 0) {
        step = vantrelPageOrderStep(order.get(), std::size_t{1} << 20);
    }
    return step == 1 ? order.release() : nullptr;
}

// How far the making of order has got, in thousandths.
EMSCRIPTEN_KEEPALIVE std::int32_t vantrelPageOrderProgress(const Order* order) {
    if (order->phase == Phase::kDone || order->total == 0) {
        return 1000;
    }
    return static_cast<std::int32_t>(std::min<std::size_t>(order->done, order->total) * 1000 /
                                     order->total);
}

EMSCRIPTEN_KEEPALIVE std::size_t vantrelPageOrderCount(const Order* order) {
    return order->banks.size();
}
EMSCRIPTEN_KEEPALIVE const std::uint32_t* vantrelPageOrderData(const Order* order) {
    return order->banks.data();
}
EMSCRIPTEN_KEEPALIVE void vantrelPageOrderRelease(Order* order) {
    const std::unique_ptr<Order> released(order);
}

// The least and the greatest value of each field (ID, entries, index
// offset, index size, block size) in out, ten values: the table's columns
// are made as wide as their widest value.
EMSCRIPTEN_KEEPALIVE void vantrelPageRanges(const vantrel_archive* archive, std::int32_t* out) {
    // Of no bank, every range is 0 to 0.
    std::array<std::int32_t, 5> least{};
    std::array<std::int32_t, 5> most{};
    std::array<vantrel_bank, kChunk> chunk{};
    const std::size_t count = vantrel_archive_bank_count(archive);
    for (std::size_t first = 0; first < count; first += kChunk) {
        const std::size_t got = vantrel_archive_banks(archive, first, kChunk, chunk.data());
        if (first == 0 && got > 0) {
            least = {chunk[0].id, chunk[0].entries, chunk[0].index_offset, chunk[0].index_size,
                     chunk[0].block_size};
            most = least;
        }
        for (std::size_t at = 0; at < got; ++at) {
            const vantrel_bank& bank = chunk[at];
            least = {std::min(least[0], bank.id), std::min(least[1], bank.entries),
                     std::min(least[2], bank.index_offset), std::min(least[3], bank.index_size),
                     std::min(least[4], bank.block_size)};
            most = {std::max(most[0], bank.id), std::max(most[1], bank.entries),
                    std::max(most[2], bank.index_offset), std::max(most[3], bank.index_size),
                    std::max(most[4], bank.block_size)};
        }
    }
    for (std::size_t place = 0; place < least.size(); ++place) {
        out[2 * place] = least[place];
        out[2 * place + 1] = most[place];
    }
}
}

namespace {

// The names of an archive's banks, each as stored and ended by a zero byte,
// in table order: what the search across a folder's archives looks in once
// the archive itself is closed.
struct NameList {
    std::vector<char> bytes;
    std::size_t count = 0;
};

}  // namespace

extern "C" {

// The names of archive's banks (its table read), or null when memory ran out.
EMSCRIPTEN_KEEPALIVE NameList* vantrelPageNameList(const vantrel_archive* archive) {
    try {
        auto list = std::make_unique<NameList>();
        std::array<vantrel_bank, kChunk> chunk{};
        const std::size_t count = vantrel_archive_bank_count(archive);
        std::size_t size = 0;
        for (std::size_t first = 0; first < count; first += kChunk) {
            const std::size_t got = vantrel_archive_banks(archive, first, kChunk, chunk.data());
            for (std::size_t at = 0; at < got; ++at) {
                size += chunk[at].name_size + 1;
            }
        }
        list->bytes.reserve(size);
        for (std::size_t first = 0; first < count; first += kChunk) {
            const std::size_t got = vantrel_archive_banks(archive, first, kChunk, chunk.data());
            for (std::size_t at = 0; at < got; ++at) {
                list->bytes.insert(list->bytes.end(), chunk[at].name,
                                   chunk[at].name + chunk[at].name_size + 1);
            }
        }
        list->count = count;
        return list.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The bytes a name list holds.
EMSCRIPTEN_KEEPALIVE std::size_t vantrelPageNameListSize(const NameList* list) {
    return list->bytes.capacity() + sizeof(NameList);
}

// The names of list whose shown form holds needle (needleSize bytes of
// UTF-8, folded as the filter folds), from the one at place from on: their
// places in out and where each begins in the list's bytes in offsets, room
// of them at most. Returns the number written; *next is the place to go on
// from (the list's count once every name has been looked at).
EMSCRIPTEN_KEEPALIVE std::size_t vantrelPageNameListFind(const NameList* list, const char* needle,
                                                         std::size_t needleSize, std::size_t from,
                                                         std::uint32_t* out, const char** offsets,
                                                         std::size_t room, std::size_t* next) {
    try {
        std::string wanted;
        foldText(needle, needleSize, wanted);
        std::array<char, 4 * 50 + 1> screen{};
        std::string folded;
        std::size_t found = 0;
        const char* at = list->bytes.data();
        const char* end = at + list->bytes.size();
        std::size_t place = 0;
        while (at < end && place < from) {
            at += std::strlen(at) + 1;
            ++place;
        }
        for (; at < end && found < room; ++place) {
            const std::size_t size = std::strlen(at);
            if (nameHolds(at, size, wanted, screen, folded)) {
                out[found] = static_cast<std::uint32_t>(place);
                offsets[found] = at;
                ++found;
            }
            at += size + 1;
        }
        *next = place;
        return found;
    } catch (const std::bad_alloc&) {
        *next = list->count;
        return 0;
    }
}

EMSCRIPTEN_KEEPALIVE void vantrelPageNameListRelease(NameList* list) {
    const std::unique_ptr<NameList> released(list);
}
}
