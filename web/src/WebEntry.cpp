// The page's entry into the library, beside its C API, which the page's
// worker calls directly: the browser's File as the library's source, read by
// the worker by position a slice at a time; a write function that hands text
// to the worker; the layout of the C API's records, so that the worker reads
// their fields where the module says they stand; and what the page's table
// asks of the banks beyond the C API: their order and filter.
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

#include "vantrel/vantrel.h"

// The worker's device: reads size bytes at position of the chosen file into
// data; returns the bytes read (0 at the end), or -1 when the browser could
// not read the file (the worker keeps its reason).
EM_JS(int, vantrel_page_read, (double position, void* data, int size),
      { return Module.readFile(position, data, size); });
// Hands the worker size bytes of text at data, for the piece of text user
// names; returns 0 to go on, anything else to stop.
EM_JS(int, vantrel_page_text, (void* user, const char* data, int size),
      { return Module.takeText(user, data, size); });

namespace {

// The most the worker reads or takes at once.
constexpr std::size_t kMostAtOnce = std::size_t{1} << 30U;

std::int64_t readFile(void* /*user*/, std::int64_t offset, void* buffer, std::size_t size) {
    return vantrel_page_read(static_cast<double>(offset), buffer,
                             static_cast<int>(std::min(size, kMostAtOnce)));
}

int takeText(void* user, const char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const std::size_t piece = std::min(size - done, kMostAtOnce);
        if (vantrel_page_text(user, data + done, static_cast<int>(piece)) != 0) {
            return 1;
        }
        done += piece;
    }
    return 0;
}

// Banks are taken from the library this many at a time.
constexpr std::size_t kChunk = 4096;

// Calls each(index, bank) for every bank of archive, in table order.
template <typename Each>
void forEachBank(const vantrel_archive* archive, Each&& each) {
    std::array<vantrel_bank, kChunk> chunk{};
    const std::size_t count = vantrel_archive_bank_count(archive);
    for (std::size_t first = 0; first < count; first += kChunk) {
        const std::size_t got = vantrel_archive_banks(archive, first, kChunk, chunk.data());
        for (std::size_t index = 0; index < got; ++index) {
            each(first + index, chunk[index]);
        }
    }
}

