// libFuzzer target: each input is opened as an archive through the library's
// C API: from memory, as a stream that hands it out in pieces of sizes the
// input's own bytes pick, and from a descriptor that holds it after a few
// bytes of its own. The report and the JSON are written to nowhere. Any
// crash, leak, hang or runaway allocation is a finding, and so is a stream
// or a descriptor that lists otherwise than the same bytes in memory.
//
// The input's last bytes also pick faults, each at a call index of its own:
// a read function that fails, returns more than it was asked for, or ends
// early; a write function that fails; and integers outside the C API's
// enums, passed as a C caller may pass them. A reader that failed must give
// the read error's status, one whose fault was never reached the listing
// from memory; a writer that failed must be called no more, and its call
// must give the write error's status; a value outside an enum must be the
// argument's.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "EnumArguments.h"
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

void fail(const char* what) {
    std::fprintf(stderr, "vantrel-fuzz: %s\n", what);
    std::abort();
}

// What the input's last four bytes pick (none for a shorter input).
struct Faults {
    unsigned readCall = 0;    // the read that goes wrong, from 0
    unsigned readHow = 0;     // 0 fails, 1 returns more than asked, 2 ends there
    bool readStream = false;  // the faulty source is a stream, not of known size
    unsigned writeCall = 0;   // the write that fails, from 0
    int wrong = 0;            // an integer for every enum parameter
    unsigned before = 0;      // bytes the descriptor holds before the archive
};

Faults faultsOf(const std::uint8_t* data, std::size_t size) {
    Faults faults;
    if (size < 4) {
        return faults;
    }
    const std::uint8_t* last = data + size - 4;
    faults.readCall = last[0] & 7U;
    faults.readHow = (last[0] >> 3U) % 3U;
    faults.readStream = (last[0] & 0x80U) != 0;
    faults.writeCall = last[1] & 15U;
    // -128 to 127: past each enum on both sides, and every value within.
    faults.wrong = static_cast<int>(last[2]) - 128;
    faults.before = last[3] & 31U;
    return faults;
}

// The input through a read function that goes wrong at one call.
struct FaultyReader {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    Faults faults;
    unsigned calls = 0;
};

std::int64_t readFaulty(void* user, std::int64_t offset, void* buffer, std::size_t size) {
    auto& reader = *static_cast<FaultyReader*>(user);
    const unsigned call = reader.calls++;
    if (call == reader.faults.readCall) {
        switch (reader.faults.readHow) {
            case 0:
                errno = EIO;
                return -1;
            case 1:
                return static_cast<std::int64_t>(size) + 1;
            default:
                return 0;
        }
    }
    const auto at = static_cast<std::size_t>(offset);
    const std::size_t piece = std::min(size, reader.size - std::min(at, reader.size));
    std::memcpy(buffer, reader.data + at, piece);
    return static_cast<std::int64_t>(piece);
}

// A write function that fails at one call, and may be called no more then.
struct FaultyWriter {
    unsigned failAt = 0;
    unsigned calls = 0;
};

int writeFaulty(void* user, const char* /*data*/, std::size_t /*size*/) {
    auto& writer = *static_cast<FaultyWriter*>(user);
    if (writer.calls > writer.failAt) {
        fail("a write function was called after it failed");
    }
    return writer.calls++ == writer.failAt ? 1 : 0;
}

// A write call through a writer that fails at call failAt: the write error's
// status exactly when that call was made.
template <typename Write>
void checkFailingWrite(unsigned failAt, Write&& write) {
    FaultyWriter writer{failAt, 0};
    const vantrel_status status = write(writeFaulty, &writer);
    if ((status == VANTREL_ERROR_IO) != (writer.calls > failAt) ||
        (status != VANTREL_OK && status != VANTREL_ERROR_IO)) {
        fail("a write that failed was not the write error, or one that did not was");
    }
}

// The reader that goes wrong, beside the listing from memory.
void checkFaultyReader(const std::uint8_t* data, std::size_t size, const Faults& faults,
                       const Outcome& whole) {
    FaultyReader reader{data, size, faults, 0};
    const std::int64_t known = faults.readStream ? -1 : static_cast<std::int64_t>(size);
    const Outcome faulty = listOpened([&](vantrel_archive** archive) {
        return vantrel_open_reader(readFaulty, known, &reader, archive);
    });
    if (reader.calls <= faults.readCall) {
        if (faulty.status != whole.status || faulty.banks != whole.banks) {
            fail("a reader whose fault was never reached listed otherwise than memory");
        }
    } else if (faults.readHow < 2 && faulty.status != VANTREL_ERROR_IO) {
        fail("a read that failed, or gave more than asked, was not the read error");
    } else if (faulty.status != VANTREL_OK && faulty.banks != 0) {
        fail("a failed table left banks");
    }
}

