// libFuzzer target: each input is opened as an archive through the library's
// C API, twice: from memory, and as a stream that hands it out in pieces of
// sizes the input's own bytes pick. The report and the JSON are written to
// nowhere. Any crash, leak, hang or runaway allocation is a finding, and so
// is a stream that lists otherwise than the same bytes in memory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vantrel/vantrel.h"

namespace {

int discard(void* /*user*/, const char* /*data*/, std::size_t /*size*/) {
    return 0;
}

// The input as a stream: each read hands out at most a few bytes.
struct Stream {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
};

std::int64_t readOn(void* user, std::int64_t offset, void* buffer, std::size_t size) {
    auto& stream = *static_cast<Stream*>(user);
    if (static_cast<std::size_t>(offset) != stream.position) {
        std::fputs("vantrel-fuzz: a stream was asked to go back\n", stderr);
        std::abort();
    }
    const std::size_t left = stream.size - stream.position;
    // 1 to 16 bytes, as the byte at the position says.
    const std::size_t piece =
        left == 0 ? 0
                  : std::min({size, left, std::size_t{1} + (stream.data[stream.position] & 15U)});
    std::memcpy(buffer, stream.data + stream.position, piece);
    stream.position += piece;
    return static_cast<std::int64_t>(piece);
}

// What the library made of one opening: its status and bank count.
struct Outcome {
    vantrel_status status = VANTREL_OK;
    std::size_t banks = 0;
};

// Lists the archive that open (a vantrel_open_* call) gives, and closes it.
template <typename Open>
Outcome listOpened(Open&& open) {
    vantrel_archive* archive = nullptr;
    vantrel_status status = open(&archive);
    if (status == VANTREL_OK) {
        vantrel_write_header(archive, discard, nullptr);
        status = vantrel_read_banks(archive);
        vantrel_write_json(archive, "input", 5, discard, nullptr);
    }
    Outcome outcome{status, vantrel_archive_bank_count(archive)};
    if (status == VANTREL_OK) {
        vantrel_write_banks(archive, 0, SIZE_MAX, VANTREL_NAMES_SCREEN_UTF8, discard, nullptr);
    }
    vantrel_close(archive);
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Outcome whole = listOpened(
        [&](vantrel_archive** archive) { return vantrel_open_memory(data, size, archive); });
    Stream stream{data, size, 0};
    const Outcome streamed = listOpened([&](vantrel_archive** archive) {
        return vantrel_open_reader(readOn, -1, &stream, archive);
    });
    if (whole.status != streamed.status || whole.banks != streamed.banks) {
        std::fprintf(stderr,
                     "vantrel-fuzz: from memory %s with %zu banks, as a stream %s with %zu\n",
                     vantrel_status_name(whole.status), whole.banks,
                     vantrel_status_name(streamed.status), streamed.banks);
        std::abort();
    }
    return 0;
}