// A name's screen form in out (room for 4 bytes a byte of a name and the
// terminator), with A to Z lower-cased, for the filter.
using ScreenName = std::array<char, 4 * 50 + 1>;
std::string_view foldedName(const vantrel_bank& bank, ScreenName& out) {
    const std::size_t size =
        vantrel_screen_name(bank.name, bank.name_size, VANTREL_NAMES_SCREEN_UTF8, out.data());
    std::transform(out.data(), out.data() + size, out.data(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return {out.data(), size};
}

// A field the banks can be ordered by, named as the page's table heads name
// them: "order", "name", "id", "numEntries", "indexStart", "blockSize".
enum class Key : std::uint8_t { kOrder, kName, kId, kEntries, kIndexStart, kBlockSize };

Key keyNamed(std::string_view name) {
    constexpr std::array<std::pair<std::string_view, Key>, 5> kNamed{
        {{"name", Key::kName},
         {"id", Key::kId},
         {"numEntries", Key::kEntries},
         {"indexStart", Key::kIndexStart},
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
        case Key::kBlockSize:
            return bank.block_size;
        default:
            return 0;
    }
}

// Names in the order the table sorts them by.
int compareNames(const char* a, const char* b) {
    // A to Z folded to a to z, as the filter folds them; names that fold
    // alike in the order of their bytes. Bytes compare as unsigned char.
    const auto folded = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : static_cast<int>(byte);
    };
    for (std::size_t at = 0;; ++at) {
        const int left = folded(a[at]);
        const int right = folded(b[at]);
        if (left != right) {
            return left < right ? -1 : 1;
        }
        if (left == 0) {
            return std::strcmp(a, b);
        }
    }
}

// The banks as the table shows them: their places in table order.
struct Order {
    std::vector<std::uint32_t> banks;
};

}  // namespace

extern "C" {

// Opens the worker's file, of fileSize bytes, as vantrel_open_reader does.
EMSCRIPTEN_KEEPALIVE vantrel_status vantrelPageOpen(double fileSize, vantrel_archive** archive) {
    return vantrel_open_reader(readFile, static_cast<std::int64_t>(fileSize), nullptr, archive);
}

// The write function for the C API's write calls: it hands each piece of
// text to the worker, with the user value given to the call.
EMSCRIPTEN_KEEPALIVE vantrel_write_fn vantrelPageWriter() {
    return takeText;
}

// Where the fields of the C API's records stand, and the name forms the page
// writes: writes, in this order, the sizes of vantrel_header and
// vantrel_bank, then the offsets of the header's signature, version,
// bank_address and unknown, then those of the bank's name, name_size, id,
// entries, index_offset, index_size and block_size, then
// VANTREL_NAMES_STORED and VANTREL_NAMES_SCREEN_UTF8. Returns how many
// numbers it wrote, at most 16.
EMSCRIPTEN_KEEPALIVE int vantrelPageLayout(std::int32_t* out) {
    const std::array<std::size_t, 15> layout{sizeof(vantrel_header),
                                             sizeof(vantrel_bank),
                                             offsetof(vantrel_header, signature),
                                             offsetof(vantrel_header, version),
                                             offsetof(vantrel_header, bank_address),
                                             offsetof(vantrel_header, unknown),
                                             offsetof(vantrel_bank, name),
                                             offsetof(vantrel_bank, name_size),
                                             offsetof(vantrel_bank, id),
                                             offsetof(vantrel_bank, entries),
                                             offsetof(vantrel_bank, index_offset),
                                             offsetof(vantrel_bank, index_size),
                                             offsetof(vantrel_bank, block_size),
                                             VANTREL_NAMES_STORED,
                                             VANTREL_NAMES_SCREEN_UTF8};
    std::transform(layout.begin(), layout.end(), out,
                   [](std::size_t value) { return static_cast<std::int32_t>(value); });
    return static_cast<int>(layout.size());
}

// Orders the banks whose shown name holds needle (needleSize bytes, A to Z
// matching either case; every bank when empty) by the field key names,
// descending or not; ties keep table order.
// Returns the order, or null when it could not be held in memory.
EMSCRIPTEN_KEEPALIVE Order* vantrelPageOrder(const vantrel_archive* archive, const char* key,
                                             std::int32_t descending, const char* needle,
                                             std::size_t needleSize) {
    try {
        const Key by = keyNamed(key);
        const bool down = descending != 0;
        std::string wanted(needle, needleSize);
        std::transform(wanted.begin(), wanted.end(), wanted.begin(), [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        });
        auto order = std::make_unique<Order>();
        order->banks.reserve(wanted.empty() ? vantrel_archive_bank_count(archive) : 0);
        ScreenName scratch{};
        forEachBank(archive, [&](std::size_t index, const vantrel_bank& bank) {
            if (wanted.empty() ||
                foldedName(bank, scratch).find(wanted) != std::string_view::npos) {
                order->banks.push_back(static_cast<std::uint32_t>(index));
            }
        });
        std::vector<std::uint32_t>& banks = order->banks;
        if (by == Key::kName) {
            std::vector<const char*> names(vantrel_archive_bank_count(archive));
            forEachBank(archive, [&](std::size_t index, const vantrel_bank& bank) {
                names[index] = bank.name;
            });
            std::stable_sort(banks.begin(), banks.end(), [&](std::uint32_t a, std::uint32_t b) {
                const int compared = compareNames(names[a], names[b]);
                return down ? compared > 0 : compared < 0;
            });
        } else if (by != Key::kOrder) {
            std::vector<std::int32_t> values(vantrel_archive_bank_count(archive));
            forEachBank(archive, [&](std::size_t index, const vantrel_bank& bank) {
                values[index] = field(bank, by);
            });
            std::stable_sort(banks.begin(), banks.end(), [&](std::uint32_t a, std::uint32_t b) {
                return down ? values[a] > values[b] : values[a] < values[b];
            });
        } else if (down) {
            std::reverse(banks.begin(), banks.end());
        }
        return order.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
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
}
