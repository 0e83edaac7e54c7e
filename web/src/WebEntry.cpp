// The page's entry into the reader. The archive is the browser's File, read
// through a device of the page's worker by position, a slice at a time, so
// that the reader seeks to the table and reads only what it needs. A run
// keeps the reader's records: the page's table reads the header and the
// banks from them, and the console's report is printed from them only for
// the text view and the download.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include <emscripten/emscripten.h>

#include "BigFunctions.h"
#include "ScreenText.h"
#include "Vantrel.h"

// The worker reads the records where they stand, in this layout.
static_assert(sizeof(void*) == 4 && sizeof(BNKHEAD) == 28);
static_assert(offsetof(BNKHEAD, bnkName) == 0 && offsetof(BNKHEAD, id) == 8 &&
              offsetof(BNKHEAD, numEntries) == 12 && offsetof(BNKHEAD, indexStart) == 16 &&
              offsetof(BNKHEAD, blockSize) == 24);
static_assert(offsetof(HEADER, bigb) == 0 && offsetof(HEADER, version) == 4 &&
              offsetof(HEADER, bnkAddr) == 8 && offsetof(HEADER, unknown) == 12);

// The worker's device: reads size bytes at position of the chosen file into
// data; returns the bytes read (0 at the end), or -1 when the browser could
// not read the file (the worker keeps its reason).
EM_JS(int, vantrel_read_file, (double position, char* data, int size),
      { return Module.readFile(position, data, size); });
// Hands the worker size bytes of the report at data.
EM_JS(void, vantrel_report_part, (const char* data, int size), { Module.reportPart(data, size); });

namespace {

// The text view's part of the listing: all of it when it takes at most this.
constexpr std::size_t kTextLimit = std::size_t{1024} * 1024;
// A bank's block takes more than 64 bytes of the listing, so this many banks
// fill more than the text view holds.
constexpr std::size_t kTextBanks = kTextLimit / 64 + 1;
// The download's listing is printed this many banks at a time.
constexpr std::size_t kReportBanks = 65536;

// The chosen file as a stream: its size and where the reader stands in it.
struct Device {
    std::int64_t size = 0;
    std::int64_t position = 0;
};

ssize_t readDevice(void* cookie, char* data, std::size_t size) {
    auto& device = *static_cast<Device*>(cookie);
    const auto wanted = std::min<std::int64_t>(
        {static_cast<std::int64_t>(size), std::max<std::int64_t>(device.size - device.position, 0),
         std::int64_t{1} << 30});
    if (wanted == 0) {
        return 0;
    }
    const int got =
        vantrel_read_file(static_cast<double>(device.position), data, static_cast<int>(wanted));
    if (got < 0) {
        return -1;
    }
    device.position += got;
    return got;
}

int seekDevice(void* cookie, off_t* offset, int whence) {
    auto& device = *static_cast<Device*>(cookie);
    std::int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = device.position;
    } else if (whence == SEEK_END) {
        base = device.size;
    }
    const std::int64_t target = base + static_cast<std::int64_t>(*offset);
    if (target < 0) {
        return -1;
    }
    device.position = target;
    *offset = static_cast<off_t>(target);
    return 0;
}

// Keeps the first `limit` bytes written to it and counts the rest.
struct Text {
    std::string bytes;
    std::size_t limit = 0;
    std::size_t size = 0;
};

