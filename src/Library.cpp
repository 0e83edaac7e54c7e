// The C API: every call of include/vantrel/vantrel.h. Each one runs the
// reader's routines and turns whatever they throw into its status, so that
// nothing but a status ever leaves the library.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>

#include "BigFunctions.h"
#include "CsvReport.h"
#include "Errors.h"
#include "FileSource.h"
#include "IOFunctions.h"
#include "JsonReport.h"
#include "ScreenText.h"
#include "vantrel/vantrel.h"

using vantrel::core::ArchiveError;

// One open archive: the source, the stream over it, the scratch block, and
// the records read so far.
struct vantrel_archive {
    vantrel::core::FileSource file;  // when the archive is a file or a descriptor
    vantrel::core::Block<std::uint8_t> scratch;
    vantrel::core::ArchiveStream input;
    vantrel::core::ARCHIVE records;
    vantrel_header header{};
    bool tableRead = false;                   // vantrel_read_banks has run
    vantrel_status tableStatus = VANTREL_OK;  // and what it came to

    vantrel_archive() = default;
    vantrel_archive(const vantrel_archive&) = delete;
    vantrel_archive& operator=(const vantrel_archive&) = delete;
    vantrel_archive(vantrel_archive&&) = delete;
    vantrel_archive& operator=(vantrel_archive&&) = delete;
    ~vantrel_archive() { vantrel::core::closeFileSource(file); }
};

namespace {

using namespace vantrel::core;

// Runs body and gives its status: what an ArchiveError says, or
// VANTREL_ERROR_OUT_OF_MEMORY when memory ran out (a table whose size the
// standard library cannot even express included).
// A failure leaves errno at the system's reason for it, or at 0 when the
// system gave none.
template <typename Body>
vantrel_status guarded(Body&& body) noexcept {
    try {
        body();
        return VANTREL_OK;
    } catch (const ArchiveError& error) {
        errno = error.reason();
        return error.status();
    } catch (const std::bad_alloc&) {
        errno = 0;
        return VANTREL_ERROR_OUT_OF_MEMORY;
    } catch (const std::length_error&) {
        errno = 0;
        return VANTREL_ERROR_OUT_OF_MEMORY;
    } catch (...) {
        errno = 0;
        return VANTREL_ERROR_IO;
    }
}

// Runs write, which writes text through the caller's write function and
// says whether all of it went, and gives its status: VANTREL_ERROR_IO when
// a write failed, or what it threw.
template <typename Write>
vantrel_status written(Write&& write) noexcept {
    bool wrote = false;
    const vantrel_status status = guarded([&] { wrote = write(); });
    if (status != VANTREL_OK) {
        return status;
    }
    return wrote ? VANTREL_OK : VANTREL_ERROR_IO;
}

// Opens an archive whose source prepare makes (and may throw for), reading
// and checking its header. errno stays as the failure left it.
template <typename Prepare>
vantrel_status openWith(vantrel_archive** archive, Prepare&& prepare) noexcept {
    if (archive == nullptr) {
        return VANTREL_ERROR_ARGUMENT;
    }
    *archive = nullptr;
    std::unique_ptr<vantrel_archive> opened;
    const vantrel_status status = guarded([&] {
        opened = std::make_unique<vantrel_archive>();
        const Source source = prepare(*opened);
        opened->scratch = newBlock<std::uint8_t>(kScratchSize);
        const std::span<std::uint8_t> buf(opened->scratch.get(), kScratchSize);
        opened->input = openBig(source, buf);
        HEADER& header = opened->records.header;
        getHeader(buf, header);
        std::copy(header.bigb.begin(), header.bigb.end(), opened->header.signature);
        opened->header.version = header.version;
        opened->header.bank_address = header.bnkAddr;
        opened->header.unknown = header.unknown;
    });
    if (status == VANTREL_OK) {
        *archive = opened.release();
        return status;
    }
    const int reason = errno;
    opened.reset();
    errno = reason;
    return status;
}

// An opening refused before it began: a null archive, if the caller gave
// somewhere to put it.
vantrel_status refused(vantrel_archive** archive) {
    if (archive != nullptr) {
        *archive = nullptr;
    }
    return VANTREL_ERROR_ARGUMENT;
}

// The size bytes at bytes, which may be null when size is 0; nothing when
// they are null and size is not.
std::optional<std::string_view> bytesAt(const char* bytes, std::size_t size) {
    if (bytes == nullptr) {
        return size == 0 ? std::optional<std::string_view>("") : std::nullopt;
    }
    return std::string_view(bytes, size);
}

// How many records of banks from first on a copy of up to count of them
// into out takes: none for a null archive or out, or from first at or past
// the bank count.
std::size_t copiedCount(const vantrel_archive* archive, std::size_t first, std::size_t count,
                        const void* out) {
    if (archive == nullptr || out == nullptr || first >= archive->records.table.size()) {
        return 0;
    }
    return std::min(count, archive->records.table.size() - first);
}

Sink sinkOf(vantrel_write_fn write, void* user) {
    return Sink{write, user};
}

bool tableListed(const vantrel_archive* archive) {
    return archive->tableRead && archive->tableStatus == VANTREL_OK;
}

bool knownForm(vantrel_name_form form) {
    return form >= VANTREL_NAMES_STORED && form <= VANTREL_NAMES_STORED_CRLF;
}

JsonLayout layoutOf(vantrel_json_layout layout) {
    switch (layout) {
        case VANTREL_JSON_HEADER:
            return JsonLayout::kHeader;
        case VANTREL_JSON_PER_BANK:
            return JsonLayout::kPerBank;
        case VANTREL_JSON_WHOLE:
            break;
    }
    return JsonLayout::kWhole;
}

// A screen that takes no UTF-8 gets JSON in ASCII alone.
JsonForm jsonFormOf(vantrel_name_form form) {
    return JsonForm{form == VANTREL_NAMES_SCREEN_BYTES};
}

}  // namespace

