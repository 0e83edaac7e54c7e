// The page's own entry into the library, beside the C API and the entry for
// JavaScript (wasm/JsEntry.cpp), which the page's worker calls directly: what the
// page's table asks of the banks beyond the C API, their order and filter.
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

namespace {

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