ssize_t writeText(void* cookie, const char* data, std::size_t size) {
    auto& text = *static_cast<Text*>(cookie);
    try {
        const std::size_t kept =
            std::min(size, text.limit - std::min(text.limit, text.bytes.size()));
        text.bytes.append(data, kept);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    text.size += size;
    return static_cast<ssize_t>(size);
}

ssize_t writeReportPart(void* /*cookie*/, const char* data, std::size_t size) {
    vantrel_report_part(data, static_cast<int>(size));
    return static_cast<ssize_t>(size);
}

// What the page shows of a run.
enum class Status : std::int32_t {
    kListed = 0,    // the console's listing, status 0
    kFailed = 1,    // the console's message, status 1
    kTooLarge = 2,  // the table is more than this browser can hold
};

struct Run {
    ARCHIVE archive;
    Status status = Status::kListed;
    const char* message = nullptr;     // the console's message, when it failed
    bool headerRead = false;           // the report begins with the header's lines
    Text text;                         // the text view's part of the report
    std::vector<std::uint32_t> order;  // the banks as the table shows them
    bool ordered = false;              // false: every bank, in table order
};

using Banks = std::vector<BNKHEAD>;

// The listing of banks first to last as the console prints it, less the
// trace line before them unless `first` is 0. getBank prints the trace line,
// then each bank's block; the trace line is what it prints for no bank.
bool printBanks(const Banks& table, std::size_t first, std::size_t last, std::FILE* out,
                NameForm form, std::size_t traceSize) {
    const Banks part(table.begin() + static_cast<std::ptrdiff_t>(first),
                     table.begin() + static_cast<std::ptrdiff_t>(last));
    if (first == 0) {
        return getBank(part, out, form);
    }
    Text piece{{}, SIZE_MAX, 0};
    const cookie_io_functions_t functions{nullptr, writeText, nullptr, nullptr};
    std::FILE* stream = fopencookie(&piece, "w", functions);
    if (stream == nullptr) {
        return false;
    }
    const bool written = getBank(part, stream, form);
    const bool closed = std::fclose(stream) == 0;
    return written && closed && piece.bytes.size() >= traceSize &&
           std::fwrite(piece.bytes.data() + traceSize, 1, piece.bytes.size() - traceSize, out) ==
               piece.bytes.size() - traceSize;
}

std::size_t traceSize() {
    Text trace{{}, SIZE_MAX, 0};
    const cookie_io_functions_t functions{nullptr, writeText, nullptr, nullptr};
    std::FILE* stream = fopencookie(&trace, "w", functions);
    if (stream == nullptr) {
        return 0;
    }
    getBank({}, stream, NameForm::kStored);
    std::fclose(stream);
    return trace.size;
}

// The console's report of the run, to out: the header's lines when the
// header was read, then the listing of `count` banks in nameForm, or the
// failure's message.
bool printReport(const Run& run, std::size_t count, NameForm form, std::FILE* out) {
    if (run.headerRead) {
        printHeader(run.archive.header, out);
    }
    if (run.status != Status::kListed) {
        return std::fputs(run.message, out) >= 0;
    }
    const std::size_t trace = traceSize();
    for (std::size_t first = 0; first < count || first == 0; first += kReportBanks) {
        if (!printBanks(run.archive.table, first, std::min(count, first + kReportBanks), out, form,
                        trace)) {
            return false;
        }
    }
    return true;
}

// A name's screen form in out, with A to Z lower-cased, for the filter.
using ScreenName = std::array<char, kScreenBytesPerByte * kMaxNameChars>;
std::string_view foldedName(const char* name, ScreenName& out) {
    char* const end = putScreenName(name, true, out.data());
    std::transform(out.data(), end, out.data(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return {out.data(), static_cast<std::size_t>(end - out.data())};
}

// The sort keys, as the page numbers them.
enum class Key : std::int32_t { kOrder, kName, kId, kEntries, kIndexStart, kBlockSize };

std::int32_t field(const BNKHEAD& bank, Key key) {
    switch (key) {
        case Key::kId:
            return bank.id;
        case Key::kEntries:
            return bank.numEntries;
        case Key::kIndexStart:
            return bank.indexStart;
        case Key::kBlockSize:
            return bank.blockSize;
        default:
            return 0;
    }
}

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

}  // namespace

extern "C" {

// Runs one inspection of the worker's file, of fileSize bytes. Returns the
// run, or null when not even the run could be had.
EMSCRIPTEN_KEEPALIVE Run* vantrelRun(double fileSize) {
    std::unique_ptr<Run> run;
    try {
        run = std::make_unique<Run>();
        run->text.limit = kTextLimit;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    Device device{static_cast<std::int64_t>(fileSize), 0};
    const cookie_io_functions_t functions{readDevice, nullptr, seekDevice, nullptr};
    try {
        const Outcome outcome =
            inspect(FilePtr(fopencookie(&device, "rb", functions)), run->archive, nullptr);
        run->status = outcome.status == 0 ? Status::kListed : Status::kFailed;
        run->message = outcome.message;
        if (outcome.message == kOutOfMemory) {
            run->status = Status::kTooLarge;
        }
    } catch (const std::length_error&) {
        // A count whose table could never be held in this memory at all.
        run->status = Status::kTooLarge;
        run->message = kOutOfMemory;
    }
    // The header's lines stand first in the report once the signature is read.
    run->headerRead = run->archive.header.bigb[0] == static_cast<char>(kSignature[0]);
    if (run->status == Status::kTooLarge) {
        run->archive.table = {};
        run->archive.names = {};
    }
    const cookie_io_functions_t textFunctions{nullptr, writeText, nullptr, nullptr};
    std::FILE* text = fopencookie(&run->text, "w", textFunctions);
    if (text != nullptr) {
        const std::size_t count = std::min(run->archive.table.size(), kTextBanks);
        if (!printReport(*run, count, NameForm::kScreenUtf8, text)) {
            run->text.size = 0;
        }
        std::fclose(text);
    }
    return run.release();
}

EMSCRIPTEN_KEEPALIVE void vantrelRelease(Run* run) {
    const std::unique_ptr<Run> owned(run);
}

// 0 listed, 1 the console's failure (vantrelMessage), 2 too large to hold.
EMSCRIPTEN_KEEPALIVE std::int32_t vantrelStatus(const Run* run) {
    return static_cast<std::int32_t>(run->status);
}
EMSCRIPTEN_KEEPALIVE const char* vantrelMessage(const Run* run) {
    return run->message;
}
// The header's record, or null when the header was not read.
EMSCRIPTEN_KEEPALIVE const HEADER* vantrelHeader(const Run* run) {
    return run->headerRead ? &run->archive.header : nullptr;
}
EMSCRIPTEN_KEEPALIVE const BNKHEAD* vantrelTable(const Run* run) {
    return run->archive.table.data();
}
EMSCRIPTEN_KEEPALIVE std::size_t vantrelBankCount(const Run* run) {
    return run->archive.table.size();
}

// The text view's part of the report, names in their screen form: all of it
// when vantrelTextComplete says so.
EMSCRIPTEN_KEEPALIVE const char* vantrelText(const Run* run) {
    return run->text.bytes.data();
}
EMSCRIPTEN_KEEPALIVE std::size_t vantrelTextSize(const Run* run) {
    return run->text.bytes.size();
}
EMSCRIPTEN_KEEPALIVE std::int32_t vantrelTextComplete(const Run* run) {
    const bool whole = run->text.size == run->text.bytes.size() &&
                       (run->status != Status::kListed || run->archive.table.size() <= kTextBanks);
    return whole ? 1 : 0;
}

// Hands the whole report, names as stored, to the worker in parts. Returns 0
// when it could not all be printed.
EMSCRIPTEN_KEEPALIVE std::int32_t vantrelWriteReport(const Run* run) {
    const cookie_io_functions_t functions{nullptr, writeReportPart, nullptr, nullptr};
    std::FILE* out = fopencookie(nullptr, "w", functions);
    if (out == nullptr) {
        return 0;
    }
    bool written = false;
    try {
        written = printReport(*run, run->archive.table.size(), NameForm::kStored, out);
    } catch (const std::bad_alloc&) {
        written = false;
    }
    const bool closed = std::fclose(out) == 0;
    return written && closed ? 1 : 0;
}

// Writes the screen form of the NUL-terminated name to out (room for
// kScreenBytesPerByte bytes a byte of it); returns the end of what it wrote.
EMSCRIPTEN_KEEPALIVE char* vantrelScreenName(const char* name, char* out) {
    return putScreenName(name, true, out);
}

// Orders the banks whose shown name holds needle (needleSize bytes, A to Z
// matching either case; every bank when empty) by key, descending or not;
// ties keep table order. Returns how many are shown, or -1 when the order
// could not be held in memory.
EMSCRIPTEN_KEEPALIVE std::int32_t vantrelOrder(Run* run, std::int32_t key, std::int32_t descending,
                                               const char* needle, std::size_t needleSize) {
    const Banks& table = run->archive.table;
    const auto by = static_cast<Key>(key);
    run->order.clear();
    run->ordered = false;
    if (by == Key::kOrder && descending == 0 && needleSize == 0) {
        return static_cast<std::int32_t>(table.size());
    }
    try {
        std::string wanted(needle, needleSize);
        std::transform(wanted.begin(), wanted.end(), wanted.begin(), [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        });
        std::vector<std::uint32_t> order;
        order.reserve(wanted.empty() ? table.size() : 0);
        ScreenName scratch{};
        for (std::size_t index = 0; index < table.size(); ++index) {
            if (!wanted.empty() &&
                foldedName(table[index].bnkName, scratch).find(wanted) == std::string_view::npos) {
                continue;
            }
            order.push_back(static_cast<std::uint32_t>(index));
        }
        const bool down = descending != 0;
        if (by == Key::kName) {
            std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
                const int compared = compareNames(table[a].bnkName, table[b].bnkName);
                return down ? compared > 0 : compared < 0;
            });
        } else if (by != Key::kOrder) {
            std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
                return down ? field(table[a], by) > field(table[b], by)
                            : field(table[a], by) < field(table[b], by);
            });
        } else if (down) {
            std::reverse(order.begin(), order.end());
        }
        run->order = std::move(order);
        run->ordered = true;
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return static_cast<std::int32_t>(run->order.size());
}

// The widest shown name of the table, in columns: one for an ASCII character,
// two for any other (some take two), so that a card sized for it holds it.
EMSCRIPTEN_KEEPALIVE std::int32_t vantrelWidestName(const Run* run) {
    ScreenName scratch{};
    std::int32_t widest = 0;
    for (const BNKHEAD& bank : run->archive.table) {
        const char* const end = putScreenName(bank.bnkName, true, scratch.data());
        std::int32_t columns = 0;
        for (const char* at = scratch.data(); at != end; ++at) {
            const auto byte = static_cast<unsigned char>(*at);
            if (byte < 0x80U) {
                columns += 1;
            } else if (byte >= 0xC0U) {
                columns += 2;
            }
        }
        widest = std::max(widest, columns);
    }
    return widest;
}

// The banks as ordered, or null for every bank in table order.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* vantrelOrderData(const Run* run) {
    return run->ordered ? run->order.data() : nullptr;
}
}