extern "C" {

const char* vantrel_version(void) {
    return VANTREL_VERSION_STRING;
}

const char* vantrel_status_message(vantrel_status status) {
    return statusMessage(status);
}

const char* vantrel_status_name(vantrel_status status) {
    return statusName(status);
}

vantrel_status vantrel_open_file(const char* path, vantrel_archive** archive) {
    if (path == nullptr) {
        return refused(archive);
    }
    return openWith(archive, [path](vantrel_archive& opened) {
        if (!openFileSource(path, opened.file)) {
            throw ArchiveError(VANTREL_ERROR_OPEN, errno);
        }
        return sourceOf(opened.file);
    });
}

vantrel_status vantrel_open_fd(int fd, vantrel_archive** archive) {
    // A descriptor of -1 comes from an open that failed, whose reason stands.
    const int callers = errno;
    return openWith(archive, [fd, callers](vantrel_archive& opened) {
        if (!adoptDescriptor(fd, opened.file)) {
            throw ArchiveError(VANTREL_ERROR_OPEN, fd < 0 ? callers : EBADF);
        }
        return sourceOf(opened.file);
    });
}

vantrel_status vantrel_open_memory(const void* data, size_t size, vantrel_archive** archive) {
    if (data == nullptr && size > 0) {
        return refused(archive);
    }
    return openWith(archive, [data, size](vantrel_archive& /*opened*/) {
        Source source;
        // An empty block may come as null: any address serves for no bytes.
        static constexpr std::uint8_t kNothing = 0;
        source.bytes = data == nullptr ? &kNothing : static_cast<const std::uint8_t*>(data);
        // No block of memory holds 2^63 bytes: the size always fits.
        source.size = static_cast<std::int64_t>(size);
        return source;
    });
}

vantrel_status vantrel_open_reader(vantrel_read_fn read, int64_t size, void* user,
                                   vantrel_archive** archive) {
    if (read == nullptr || size < -1) {
        return refused(archive);
    }
    return openWith(archive, [read, size, user](vantrel_archive& /*opened*/) {
        Source source;
        source.read = read;
        source.user = user;
        source.size = size;
        return source;
    });
}

vantrel_status vantrel_read_banks(vantrel_archive* archive) {
    if (archive == nullptr) {
        return VANTREL_ERROR_ARGUMENT;
    }
    if (archive->tableRead) {
        return archive->tableStatus;
    }
    ARCHIVE& records = archive->records;
    const vantrel_status status = guarded([&] {
        const std::span<std::uint8_t> buf(archive->scratch.get(), kScratchSize);
        records.table = getBankHeader(records.header.bnkAddr, buf, archive->input, records.names,
                                      records.places);
    });
    if (status != VANTREL_OK) {
        // No partial table.
        records.table = {};
        records.names = {};
        records.places = {};
    }
    archive->tableRead = true;
    archive->tableStatus = status;
    // Nothing more is read: the source, and what was kept to read it, go.
    closeFileSource(archive->file);
    archive->input = {};
    archive->scratch.reset();
    return status;
}

const vantrel_header* vantrel_archive_header(const vantrel_archive* archive) {
    return archive == nullptr ? nullptr : &archive->header;
}

size_t vantrel_archive_bank_count(const vantrel_archive* archive) {
    return archive == nullptr ? 0 : archive->records.table.size();
}

size_t vantrel_archive_banks(const vantrel_archive* archive, size_t first, size_t count,
                             vantrel_bank* out) {
    const std::size_t copied = copiedCount(archive, first, count, out);
    if (copied == 0) {
        return 0;
    }
    const std::span<const BNKHEAD> banks(archive->records.table.data() + first, copied);
    for (const BNKHEAD& bank : banks) {
        *out++ = vantrel_bank{bank.bnkName,    std::strlen(bank.bnkName), bank.id,
                              bank.numEntries, bank.indexStart,           bank.indexSize,
                              bank.blockSize};
    }
    return copied;
}

size_t vantrel_archive_bank_entries(const vantrel_archive* archive, size_t first, size_t count,
                                    vantrel_bank_entry* out) {
    const std::size_t copied = copiedCount(archive, first, count, out);
    if (copied == 0) {
        return 0;
    }
    getBankEntries(archive->records, first, std::span<vantrel_bank_entry>(out, copied));
    return copied;
}

void vantrel_close(vantrel_archive* archive) {
    const std::unique_ptr<vantrel_archive> closed(archive);
}

vantrel_status vantrel_write_header(const vantrel_archive* archive, vantrel_write_fn write,
                                    void* user) {
    if (archive == nullptr || write == nullptr) {
        return VANTREL_ERROR_ARGUMENT;
    }
    return printHeader(archive->records.header, sinkOf(write, user)) ? VANTREL_OK
                                                                     : VANTREL_ERROR_IO;
}

vantrel_status vantrel_write_banks(const vantrel_archive* archive, size_t first, size_t count,
                                   vantrel_name_form form, vantrel_write_fn write, void* user) {
    if (archive == nullptr || write == nullptr || !tableListed(archive) || !knownForm(form)) {
        return VANTREL_ERROR_ARGUMENT;
    }
    const auto& table = archive->records.table;
    const std::size_t start = std::min(first, table.size());
    const std::span<const BNKHEAD> banks(table.data() + start,
                                         std::min(count, table.size() - start));
    return written([&] { return getBank(banks, first == 0, sinkOf(write, user), form); });
}

vantrel_status vantrel_write_json(const vantrel_archive* archive, const char* file,
                                  size_t file_size, vantrel_write_fn write, void* user) {
    return vantrel_write_json_as(archive, file, file_size, VANTREL_JSON_WHOLE, VANTREL_NAMES_STORED,
                                 write, user);
}

vantrel_status vantrel_write_json_as(const vantrel_archive* archive, const char* file,
                                     size_t file_size, vantrel_json_layout layout,
                                     vantrel_name_form form, vantrel_write_fn write, void* user) {
    const auto name = bytesAt(file, file_size);
    if (archive == nullptr || write == nullptr || !name || !archive->tableRead ||
        !knownForm(form) || layout < VANTREL_JSON_WHOLE || layout > VANTREL_JSON_PER_BANK) {
        return VANTREL_ERROR_ARGUMENT;
    }
    const JsonForm json = jsonFormOf(form);
    return written([&] {
        return archive->tableStatus == VANTREL_OK
                   ? printJson(*name, archive->records, layoutOf(layout), json, sinkOf(write, user))
                   : printJsonError(*name, &archive->records.header, archive->tableStatus, nullptr,
                                    json, sinkOf(write, user));
    });
}

vantrel_status vantrel_write_json_error(const vantrel_archive* archive, const char* file,
                                        size_t file_size, vantrel_status failure,
                                        const char* reason, vantrel_name_form form,
                                        vantrel_write_fn write, void* user) {
    const auto name = bytesAt(file, file_size);
    if (write == nullptr || !name || !knownForm(form)) {
        return VANTREL_ERROR_ARGUMENT;
    }
    const HEADER* header = archive == nullptr ? nullptr : &archive->records.header;
    return written([&] {
        return printJsonError(*name, header, failure, reason, jsonFormOf(form),
                              sinkOf(write, user));
    });
}

vantrel_status vantrel_write_csv_header(vantrel_write_fn write, void* user) {
    if (write == nullptr) {
        return VANTREL_ERROR_ARGUMENT;
    }
    return written([&] { return printCsvHeader(sinkOf(write, user)); });
}

vantrel_status vantrel_write_csv(const vantrel_archive* archive, const char* file, size_t file_size,
                                 vantrel_name_form form, vantrel_write_fn write, void* user) {
    const auto name = bytesAt(file, file_size);
    if (archive == nullptr || write == nullptr || !name || !tableListed(archive) ||
        !knownForm(form)) {
        return VANTREL_ERROR_ARGUMENT;
    }
    return written([&] { return printCsv(*name, archive->records, form, sinkOf(write, user)); });
}

size_t vantrel_screen_name(const char* bytes, size_t size, vantrel_name_form form, char* out) {
    const auto name = bytesAt(bytes, size);
    if (out == nullptr || !name) {
        return 0;
    }
    std::size_t length = size;
    if (form == VANTREL_NAMES_SCREEN_UTF8 || form == VANTREL_NAMES_SCREEN_BYTES) {
        length = static_cast<std::size_t>(
            putScreenName(*name, form == VANTREL_NAMES_SCREEN_UTF8, out) - out);
    } else {
        std::copy(name->begin(), name->end(), out);
    }
    out[length] = '\0';
    return length;
}

}  // extern "C"
