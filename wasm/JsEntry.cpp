// The module's entry for JavaScript, beside the C API, which the npm
// package and the page's worker both call directly: a source of the
// JavaScript side's as the library's read function, a write function that
// hands text to the JavaScript side, and the layout of the C API's records,
// so that JavaScript reads their fields where the module says they stand and
// names no constant of the library's itself. The JavaScript half of the
// entry is JsEntry.js.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include <emscripten/emscripten.h>

#include "vantrel/vantrel.h"

// Reads size bytes at position of the source that user names into data;
// returns the bytes read (0 at the end), or -1 when the source could not be
// read (the JavaScript side keeps its reason).
EM_JS(int, vantrel_js_read, (void* user, double position, void* data, int size),
      { return Module.vantrelRead(user, position, data, size); });
// Hands the JavaScript side size bytes of text at data, for the text user
// names; returns 0 to go on, anything else to stop.
EM_JS(int, vantrel_js_write, (void* user, const char* data, int size),
      { return Module.vantrelWrite(user, data, size); });

namespace {

// The most JavaScript reads or takes at once.
constexpr std::size_t kMostAtOnce = std::size_t{1} << 30U;

std::int64_t readSource(void* user, std::int64_t offset, void* buffer, std::size_t size) {
    return vantrel_js_read(user, static_cast<double>(offset), buffer,
                           static_cast<int>(std::min(size, kMostAtOnce)));
}

int writeText(void* user, const char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const std::size_t piece = std::min(size - done, kMostAtOnce);
        if (vantrel_js_write(user, data + done, static_cast<int>(piece)) != 0) {
            return 1;
        }
        done += piece;
    }
    return 0;
}

}  // namespace

extern "C" {

// Opens the source that user names, of size bytes (-1: a stream), as
// vantrel_open_reader does. A size is a double, which holds every size of a
// file exactly.
EMSCRIPTEN_KEEPALIVE vantrel_status vantrelJsOpen(void* user, double size,
                                                  vantrel_archive** archive) {
    return vantrel_open_reader(readSource, static_cast<std::int64_t>(size), user, archive);
}

// The write function for the C API's write calls: it hands each piece of
// text to the JavaScript side, with the user value given to the call.
EMSCRIPTEN_KEEPALIVE vantrel_write_fn vantrelJsWriter() {
    return writeText;
}

// Where the fields of the C API's records stand, the name forms, and the
// statuses JavaScript gives itself: writes, in this order, the sizes of
// vantrel_header and vantrel_bank; the offsets of the header's signature,
// version, bank_address and unknown; those of the bank's name, name_size,
// id, entries, index_offset, index_size and block_size;
// VANTREL_NAMES_STORED and VANTREL_NAMES_SCREEN_UTF8; then VANTREL_OK,
// VANTREL_ERROR_OPEN (a file that does not open), VANTREL_ERROR_OUT_OF_MEMORY
// VANTREL_ERROR_ARGUMENT (a call the archive is not ready for) and
// VANTREL_ERROR_IO (a read that failed). Returns
// how many numbers it wrote, at most 32.
EMSCRIPTEN_KEEPALIVE int vantrelJsLayout(std::int32_t* out) {
    const std::array<std::size_t, 20> layout{sizeof(vantrel_header),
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
                                             VANTREL_NAMES_SCREEN_UTF8,
                                             VANTREL_OK,
                                             VANTREL_ERROR_OPEN,
                                             VANTREL_ERROR_OUT_OF_MEMORY,
                                             VANTREL_ERROR_ARGUMENT,
                                             VANTREL_ERROR_IO};
    std::transform(layout.begin(), layout.end(), out,
                   [](std::size_t value) { return static_cast<std::int32_t>(value); });
    return static_cast<int>(layout.size());
}

}  // extern "C"