// The input in a descriptor, after faults.before bytes that are no part of
// it: the archive starts where the descriptor stands.
void checkDescriptor(const std::uint8_t* data, std::size_t size, const Faults& faults,
                     const Outcome& whole) {
    const int fd = memfd_create("vantrel-fuzz", MFD_CLOEXEC);
    if (fd < 0) {
        return;
    }
    const std::string junk(faults.before, 'B');
    const bool written = write(fd, junk.data(), junk.size()) == static_cast<ssize_t>(junk.size()) &&
                         (size == 0 || write(fd, data, size) == static_cast<ssize_t>(size)) &&
                         lseek(fd, static_cast<off_t>(junk.size()), SEEK_SET) >= 0;
    if (written) {
        const Outcome fromFd =
            listOpened([&](vantrel_archive** archive) { return vantrel_open_fd(fd, archive); });
        if (fromFd.status != whole.status || fromFd.banks != whole.banks) {
            fail("a descriptor listed otherwise than memory");
        }
    }
    close(fd);
}

// Each write call, failing at the input's call index, and each enum
// parameter given the input's integer.
void checkWrites(const std::uint8_t* data, std::size_t size, const Faults& faults) {
    vantrel_archive* archive = nullptr;
    if (vantrel_open_memory(data, size, &archive) != VANTREL_OK) {
        checkFailingWrite(faults.writeCall, [&](vantrel_write_fn write, void* user) {
            return vantrel_write_json_error(nullptr, "input", 5, VANTREL_ERROR_NOT_BIGB, "reason",
                                            VANTREL_NAMES_SCREEN_UTF8, write, user);
        });
        return;
    }
    checkFailingWrite(faults.writeCall, [&](vantrel_write_fn write, void* user) {
        return vantrel_write_header(archive, write, user);
    });
    const vantrel_status table = vantrel_read_banks(archive);
    const bool listed = table == VANTREL_OK;
    // Once read, the table's status stands, and nothing is read again.
    if (vantrel_read_banks(archive) != table ||
        vantrel_read_banks(nullptr) != VANTREL_ERROR_ARGUMENT ||
        vantrel_write_banks(nullptr, 0, 1, VANTREL_NAMES_STORED, writeFaulty, nullptr) !=
            VANTREL_ERROR_ARGUMENT ||
        vantrel_write_banks(archive, 0, 1, VANTREL_NAMES_STORED, nullptr, nullptr) !=
            VANTREL_ERROR_ARGUMENT) {
        fail("a second read of the table, or a null, was answered otherwise");
    }
    const int form = faults.wrong & 3;
    if (listed) {
        checkFailingWrite(faults.writeCall, [&](vantrel_write_fn write, void* user) {
            return vantrel_write_banks(archive, 0, SIZE_MAX, static_cast<vantrel_name_form>(form),
                                       write, user);
        });
    }
    checkFailingWrite(faults.writeCall, [&](vantrel_write_fn write, void* user) {
        return vantrel_write_json_as(
            archive, "input", 5, static_cast<vantrel_json_layout>((faults.wrong & 1) != 0 ? 2 : 0),
            static_cast<vantrel_name_form>(form), write, user);
    });

    // An integer outside an enum: the argument's status, and nothing written.
    const bool formWrong = faults.wrong < 0 || faults.wrong > VANTREL_NAMES_STORED_CRLF;
    const bool layoutWrong = faults.wrong < 0 || faults.wrong > VANTREL_JSON_PER_BANK;
    const bool statusWrong = faults.wrong <= 0 || faults.wrong > VANTREL_ERROR_ARGUMENT;
    FaultyWriter never{0, 0};
    const auto refused = [&](vantrel_status status, bool wrong) {
        if (wrong && (status != VANTREL_ERROR_ARGUMENT || never.calls != 0)) {
            fail("an integer outside an enum was not the argument's status");
        }
        never.calls = 0;
    };
    refused(vantrel_test_write_banks(archive, faults.wrong, writeFaulty, &never),
            formWrong || !listed);
    refused(vantrel_test_write_json_as(archive, faults.wrong, VANTREL_NAMES_STORED, writeFaulty,
                                       &never),
            layoutWrong);
    refused(
        vantrel_test_write_json_as(archive, VANTREL_JSON_WHOLE, faults.wrong, writeFaulty, &never),
        formWrong);
    refused(vantrel_test_write_json_error(faults.wrong, VANTREL_NAMES_STORED, writeFaulty, &never),
            statusWrong);
    refused(vantrel_test_write_screen_name(faults.wrong, writeFaulty, &never), formWrong);
    if (statusWrong && faults.wrong != 0 &&
        std::strcmp(vantrel_test_status_name(faults.wrong), "argument") != 0) {
        fail("a status outside the enum was given a name of its own");
    }
    vantrel_close(archive);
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
    const Faults faults = faultsOf(data, size);
    checkFaultyReader(data, size, faults, whole);
    checkDescriptor(data, size, faults, whole);
    checkWrites(data, size, faults);
    return 0;
}
