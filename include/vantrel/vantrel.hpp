// vantrel.hpp: the Vantrel reader for C++17, over the C API of vantrel.h.
// Header-only.
//
//     const vantrel::Archive archive = vantrel::Archive::open("music.big");
//     for (const vantrel_bank& bank : archive.banks()) { ... }
//
// vantrel::Archive owns one open archive and closes it when it goes. Each
// failure throws vantrel::Error, with the status, the console's message
// (what()) and the status's stable name (code()).
#ifndef VANTREL_VANTREL_HPP
#define VANTREL_VANTREL_HPP

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vantrel.h"

namespace vantrel {

// A failure of the library: its status, its message and its code.
class Error : public std::runtime_error {
  public:
    explicit Error(vantrel_status status)
        : std::runtime_error(vantrel_status_message(status)), status_(status) {}

    [[nodiscard]] vantrel_status status() const noexcept { return status_; }
    // "open", "io", "not_bigb", "bad_table_address", "table_truncated",
    // "out_of_memory" or "argument".
    [[nodiscard]] const char* code() const noexcept { return vantrel_status_name(status_); }

  private:
    vantrel_status status_;
};

// Throws the Error of status, unless it is VANTREL_OK.
inline void check(vantrel_status status) {
    if (status != VANTREL_OK) {
        throw Error(status);
    }
}

// Reads size bytes at offset into buffer: the bytes copied, 0 at the end of
// the source, -1 for a read error (see vantrel_read_fn). An exception it
// throws counts as a read error.
using ReadFunction =
    std::function<std::int64_t(std::int64_t offset, void* buffer, std::size_t size)>;

class Archive {
  public:
    // Opens an archive and reads its whole bank table.
    static Archive open(const std::string& path) { return opened(openHeader(path)); }
    static Archive open(const void* data, std::size_t size) {
        return opened(openHeader(data, size));
    }
    static Archive open(ReadFunction read, std::int64_t size) {
        return opened(openHeader(std::move(read), size));
    }

    // Opens an archive and reads its header only: readBanks() reads the
    // table later.
    static Archive openHeader(const std::string& path) {
        Archive archive;
        check(vantrel_open_file(path.c_str(), &archive.handle_.archive));
        return archive;
    }
    // The bytes are not copied: they must outlive the archive.
    static Archive openHeader(const void* data, std::size_t size) {
        Archive archive;
        check(vantrel_open_memory(data, size, &archive.handle_.archive));
        return archive;
    }
    // size -1: a stream, read forward only.
    static Archive openHeader(ReadFunction read, std::int64_t size) {
        Archive archive;
        archive.handle_.read = std::make_unique<ReadFunction>(std::move(read));
        check(vantrel_open_reader(&Archive::readThrough, size, archive.handle_.read.get(),
                                  &archive.handle_.archive));
        return archive;
    }

    void readBanks() { check(vantrel_read_banks(handle_.archive)); }

    [[nodiscard]] const vantrel_header& header() const {
        return *vantrel_archive_header(handle_.archive);
    }
    [[nodiscard]] std::string_view signature() const {
        return {header().signature, sizeof header().signature};
    }
    [[nodiscard]] std::size_t bankCount() const {
        return vantrel_archive_bank_count(handle_.archive);
    }
    // Bank index, in table order; std::out_of_range past the last.
    [[nodiscard]] vantrel_bank bank(std::size_t index) const {
        vantrel_bank bank{};
        if (vantrel_archive_banks(handle_.archive, index, 1, &bank) != 1) {
            throw std::out_of_range("vantrel::Archive::bank: no such bank");
        }
        return bank;
    }
    // Every bank, in table order. Their names stay valid while the archive
    // is open.
    [[nodiscard]] std::vector<vantrel_bank> banks() const {
        std::vector<vantrel_bank> all(bankCount());
        all.resize(vantrel_archive_banks(handle_.archive, 0, all.size(), all.data()));
        return all;
    }

    // Where each bank's entry stands, in table order.
    [[nodiscard]] std::vector<vantrel_bank_entry> entries() const {
        std::vector<vantrel_bank_entry> all(bankCount());
        all.resize(vantrel_archive_bank_entries(handle_.archive, 0, all.size(), all.data()));
        return all;
    }

    // The console's report: the header's lines, then the trace line and
    // every bank, names in form.
    [[nodiscard]] std::string report(vantrel_name_form form = VANTREL_NAMES_STORED) const {
        Text text;
        text.check(vantrel_write_header(handle_.archive, &Archive::append, &text));
        text.check(
            vantrel_write_banks(handle_.archive, 0, bankCount(), form, &Archive::append, &text));
        return std::move(text.bytes);
    }
    // The line vantrel-list --json prints for the archive, read from file.
    [[nodiscard]] std::string json(std::string_view file) const {
        Text text;
        text.check(
            vantrel_write_json(handle_.archive, file.data(), file.size(), &Archive::append, &text));
        return std::move(text.bytes);
    }

    // The CSV that vantrel-list --csv prints for the archive alone, read
    // from file: the header row, then a row for each bank.
    [[nodiscard]] std::string csv(std::string_view file) const {
        Text text;
        text.check(vantrel_write_csv_header(&Archive::append, &text));
        text.check(vantrel_write_csv(handle_.archive, file.data(), file.size(),
                                     VANTREL_NAMES_STORED, &Archive::append, &text));
        return std::move(text.bytes);
    }

    // The C handle, for the calls of vantrel.h; the Archive still owns it.
    [[nodiscard]] vantrel_archive* get() const noexcept { return handle_.archive; }

  private:
    struct Handle {
        vantrel_archive* archive = nullptr;
        std::unique_ptr<ReadFunction> read;  // outlives the archive that calls it

        Handle() = default;
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;
        Handle(Handle&& other) noexcept
            : archive(std::exchange(other.archive, nullptr)), read(std::move(other.read)) {}
        Handle& operator=(Handle&& other) noexcept {
            if (this != &other) {
                vantrel_close(archive);
                archive = std::exchange(other.archive, nullptr);
                read = std::move(other.read);
            }
            return *this;
        }
        ~Handle() { vantrel_close(archive); }
    };

    Archive() = default;

    static Archive opened(Archive archive) {
        archive.readBanks();
        return archive;
    }

    static std::int64_t readThrough(void* user, std::int64_t offset, void* buffer,
                                    std::size_t size) noexcept {
        try {
            return (*static_cast<ReadFunction*>(user))(offset, buffer, size);
        } catch (...) {
            return -1;
        }
    }

    // Text written into a string; a failed write is memory that ran out.
    struct Text {
        std::string bytes;
        bool outOfMemory = false;

        void check(vantrel_status status) const {
            vantrel::check(outOfMemory ? VANTREL_ERROR_OUT_OF_MEMORY : status);
        }
    };

    static int append(void* user, const char* data, std::size_t size) noexcept {
        auto& text = *static_cast<Text*>(user);
        try {
            text.bytes.append(data, size);
            return 0;
        } catch (...) {
            text.outOfMemory = true;
            return 1;
        }
    }

    Handle handle_;
};

}  // namespace vantrel

#endif  // VANTREL_VANTREL_HPP
