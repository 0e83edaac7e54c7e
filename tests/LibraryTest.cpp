// The C API as a program that embeds the library uses it: every status from
// every way to open, streams split anywhere, the records against the
// console's report, the edges of each call, null arguments, failing writes,
// memory that runs out, and the C++ header over it all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ArchiveBuilder.h"
#include "Corpus.h"
#include "Devices.h"
#include "EnumArguments.h"
#include "Expected.h"
#include "JsonReader.h"
#include "RunProgram.h"
#include "Sanitizers.h"
#include "ScreenNames.h"
#include "vantrel/vantrel.h"
#include "vantrel/vantrel.hpp"

namespace {

using namespace std::string_literals;
using fixture::Device;
using fixture::Listed;
using fixture::listOpened;

using fixture::kPrompt;

// The ways a program hands the library an archive.
enum class Way {
    kFile,
    kDescriptor,
    kDescriptorPastBytes,
    kMemory,
    kPositional,
    kStream,
    kStreamInPieces
};

constexpr std::array kWays{Way::kFile,          Way::kDescriptor, Way::kDescriptorPastBytes,
                           Way::kMemory,        Way::kPositional, Way::kStream,
                           Way::kStreamInPieces};

const char* nameOf(Way way) {
    switch (way) {
        case Way::kFile:
            return "file";
        case Way::kDescriptor:
            return "descriptor";
        case Way::kDescriptorPastBytes:
            return "descriptor standing past bytes of its own";
        case Way::kMemory:
            return "memory";
        case Way::kPositional:
            return "positional reader";
        case Way::kStream:
            return "stream";
        case Way::kStreamInPieces:
            return "stream in pieces of 3 bytes";
    }
    return "?";
}

// Opens bytes the way way says, and lists it as the console does. The file
// and the descriptor read bytes from a file in dir; failAt makes the
// readers fail there.
Listed listThrough(Way way, const std::string& bytes, const fixture::TempDir& dir,
                   std::size_t failAt = SIZE_MAX) {
    const std::string path = dir.path + "/archive.big";
    fixture::writeFile(path, bytes);
    Device device{bytes, failAt};
    switch (way) {
        case Way::kFile:
            return listOpened([&](vantrel_archive** archive) {
                return vantrel_open_file(path.c_str(), archive);
            });
        case Way::kDescriptor: {
            const int fd = open(path.c_str(), O_RDONLY);
            Listed listed = listOpened(
                [fd](vantrel_archive** archive) { return vantrel_open_fd(fd, archive); });
            close(fd);
            return listed;
        }
        case Way::kDescriptorPastBytes: {
            // The archive starts where the descriptor stands: its offsets,
            // and its size, count from there.
            const std::string before("BIGB\x10\x00\x00\x00 not the archive", 24);
            fixture::writeFile(path, before + bytes);
            const int fd = open(path.c_str(), O_RDONLY);
            lseek(fd, static_cast<off_t>(before.size()), SEEK_SET);
            Listed listed = listOpened(
                [fd](vantrel_archive** archive) { return vantrel_open_fd(fd, archive); });
            close(fd);
            return listed;
        }
        case Way::kMemory:
            return listOpened([&](vantrel_archive** archive) {
                return vantrel_open_memory(bytes.data(), bytes.size(), archive);
            });
        case Way::kPositional:
            return listOpened([&](vantrel_archive** archive) {
                return fixture::openDevice(device, true, archive);
            });
        case Way::kStreamInPieces:
            device.piece = 3;
            [[fallthrough]];
        case Way::kStream: {
            Listed listed = listOpened([&](vantrel_archive** archive) {
                return fixture::openDevice(device, false, archive);
            });
            EXPECT_FALSE(device.wentBack) << "a stream was asked to go back";
            return listed;
        }
    }
    return {};
}

using fixture::twoBanks;

struct StatusCase {
    const char* label;
    std::string bytes;
    vantrel_status status;
    std::size_t failAt = SIZE_MAX;  // where the readers fail, where they can
};

void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.label;
}

class EveryWay : public testing::TestWithParam<StatusCase> {};

// Each status comes the same from every way to open, with its message, and
// no table but a whole one.
TEST_P(EveryWay, GivesTheSameStatus) {
    const auto& c = GetParam();
    const fixture::TempDir dir;
    for (const Way way : kWays) {
        // A file, a descriptor and memory cannot fail at will.
        if (c.failAt != SIZE_MAX && (way == Way::kFile || way == Way::kDescriptor ||
                                     way == Way::kDescriptorPastBytes || way == Way::kMemory)) {
            continue;
        }
        // What a caller's errno holds (the EINTR of a call a signal cut
        // short, say) is no reason of the library's to read again or stop.
        errno = EINTR;
        const Listed listed = listThrough(way, c.bytes, dir, c.failAt);
        EXPECT_EQ(vantrel_status_name(listed.status), std::string(vantrel_status_name(c.status)))
            << nameOf(way);
        EXPECT_EQ(listed.message, vantrel_status_message(c.status)) << nameOf(way);
        if (c.status != VANTREL_OK) {
            EXPECT_EQ(listed.banks, 0U) << nameOf(way);
        }
    }
}

// The two banks' archive with one thing of its plan changed.
std::string twoBanksWith(void (*change)(fixture::ArchiveSpec&)) {
    fixture::ArchiveSpec plan = twoBanks();
    change(plan);
    return fixture::buildArchive(plan);
}

const std::string kTwoBanks = fixture::buildArchive(twoBanks());

// The table past the first read: far enough that a second one reads it.
std::string farTable() {
    fixture::ArchiveSpec plan = twoBanks();
    plan.gap = 70000;
    return fixture::buildArchive(plan);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, EveryWay,
    testing::Values(
        StatusCase{"listed", kTwoBanks, VANTREL_OK},
        StatusCase{"listed_past_the_first_read", farTable(), VANTREL_OK},
        StatusCase{"fifteen_bytes", kTwoBanks.substr(0, 15), VANTREL_ERROR_IO},
        StatusCase{"empty", "", VANTREL_ERROR_IO},
        StatusCase{"signature_lower_case",
                   twoBanksWith([](fixture::ArchiveSpec& plan) { plan.signature = "BIGb"; }),
                   VANTREL_ERROR_NOT_BIGB},
        StatusCase{"address_past_the_end",
                   twoBanksWith([](fixture::ArchiveSpec& plan) { plan.bnkAddr = INT32_MAX; }),
                   VANTREL_ERROR_BAD_TABLE_ADDRESS},
        StatusCase{"address_negative",
                   twoBanksWith([](fixture::ArchiveSpec& plan) { plan.bnkAddr = -2; }),
                   VANTREL_ERROR_BAD_TABLE_ADDRESS},
        StatusCase{"count_promises_one_more",
                   twoBanksWith([](fixture::ArchiveSpec& plan) { plan.count = 3; }),
                   VANTREL_ERROR_TABLE_TRUNCATED},
        StatusCase{"end_inside_a_name", kTwoBanks.substr(0, fixture::bankOffset(twoBanks(), 1) + 2),
                   VANTREL_ERROR_TABLE_TRUNCATED},
        StatusCase{"read_error_in_the_header", kTwoBanks, VANTREL_ERROR_IO, 8},
        StatusCase{"read_error_in_the_table", kTwoBanks, VANTREL_ERROR_IO, 16 + 4 + 10},
        StatusCase{"read_error_past_the_last_byte", kTwoBanks, VANTREL_OK, kTwoBanks.size()}),
    [](const testing::TestParamInfo<StatusCase>& param) { return std::string(param.param.label); });

// A name that opens nothing, and a descriptor that is none, are the
// console's "Wrong file name?", with the system's reason left in errno. A
// folder opens, but cannot be read.
TEST(Open, FailuresToOpenLeaveTheSystemsReason) {
    const fixture::TempDir dir;
    // A failure leaves no stale archive behind.
    vantrel_archive* held = nullptr;
    ASSERT_EQ(vantrel_open_memory(kTwoBanks.data(), kTwoBanks.size(), &held), VANTREL_OK);
    vantrel_archive* archive = held;
    errno = 0;
    EXPECT_EQ(vantrel_open_file((dir.path + "/missing.big").c_str(), &archive), VANTREL_ERROR_OPEN);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(archive, nullptr);
    // The -1 of an open that failed keeps that open's reason.
    errno = EACCES;
    EXPECT_EQ(vantrel_open_fd(-1, &archive), VANTREL_ERROR_OPEN);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(vantrel_open_fd(1000000, &archive), VANTREL_ERROR_OPEN);
    EXPECT_EQ(errno, EBADF);
    errno = 0;
    EXPECT_EQ(vantrel_open_file(dir.path.c_str(), &archive), VANTREL_ERROR_IO);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(archive, nullptr);
    vantrel_close(held);
}

// Where the system gave no reason, errno is 0 after the failure, whatever
// it held before, so that a caller never shows a stale one: too short, not
// BIGB, a damaged table, from a file and from a pipe. A read function's own
// errno stays.
TEST(Open, FailuresWithoutASystemReasonLeaveErrnoAtZero) {
    const fixture::TempDir dir;
    for (const auto& [bytes, status] :
         {std::pair{kTwoBanks.substr(0, 15), VANTREL_ERROR_IO},
          std::pair{twoBanksWith([](fixture::ArchiveSpec& plan) { plan.signature = "XIGB"; }),
                    VANTREL_ERROR_NOT_BIGB},
          std::pair{kTwoBanks.substr(0, 30), VANTREL_ERROR_TABLE_TRUNCATED}}) {
        const std::string path = dir.path + "/a.big";
        fixture::writeFile(path, bytes);
        for (const bool fromPipe : {false, true}) {
            std::array<int, 2> ends{};
            int fd = -1;
            if (fromPipe) {
                ASSERT_EQ(pipe(ends.data()), 0);
                ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()),
                          static_cast<ssize_t>(bytes.size()));
                close(ends[1]);
                fd = ends[0];
            } else {
                fd = open(path.c_str(), O_RDONLY);
            }
            vantrel_archive* archive = nullptr;
            errno = EPERM;
            vantrel_status got = vantrel_open_fd(fd, &archive);
            if (got == VANTREL_OK) {
                errno = EPERM;
                got = vantrel_read_banks(archive);
            }
            EXPECT_EQ(got, status) << fromPipe;
            EXPECT_EQ(errno, 0) << vantrel_status_name(status) << " " << fromPipe;
            vantrel_close(archive);
            close(fd);
        }
    }
    const auto failing = [](void*, std::int64_t, void*, std::size_t) -> std::int64_t {
        errno = ENXIO;
        return -1;
    };
    vantrel_archive* archive = nullptr;
    errno = 0;
    EXPECT_EQ(vantrel_open_reader(failing, -1, nullptr, &archive), VANTREL_ERROR_IO);
    EXPECT_EQ(errno, ENXIO);
}

// Opening reads the header and nothing more, so that a caller can show it
// while the table is still on its way: a stream that fails every read after
// the first (the header's 16 bytes) opens, and only the table then fails.
TEST(Open, ReadsTheHeaderAlone) {
    Device device{kTwoBanks, SIZE_MAX, 16};
    vantrel_archive* archive = nullptr;
    ASSERT_EQ(fixture::openDevice(device, false, &archive), VANTREL_OK);
    EXPECT_EQ(device.reads, 1U);
    const vantrel_header* header = vantrel_archive_header(archive);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(std::string(header->signature, 4), "BIGB");
    EXPECT_EQ(header->version, 1);
    EXPECT_EQ(header->bank_address, 16);
    EXPECT_EQ(header->unknown, 0);
    EXPECT_EQ(vantrel_archive_bank_count(archive), 0U);
    device.failAt = 16;
    EXPECT_EQ(vantrel_read_banks(archive), VANTREL_ERROR_IO);
    // A second call answers as the first did, reading nothing.
    const auto reads = device.reads;
    EXPECT_EQ(vantrel_read_banks(archive), VANTREL_ERROR_IO);
    EXPECT_EQ(device.reads, reads);
    vantrel_close(archive);
}

// Lists bytes from a real pipe whose reader gets the first `split` bytes in
// one read and the rest after: the writer waits until the pipe is empty
// before it writes the rest.
Listed listThroughPipe(const std::string& bytes, std::size_t split) {
    std::array<int, 2> ends{};
    if (pipe(ends.data()) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    std::thread writer([&] {
        const auto put = [&](std::size_t from, std::size_t to) {
            for (std::size_t done = from; done < to;) {
                const auto wrote = write(ends[1], bytes.data() + done, to - done);
                if (wrote <= 0) {
                    return;
                }
                done += static_cast<std::size_t>(wrote);
            }
        };
        put(0, split);
        int waiting = 1;
        for (int tries = 0; waiting > 0 && tries < 5000; ++tries) {
            ioctl(ends[0], FIONREAD, &waiting);
            if (waiting > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        put(split, bytes.size());
        close(ends[1]);
    });
    Listed listed =
        listOpened([&](vantrel_archive** archive) { return vantrel_open_fd(ends[0], archive); });
    writer.join();
    close(ends[0]);
    return listed;
}

// Descriptors this process has open.
std::size_t openDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// Once the table has been read, the archive reads nothing more and holds
// nothing of its source: the file it opened is closed, and memory, a
// descriptor or a reader may go, while the records and the report stay.
TEST(Open, TheSourceMayGoOnceTheTableIsRead) {
    const fixture::TempDir dir;
    const std::string path = dir.path + "/a.big";
    fixture::writeFile(path, kTwoBanks);
    const std::string expected = fixture::expectedListing(twoBanks());
    const auto reportOf = [](vantrel_archive* archive) {
        std::string text;
        vantrel_write_header(archive, fixture::appendTo, &text);
        vantrel_write_banks(archive, 0, SIZE_MAX, VANTREL_NAMES_STORED, fixture::appendTo, &text);
        vantrel_close(archive);
        return text;
    };

    const std::size_t before = openDescriptors();
    vantrel_archive* archive = nullptr;
    ASSERT_EQ(vantrel_open_file(path.c_str(), &archive), VANTREL_OK);
    EXPECT_EQ(openDescriptors(), before + 1);
    ASSERT_EQ(vantrel_read_banks(archive), VANTREL_OK);
    EXPECT_EQ(openDescriptors(), before) << "the file stays open after the table";
    EXPECT_EQ(reportOf(archive), expected);

    std::string bytes = kTwoBanks;
    ASSERT_EQ(vantrel_open_memory(bytes.data(), bytes.size(), &archive), VANTREL_OK);
    ASSERT_EQ(vantrel_read_banks(archive), VANTREL_OK);
    std::fill(bytes.begin(), bytes.end(), '#');
    bytes = std::string();
    EXPECT_EQ(reportOf(archive), expected);

    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_EQ(vantrel_open_fd(fd, &archive), VANTREL_OK);
    ASSERT_EQ(vantrel_read_banks(archive), VANTREL_OK);
    close(fd);
    EXPECT_EQ(reportOf(archive), expected);

    Device device{kTwoBanks};
    ASSERT_EQ(fixture::openDevice(device, false, &archive), VANTREL_OK);
    EXPECT_EQ(vantrel_read_banks(archive), VANTREL_OK);
    device.failAt = 0;
    const std::size_t reads = device.reads;
    EXPECT_EQ(vantrel_read_banks(archive), VANTREL_OK);
    EXPECT_EQ(reportOf(archive), expected);
    EXPECT_EQ(device.reads, reads);
}

// A table that starts inside the header (bank address 0, 4, 8 or 12) takes
// its count, and maybe its first entries, from the header's own bytes. From
// a stream, which cannot go back, the library reads them from the header it
// holds, whatever pieces the stream hands out: after every split of the
// header from 1 to 20 bytes, from a reader and from a real pipe, and in
// pieces of every size from 1 to 20, the listing equals the file's.
TEST(Streams, TableInsideTheHeaderListsAsFromAFile) {
    const fixture::TempDir dir;
    for (const std::int32_t address : {0, 4, 8, 12}) {
        fixture::ArchiveSpec plan = twoBanks();
        plan.bnkAddr = address;
        plan.version = 3;  // the count, from 4
        plan.unknown = 2;  // the count, from 12
        const std::string bytes = fixture::buildArchive(plan) + std::string(200, '\0');
        const Listed file = listThrough(Way::kFile, bytes, dir);
        if (address != 0) {
            EXPECT_EQ(file.status, VANTREL_OK) << address;
        }
        for (std::size_t split = 1; split <= 20; ++split) {
            for (const bool splitOnce : {true, false}) {
                // Once: the first read hands out split bytes, the rest after.
                // Otherwise every read hands out split bytes.
                struct Split {
                    Device device;
                    std::size_t first;
                    bool once;
                } stream{{bytes}, split, splitOnce};
                const auto read = [](void* user, std::int64_t offset, void* buffer,
                                     std::size_t size) -> std::int64_t {
                    auto& s = *static_cast<Split*>(user);
                    s.device.piece = s.once && s.device.position > 0 ? SIZE_MAX : s.first;
                    return fixture::readDeviceOn(&s.device, offset, buffer, size);
                };
                const Listed listed = listOpened([&](vantrel_archive** archive) {
                    return vantrel_open_reader(read, -1, &stream, archive);
                });
                EXPECT_FALSE(stream.device.wentBack);
                EXPECT_EQ(listed.status, file.status) << address << " split " << split;
                EXPECT_TRUE(listed.report == file.report) << address << " split " << split;
            }
            const Listed piped = listThroughPipe(bytes, split);
            EXPECT_EQ(piped.status, file.status) << address << " pipe split " << split;
            EXPECT_TRUE(piped.report == file.report) << address << " pipe split " << split;
        }
    }
}

// The console's report, written from the library's records alone with the
// tests' own writer: the header's lines, then the trace line and each bank,
// or the failure's message.
std::string reportFromRecords(const std::string& bytes) {
    vantrel_archive* archive = nullptr;
    vantrel_status status = vantrel_open_memory(bytes.data(), bytes.size(), &archive);
    std::string report;
    if (status == VANTREL_OK) {
        const vantrel_header& header = *vantrel_archive_header(archive);
        report = fixture::headerLines(header.version, header.bank_address, header.unknown);
        status = vantrel_read_banks(archive);
    }
    if (status == VANTREL_OK) {
        report += fixture::kTrace;
        std::vector<vantrel_bank> banks(vantrel_archive_bank_count(archive));
        EXPECT_EQ(vantrel_archive_banks(archive, 0, banks.size(), banks.data()), banks.size());
        for (const vantrel_bank& bank : banks) {
            EXPECT_EQ(std::strlen(bank.name), bank.name_size);
            report += fixture::bankBlock(std::string(bank.name, bank.name_size), bank.id,
                                         bank.entries, bank.index_offset, bank.block_size);
        }
    } else {
        report += vantrel_status_message(status);
    }
    vantrel_close(archive);
    return report;
}

// Every archive of the corpus, intact, damaged and with hostile names: the
// records and the library's own report say what the console prints.
TEST(Records, AreWhatTheConsolePrints) {
    const std::vector<fixture::NamedArchive> archives = fixture::everyArchive();

    const fixture::TempDir dir;
    for (const auto& [name, bytes] : archives) {
        const auto console = fixture::runConsoleOn(VANTREL_EXE, dir, bytes);
        ASSERT_TRUE(console.out.starts_with(kPrompt + "\n")) << name;
        const std::string printed = console.out.substr(kPrompt.size() + 1);

        EXPECT_TRUE(reportFromRecords(bytes) == printed) << name;
        const Listed listed = listThrough(Way::kMemory, bytes, dir);
        EXPECT_TRUE(listed.report + (listed.status == VANTREL_OK ? "" : listed.message) == printed)
            << name;
        EXPECT_EQ(console.status, listed.status == VANTREL_OK ? 0 : 1) << name;
    }
}

struct RangeCase {
    std::size_t first;
    std::size_t count;
    std::size_t copied;  // of banks first on
};

// vantrel_archive_banks copies what lies in the table of the range asked
// for, and never writes past what it copies.
TEST(Records, BanksAreCopiedWithinTheTable) {
    fixture::ArchiveSpec plan;
    plan.banks = {{"a", 0, 0, 0, 0, 0}, {"b", 1, 0, 0, 0, 0}, {"c", 2, 0, 0, 0, 0}};
    const std::string bytes = fixture::buildArchive(plan);
    vantrel_archive* archive = nullptr;
    ASSERT_EQ(vantrel_open_memory(bytes.data(), bytes.size(), &archive), VANTREL_OK);
    ASSERT_EQ(vantrel_read_banks(archive), VANTREL_OK);
    for (const RangeCase& c :
         {RangeCase{0, 3, 3}, RangeCase{0, 10, 3}, RangeCase{1, 1, 1}, RangeCase{2, 5, 1},
          RangeCase{3, 1, 0}, RangeCase{4, 2, 0}, RangeCase{SIZE_MAX, 1, 0},
          RangeCase{1, SIZE_MAX, 2}, RangeCase{0, 0, 0}}) {
        std::array<vantrel_bank, 4> out{};
        for (auto& bank : out) {
            bank.id = -7;
        }
        EXPECT_EQ(vantrel_archive_banks(archive, c.first, c.count, out.data()), c.copied)
            << c.first << " " << c.count;
        for (std::size_t index = 0; index < out.size(); ++index) {
            const bool copied = index < c.copied;
            EXPECT_EQ(out[index].id, copied ? static_cast<std::int32_t>(c.first + index) : -7);
        }
    }
    EXPECT_EQ(vantrel_archive_banks(archive, 0, 0, nullptr), 0U);
    vantrel_close(archive);
}

// vantrel_screen_name gives the screen rule's form of any bytes: the table
// the terminal tests hold, each name as a bank keeps it (50 bytes at most),
// and the stored forms copy the bytes.
TEST(ScreenName, FollowsTheScreenRule) {
    for (const auto& name : fixture::screenNames()) {
        const std::string kept = name.stored.substr(0, fixture::kKeptName);
        for (const auto& [form, shown] :
             {std::pair{VANTREL_NAMES_SCREEN_UTF8, name.utf8},
              std::pair{VANTREL_NAMES_SCREEN_BYTES, name.bytes},
              std::pair{VANTREL_NAMES_STORED, kept}, std::pair{VANTREL_NAMES_STORED_CRLF, kept}}) {
            // Room for exactly 4 bytes a byte and the terminator, then a guard.
            std::string out(4 * kept.size() + 2, '#');
            const std::size_t size =
                vantrel_screen_name(kept.data(), kept.size(), form, out.data());
            EXPECT_EQ(out.substr(0, size), shown) << form << " " << shown;
            EXPECT_EQ(out[size], '\0');
            EXPECT_EQ(out.back(), '#');
        }
    }
}

// A script reads each name of the table as its JSON text, in every form the
// JSON is written for, with the exact bytes beside it when they are not
// UTF-8.
TEST(JsonName, EachByteThatStartsNoCharacterIsOneReplacement) {
    const std::string bytes = fixture::buildArchive(fixture::hostileNames());
    vantrel_archive* archive = nullptr;
    ASSERT_EQ(vantrel_open_memory(bytes.data(), bytes.size(), &archive), VANTREL_OK);
    ASSERT_EQ(vantrel_read_banks(archive), VANTREL_OK);
    const auto& names = fixture::screenNames();
    for (const auto form : {VANTREL_NAMES_STORED, VANTREL_NAMES_SCREEN_UTF8,
                            VANTREL_NAMES_SCREEN_BYTES, VANTREL_NAMES_STORED_CRLF}) {
        std::string json;
        ASSERT_EQ(vantrel_write_json_as(archive, "a", 1, VANTREL_JSON_WHOLE, form,
                                        fixture::appendTo, &json),
                  VANTREL_OK);
        const auto document = fixture::readDocument(json);
        ASSERT_TRUE(document) << form;
        const auto* banks = document->find("banks");
        ASSERT_TRUE(banks != nullptr && banks->items.size() == names.size()) << form;
        for (std::size_t index = 0; index < names.size(); ++index) {
            const auto& bank = banks->items[index];
            const std::string kept = names[index].stored.substr(0, fixture::kKeptName);
            const auto* hex = bank.find("name_hex");
            EXPECT_EQ(bank.find("name")->text, names[index].json) << form << " " << index;
            EXPECT_EQ(hex != nullptr, names[index].json != kept) << form << " " << index;
        }
    }
    vantrel_close(archive);
}

// Written through a write function, a name of any length, in pieces: the
// same text as the whole name in one buffer, with no character cut at a
// piece's edge.
TEST(ScreenName, WrittenInPiecesIsTheWholeNamesForm) {
    std::string name;
    for (const auto& screen : fixture::screenNames()) {
        name += screen.stored;
    }
    for (int copy = 0; name.size() < 5000; ++copy) {
        name = std::string(static_cast<std::size_t>(1021 + copy), 'x') + "\xe2\x82\xac" + name;
    }
    for (const vantrel_name_form form : {VANTREL_NAMES_STORED, VANTREL_NAMES_SCREEN_UTF8,
                                         VANTREL_NAMES_SCREEN_BYTES, VANTREL_NAMES_STORED_CRLF}) {
        std::string whole(4 * name.size() + 1, '\0');
        whole.resize(vantrel_screen_name(name.data(), name.size(), form, whole.data()));
        std::string text;
        EXPECT_EQ(
            vantrel_write_screen_name(name.data(), name.size(), form, fixture::appendTo, &text),
            VANTREL_OK);
        EXPECT_EQ(text, whole) << form;
        const auto refuse = [](void*, const char*, std::size_t) { return 1; };
        EXPECT_EQ(vantrel_write_screen_name(name.data(), name.size(), form, refuse, nullptr),
                  VANTREL_ERROR_IO);
    }
    std::string text;
    EXPECT_EQ(vantrel_write_screen_name(nullptr, 0, VANTREL_NAMES_STORED, fixture::appendTo, &text),
              VANTREL_OK);
    EXPECT_EQ(vantrel_write_screen_name(nullptr, 1, VANTREL_NAMES_STORED, fixture::appendTo, &text),
              VANTREL_ERROR_ARGUMENT);
    EXPECT_EQ(vantrel_write_screen_name("a", 1, VANTREL_NAMES_STORED, nullptr, &text),
              VANTREL_ERROR_ARGUMENT);
    EXPECT_EQ(text, "");
}

// The listing's names in each form, and its own line ends as CR LF in the
// form for a Windows host that writes bytes.
TEST(Writing, ListingsTakeEachForm) {
    fixture::ArchiveSpec plan;
    plan.banks = {{"line\nend\r\x1b", 1, 2, 3, 4, 5}};
    const std::string bytes = fixture::buildArchive(plan);
    vantrel_archive* archive = nullptr;
    ASSERT_EQ(vantrel_open_memory(bytes.data(), bytes.size(), &archive), VANTREL_OK);
    ASSERT_EQ(vantrel_read_banks(archive), VANTREL_OK);
    const auto listing = [&](vantrel_name_form form, std::size_t first, std::size_t count) {
        std::string text;
        EXPECT_EQ(vantrel_write_banks(archive, first, count, form, fixture::appendTo, &text),
                  VANTREL_OK);
        return text;
    };
    const std::string block =
        "\nBank Information:\n\nBank Name: %\nBank ID: 1\tNumEntries: 2\n"
        "Index Offset: 3\nBlock Size: 5\n";
    const auto with = [&](const std::string& text, const std::string& name) {
        std::string filled = text;
        filled.replace(filled.find('%'), 1, name);
        return filled;
    };
    EXPECT_EQ(listing(VANTREL_NAMES_STORED, 0, 1),
              fixture::kTrace + with(block, "line\nend\r\x1b"));
    EXPECT_EQ(listing(VANTREL_NAMES_SCREEN_UTF8, 0, 1),
              fixture::kTrace + with(block, R"(line\x0aend\x0d\x1b)"));
    std::string crlf;
    for (const char c : fixture::kTrace + block) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    EXPECT_EQ(listing(VANTREL_NAMES_STORED_CRLF, 0, 1), with(crlf, "line\nend\r\x1b"));
    // From a bank past the first, no trace line; past the last, nothing.
    EXPECT_EQ(listing(VANTREL_NAMES_STORED, 1, 1), "");
    EXPECT_EQ(listing(VANTREL_NAMES_STORED, 0, 0), fixture::kTrace);
    vantrel_close(archive);
}

// A write that fails stops the writing at once, and is an IO status.
TEST(Writing, StopsAtTheFirstWriteThatFails) {
    fixture::ArchiveSpec plan;
    for (int index = 0; index < 20000; ++index) {
        plan.banks.push_back({"bank_" + std::to_string(index), index, 1, 2, 3, 4});
    }
    const std::string bytes = fixture::buildArchive(plan);
    vantrel_archive* archive = nullptr;
    ASSERT_EQ(vantrel_open_memory(bytes.data(), bytes.size(), &archive), VANTREL_OK);
    ASSERT_EQ(vantrel_read_banks(archive), VANTREL_OK);
    // Any value but 0 is a refusal: C's -1 as much as 1.
    struct Failing {
        int answer = 1;
        int calls = 0;
    };
    const auto fail = [](void* user, const char* /*data*/, std::size_t /*size*/) {
        auto& failing = *static_cast<Failing*>(user);
        ++failing.calls;
        return failing.answer;
    };
    const std::vector<std::function<vantrel_status(Failing&)>> writes{
        [&](Failing& f) { return vantrel_write_header(archive, fail, &f); },
        [&](Failing& f) {
            return vantrel_write_banks(archive, 0, SIZE_MAX, VANTREL_NAMES_STORED, fail, &f);
        },
        [&](Failing& f) { return vantrel_write_json(archive, "a.big", 5, fail, &f); },
        [&](Failing& f) {
            return vantrel_write_json_as(archive, "a.big", 5, VANTREL_JSON_PER_BANK,
                                         VANTREL_NAMES_SCREEN_BYTES, fail, &f);
        },
        [&](Failing& f) {
            return vantrel_write_json_as(archive, "a.big", 5, VANTREL_JSON_HEADER,
                                         VANTREL_NAMES_STORED, fail, &f);
        },
        [&](Failing& f) {
            return vantrel_write_json_error(archive, "a.big", 5, VANTREL_ERROR_OPEN, "why",
                                            VANTREL_NAMES_STORED, fail, &f);
        }};
    for (const int answer : {1, -1}) {
        for (const auto& write : writes) {
            Failing failing{answer};
            EXPECT_EQ(write(failing), VANTREL_ERROR_IO) << answer;
            EXPECT_EQ(failing.calls, 1);
        }
    }
    vantrel_close(archive);
}

// The JSON lines in each layout, and the error object for an archive whose
// table failed or that could not be opened, with its code, its reason and
// the header when it was read.
TEST(Writing, JsonLinesForEveryOutcome) {
    const std::string listed = fixture::buildArchive(twoBanks());
    const std::string truncated = listed.substr(0, 30);
    const std::string head =
        R"({"file": "a", "signature": "BIGB", "version": 1, "bank_address": 16, )"
        R"("unknown": 0, "bank_count": 2)";
    const std::string first =
        R"("name": "first", "id": 1, "entries": 2, "index_offset": 3, "index_size": 4, )"
        R"("block_size": 5)";
    const std::string next =
        R"("name": "next", "id": 9, "entries": 8, "index_offset": 7, "index_size": 6, )"
        R"("block_size": 5)";
    vantrel_archive* archive = nullptr;
    ASSERT_EQ(vantrel_open_memory(listed.data(), listed.size(), &archive), VANTREL_OK);
    std::string json;
    EXPECT_EQ(vantrel_write_json(archive, "a", 1, fixture::appendTo, &json), VANTREL_ERROR_ARGUMENT)
        << "before the table is read";
    ASSERT_EQ(vantrel_read_banks(archive), VANTREL_OK);
    const auto lines = [&](vantrel_json_layout layout) {
        std::string text;
        EXPECT_EQ(vantrel_write_json_as(archive, "a", 1, layout, VANTREL_NAMES_STORED,
                                        fixture::appendTo, &text),
                  VANTREL_OK);
        return text;
    };
    EXPECT_EQ(vantrel_write_json(archive, "a", 1, fixture::appendTo, &json), VANTREL_OK);
    EXPECT_EQ(json, head + ", \"banks\": [{" + first + "}, {" + next + "}]}\n");
    EXPECT_EQ(lines(VANTREL_JSON_WHOLE), json);
    EXPECT_EQ(lines(VANTREL_JSON_HEADER), head + "}\n");
    EXPECT_EQ(lines(VANTREL_JSON_PER_BANK), head + "}\n" + R"({"file": "a", "bank": 0, )" + first +
                                                "}\n" + R"({"file": "a", "bank": 1, )" + next +
                                                "}\n");
    EXPECT_EQ(vantrel_write_json_as(archive, "a", 1, static_cast<vantrel_json_layout>(3),
                                    VANTREL_NAMES_STORED, fixture::appendTo, &json),
              VANTREL_ERROR_ARGUMENT);
    vantrel_close(archive);

    // A failed table gives its error object, with the header, in every layout.
    ASSERT_EQ(vantrel_open_memory(truncated.data(), truncated.size(), &archive), VANTREL_OK);
    EXPECT_EQ(vantrel_read_banks(archive), VANTREL_ERROR_TABLE_TRUNCATED);
    const std::string failed =
        "{\"file\": \"b\xef\xbf\xbd\", \"file_hex\": \"62ff\", \"signature\": \"BIGB\", "
        "\"version\": 1, \"bank_address\": 16, \"unknown\": 0, "
        "\"error\": \"IO Error: Bank table is truncated\", \"code\": \"table_truncated\"}\n";
    for (const auto layout : {VANTREL_JSON_WHOLE, VANTREL_JSON_HEADER, VANTREL_JSON_PER_BANK}) {
        json.clear();
        EXPECT_EQ(vantrel_write_json_as(archive, "b\xff", 2, layout, VANTREL_NAMES_STORED,
                                        fixture::appendTo, &json),
                  VANTREL_OK);
        EXPECT_EQ(json, failed) << layout;
    }
    json.clear();
    EXPECT_EQ(vantrel_write_json_error(archive, "b", 1, VANTREL_ERROR_IO, "Input/output error",
                                       VANTREL_NAMES_STORED, fixture::appendTo, &json),
              VANTREL_OK);
    EXPECT_EQ(json,
              R"({"file": "b", "signature": "BIGB", "version": 1, "bank_address": 16, )"
              R"("unknown": 0, "error": "IO Error", "code": "io", "reason": "Input/output error"})"
              "\n");
    vantrel_close(archive);

    json.clear();
    EXPECT_EQ(
        vantrel_write_json_error(nullptr, "c", 1, VANTREL_ERROR_OPEN, "No such file or directory",
                                 VANTREL_NAMES_STORED, fixture::appendTo, &json),
        VANTREL_OK);
    EXPECT_EQ(json, R"({"file": "c", "error": "IO Error: Wrong file name?", "code": "open", )"
                    R"("reason": "No such file or directory"})"
                    "\n");
    json.clear();
    EXPECT_EQ(vantrel_write_json_error(nullptr, nullptr, 0, VANTREL_ERROR_NOT_BIGB, nullptr,
                                       VANTREL_NAMES_STORED, fixture::appendTo, &json),
              VANTREL_OK)
        << "an empty name may come as null";
    EXPECT_EQ(json, R"({"file": "", "error": "Error: Wrong File Type!", "code": "not_bigb"})"
                    "\n");
}

// For a screen that takes no UTF-8, the JSON holds printable ASCII alone:
// every character above U+007F as \uXXXX, a surrogate pair beyond U+FFFF,
// and a byte that starts no character as \ufffd. The hidden characters are
// escaped in either form, the others kept as UTF-8 in the other forms.
TEST(Writing, JsonForAScreenWithoutUtf8IsAscii) {
    fixture::ArchiveSpec plan;
    plan.banks = {{"caf\xc3\xa9 \xe2\x80\xa8\xf0\x9f\x98\x80\xf3\xa0\x80\x81\xff", 1, 2, 3, 4, 5}};
    const std::string bytes = fixture::buildArchive(plan);
    vantrel_archive* archive = nullptr;
    ASSERT_EQ(vantrel_open_memory(bytes.data(), bytes.size(), &archive), VANTREL_OK);
    ASSERT_EQ(vantrel_read_banks(archive), VANTREL_OK);
    const auto name = [&](vantrel_name_form form) {
        std::string text;
        EXPECT_EQ(vantrel_write_json_as(archive, "\xe6\x97\xa5", 3, VANTREL_JSON_PER_BANK, form,
                                        fixture::appendTo, &text),
                  VANTREL_OK);
        return text.substr(text.rfind("{\"file\""));
    };
    EXPECT_EQ(name(VANTREL_NAMES_SCREEN_BYTES),
              R"({"file": "\u65e5", "bank": 0, "name": "caf\u00e9 \u2028\ud83d\ude00\udb40\udc01)"
              R"(\ufffd", "name_hex": "636166c3a920e280a8f09f9880f3a08081ff", "id": 1, )"
              R"("entries": 2, "index_offset": 3, "index_size": 4, "block_size": 5})"
              "\n");
    for (const auto form :
         {VANTREL_NAMES_STORED, VANTREL_NAMES_SCREEN_UTF8, VANTREL_NAMES_STORED_CRLF}) {
        EXPECT_EQ(name(form),
                  "{\"file\": \"\xe6\x97\xa5\", \"bank\": 0, \"name\": \"caf\xc3\xa9 "
                  "\\u2028\xf0\x9f\x98\x80\\udb40\\udc01\xef\xbf\xbd\", "
                  "\"name_hex\": \"636166c3a920e280a8f09f9880f3a08081ff\", \"id\": 1, "
                  "\"entries\": 2, \"index_offset\": 3, \"index_size\": 4, \"block_size\": 5}\n")
            << form;
    }
    vantrel_close(archive);
}

// Every status has its message and its stable name.
TEST(Status, MessagesAndNames) {
    const std::vector<std::tuple<vantrel_status, std::string, std::string>> statuses{
        {VANTREL_OK, "", "ok"},
        {VANTREL_ERROR_OPEN, "IO Error: Wrong file name?", "open"},
        {VANTREL_ERROR_IO, "IO Error", "io"},
        {VANTREL_ERROR_NOT_BIGB, "Error: Wrong File Type!", "not_bigb"},
        {VANTREL_ERROR_BAD_TABLE_ADDRESS, "IO Error: Bad bank table address", "bad_table_address"},
        {VANTREL_ERROR_TABLE_TRUNCATED, "IO Error: Bank table is truncated", "table_truncated"},
        {VANTREL_ERROR_OUT_OF_MEMORY, "Error: Out of memory", "out_of_memory"},
        {VANTREL_ERROR_ARGUMENT, "Error: Invalid argument", "argument"}};
    for (const auto& [status, message, name] : statuses) {
        EXPECT_EQ(vantrel_status_message(status), message);
        EXPECT_EQ(vantrel_status_name(status), name);
    }
    EXPECT_STREQ(vantrel_version(), VANTREL_VERSION_STRING);
    EXPECT_EQ(std::string(VANTREL_VERSION_STRING), std::to_string(VANTREL_VERSION_MAJOR) + "." +
                                                       std::to_string(VANTREL_VERSION_MINOR) + "." +
                                                       std::to_string(VANTREL_VERSION_PATCH));
}

// Every enum parameter, given an integer that is none of its enum's values,
// as a C caller may give it: the argument's status, or its message and name,
// in every build; the values that are the enum's still work.
TEST(Arguments, ValuesOutsideAnEnumAreRefused) {
    const std::string bytes = fixture::buildArchive(twoBanks());
    vantrel_archive* archive = nullptr;
    ASSERT_EQ(vantrel_open_memory(bytes.data(), bytes.size(), &archive), VANTREL_OK);
    ASSERT_EQ(vantrel_read_banks(archive), VANTREL_OK);
    std::string text;
    for (const int wrong : {-1, 4, 8, 99, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(wrong);
        if (wrong != 4) {  // 4 is a form past the last, and a status that is one
            EXPECT_STREQ(vantrel_test_status_message(wrong), "Error: Invalid argument");
            EXPECT_STREQ(vantrel_test_status_name(wrong), "argument");
            EXPECT_EQ(vantrel_test_write_json_error(wrong, VANTREL_NAMES_STORED, fixture::appendTo,
                                                    &text),
                      VANTREL_ERROR_ARGUMENT);
        }
        EXPECT_EQ(vantrel_test_write_banks(archive, wrong, fixture::appendTo, &text),
                  VANTREL_ERROR_ARGUMENT);
        EXPECT_EQ(vantrel_test_write_json_as(archive, wrong, VANTREL_NAMES_STORED,
                                             fixture::appendTo, &text),
                  VANTREL_ERROR_ARGUMENT);
        EXPECT_EQ(vantrel_test_write_json_as(archive, VANTREL_JSON_WHOLE, wrong, fixture::appendTo,
                                             &text),
                  VANTREL_ERROR_ARGUMENT);
        EXPECT_EQ(vantrel_test_write_json_error(VANTREL_ERROR_IO, wrong, fixture::appendTo, &text),
                  VANTREL_ERROR_ARGUMENT);
        EXPECT_EQ(vantrel_test_write_screen_name(wrong, fixture::appendTo, &text),
                  VANTREL_ERROR_ARGUMENT);
        EXPECT_EQ(vantrel_test_write_csv(archive, wrong, fixture::appendTo, &text),
                  VANTREL_ERROR_ARGUMENT);
        std::string out(9, '#');
        EXPECT_EQ(vantrel_test_screen_name(wrong, out.data()), 0U);
        EXPECT_EQ(out, std::string(1, '\0') + std::string(8, '#'));
    }
    EXPECT_EQ(text, "") << "nothing written for a wrong value";
    // A failure must be one: VANTREL_OK is none.
    EXPECT_EQ(
        vantrel_test_write_json_error(VANTREL_OK, VANTREL_NAMES_STORED, fixture::appendTo, &text),
        VANTREL_ERROR_ARGUMENT);
    EXPECT_EQ(text, "");

    // The last value of each enum is still taken.
    EXPECT_STREQ(vantrel_test_status_name(VANTREL_ERROR_ARGUMENT), "argument");
    EXPECT_STREQ(vantrel_test_status_name(VANTREL_ERROR_OUT_OF_MEMORY), "out_of_memory");
    EXPECT_EQ(
        vantrel_test_write_banks(archive, VANTREL_NAMES_STORED_CRLF, fixture::appendTo, &text),
        VANTREL_OK);
    EXPECT_EQ(vantrel_test_write_json_as(archive, VANTREL_JSON_PER_BANK, VANTREL_NAMES_STORED_CRLF,
                                         fixture::appendTo, &text),
              VANTREL_OK);
    EXPECT_EQ(vantrel_test_write_json_error(VANTREL_ERROR_ARGUMENT, VANTREL_NAMES_STORED_CRLF,
                                            fixture::appendTo, &text),
              VANTREL_OK);
    EXPECT_EQ(vantrel_test_write_screen_name(VANTREL_NAMES_STORED_CRLF, fixture::appendTo, &text),
              VANTREL_OK);
    EXPECT_EQ(vantrel_test_write_csv(archive, VANTREL_NAMES_STORED_CRLF, fixture::appendTo, &text),
              VANTREL_OK);
    std::string out(9, '#');
    EXPECT_EQ(vantrel_test_screen_name(VANTREL_NAMES_SCREEN_BYTES, out.data()), 5U);
    EXPECT_EQ(out.substr(0, 6), std::string("a\\x1b") + '\0');
    EXPECT_NE(text, "");
    vantrel_close(archive);
}

// A null where a pointer is needed is the argument's status, or nothing, and
// never a crash.
TEST(Arguments, NullPointersAreRefused) {
    const std::string bytes = fixture::buildArchive(twoBanks());
    vantrel_archive* archive = nullptr;
    const auto read = [](void*, std::int64_t, void*, std::size_t) -> std::int64_t { return 0; };
    EXPECT_EQ(vantrel_open_file(nullptr, &archive), VANTREL_ERROR_ARGUMENT);
    EXPECT_EQ(vantrel_open_file("x", nullptr), VANTREL_ERROR_ARGUMENT);
    EXPECT_EQ(vantrel_open_fd(0, nullptr), VANTREL_ERROR_ARGUMENT);
    EXPECT_EQ(vantrel_open_memory(nullptr, 16, &archive), VANTREL_ERROR_ARGUMENT);
    EXPECT_EQ(vantrel_open_memory(nullptr, 1, &archive), VANTREL_ERROR_ARGUMENT);
    EXPECT_EQ(vantrel_open_memory(nullptr, 0, &archive), VANTREL_ERROR_IO);
    EXPECT_EQ(vantrel_open_memory(bytes.data(), bytes.size(), nullptr), VANTREL_ERROR_ARGUMENT);
    EXPECT_EQ(vantrel_open_reader(nullptr, 16, nullptr, &archive), VANTREL_ERROR_ARGUMENT);
    EXPECT_EQ(vantrel_open_reader(read, -2, nullptr, &archive), VANTREL_ERROR_ARGUMENT);
    EXPECT_EQ(vantrel_open_reader(read, 16, nullptr, nullptr), VANTREL_ERROR_ARGUMENT);
    EXPECT_EQ(archive, nullptr);
    EXPECT_EQ(vantrel_read_banks(nullptr), VANTREL_ERROR_ARGUMENT);
    EXPECT_EQ(vantrel_archive_header(nullptr), nullptr);
    EXPECT_EQ(vantrel_archive_bank_count(nullptr), 0U);
    vantrel_bank bank{};
    EXPECT_EQ(vantrel_archive_banks(nullptr, 0, 1, &bank), 0U);
    vantrel_close(nullptr);

    ASSERT_EQ(vantrel_open_memory(bytes.data(), bytes.size(), &archive), VANTREL_OK);
    EXPECT_EQ(vantrel_write_banks(archive, 0, 1, VANTREL_NAMES_STORED, fixture::appendTo, nullptr),
              VANTREL_ERROR_ARGUMENT)
        << "before the table is read";
    ASSERT_EQ(vantrel_read_banks(archive), VANTREL_OK);
    EXPECT_EQ(vantrel_archive_banks(archive, 0, 1, nullptr), 0U);
    std::string text;
    EXPECT_EQ(vantrel_write_header(nullptr, fixture::appendTo, &text), VANTREL_ERROR_ARGUMENT);
    EXPECT_EQ(vantrel_write_header(archive, nullptr, &text), VANTREL_ERROR_ARGUMENT);
    EXPECT_EQ(vantrel_write_banks(archive, 0, 1, VANTREL_NAMES_STORED, nullptr, &text),
              VANTREL_ERROR_ARGUMENT);
    EXPECT_EQ(vantrel_write_json(archive, nullptr, 1, fixture::appendTo, &text),
              VANTREL_ERROR_ARGUMENT);
    EXPECT_EQ(vantrel_write_json_as(nullptr, "a", 1, VANTREL_JSON_WHOLE, VANTREL_NAMES_STORED,
                                    fixture::appendTo, &text),
              VANTREL_ERROR_ARGUMENT);
    EXPECT_EQ(vantrel_write_json_as(archive, nullptr, 1, VANTREL_JSON_WHOLE, VANTREL_NAMES_STORED,
                                    fixture::appendTo, &text),
              VANTREL_ERROR_ARGUMENT);
    EXPECT_EQ(vantrel_write_json_as(archive, "a", 1, VANTREL_JSON_HEADER, VANTREL_NAMES_STORED,
                                    nullptr, &text),
              VANTREL_ERROR_ARGUMENT);
    EXPECT_EQ(vantrel_write_json_error(nullptr, nullptr, 1, VANTREL_ERROR_IO, nullptr,
                                       VANTREL_NAMES_STORED, fixture::appendTo, &text),
              VANTREL_ERROR_ARGUMENT);
    EXPECT_EQ(vantrel_write_json_error(nullptr, "a", 1, VANTREL_ERROR_IO, nullptr,
                                       VANTREL_NAMES_STORED, nullptr, &text),
              VANTREL_ERROR_ARGUMENT);
    EXPECT_EQ(text, "");
    EXPECT_EQ(vantrel_screen_name(nullptr, 1, VANTREL_NAMES_STORED, text.data()), 0U);
    EXPECT_EQ(vantrel_screen_name("a", 1, VANTREL_NAMES_STORED, nullptr), 0U);
    vantrel_close(archive);
}

#ifndef VANTREL_UNDER_ASAN
// The bytes of address space this process has taken.
std::uint64_t addressSpace() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// Runs step in a child process whose address space may grow by at most
// `more` bytes from where it stands once ready has run, and gives the status
// step returned.
vantrel_status inLittleMemory(const std::function<void()>& ready,
                              const std::function<vantrel_status()>& step, std::uint64_t more) {
    const pid_t child = fork();
    if (child == 0) {
        ready();
        const std::uint64_t limit = addressSpace() + more;
        const rlimit bound{limit, limit};
        if (setrlimit(RLIMIT_AS, &bound) != 0) {
            _exit(100);
        }
        _exit(static_cast<int>(step()));
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 100) << "the child failed";
    return static_cast<vantrel_status>(WIFEXITED(status) ? WEXITSTATUS(status) : 0);
}
#endif

// Memory that runs out is the out-of-memory status, from whichever call ran
// out: reading a table, or writing a listing (whose bank list it needs), and
// the table is then as it was, none or whole.
TEST(Memory, RunningOutIsAStatus) {
#ifdef VANTREL_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#else
    // A table of more than 64 MiB of records, more than any room that
    // another thread's arena may have left free in this process.
    constexpr std::size_t kBanks = 2'200'000;
    fixture::ArchiveSpec plan;
    plan.banks.assign(kBanks, fixture::BankSpec{"", 1, 2, 3, 4, 5});
    const std::string bytes = fixture::buildArchive(plan);
    vantrel_archive* archive = nullptr;
    EXPECT_EQ(inLittleMemory([&] { vantrel_open_memory(bytes.data(), bytes.size(), &archive); },
                             [&] {
                                 const vantrel_status status = vantrel_read_banks(archive);
                                 return vantrel_archive_bank_count(archive) == 0 &&
                                                vantrel_read_banks(archive) == status
                                            ? status
                                            : VANTREL_ERROR_ARGUMENT;
                             },
                             std::uint64_t{4} << 20),
              VANTREL_ERROR_OUT_OF_MEMORY);
    const auto discard = [](void*, const char*, std::size_t) { return 0; };
    EXPECT_EQ(inLittleMemory(
                  [&] {
                      vantrel_open_memory(bytes.data(), bytes.size(), &archive);
                      vantrel_read_banks(archive);
                  },
                  [&] {
                      const vantrel_status status = vantrel_write_banks(
                          archive, 0, SIZE_MAX, VANTREL_NAMES_STORED, discard, nullptr);
                      return vantrel_archive_bank_count(archive) == kBanks ? status
                                                                           : VANTREL_ERROR_ARGUMENT;
                  },
                  std::uint64_t{4} << 20),
              VANTREL_ERROR_OUT_OF_MEMORY);
#endif
}

// A table that fits takes little more memory than its records: 200,000
// banks with names in 64 MiB, which a store that gave a name more room than
// it holds would soon pass.
TEST(Memory, ATableThatFitsIsReadInLittleMoreThanItsRecords) {
#ifdef VANTREL_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#else
    constexpr std::size_t kBanks = 200'000;
    fixture::ArchiveSpec plan;
    for (std::size_t index = 0; index < kBanks; ++index) {
        plan.banks.push_back({"bank_" + std::to_string(index), 1, 2, 3, 4, 5});
    }
    const std::string bytes = fixture::buildArchive(plan);
    vantrel_archive* archive = nullptr;
    EXPECT_EQ(inLittleMemory([&] { vantrel_open_memory(bytes.data(), bytes.size(), &archive); },
                             [&] {
                                 const vantrel_status status = vantrel_read_banks(archive);
                                 vantrel_bank last{};
                                 return vantrel_archive_banks(archive, kBanks - 1, 1, &last) == 1 &&
                                                std::string(last.name) == "bank_199999"
                                            ? status
                                            : VANTREL_ERROR_ARGUMENT;
                             },
                             std::uint64_t{64} << 20),
              VANTREL_OK);
#endif
}

// A descriptor's archive starts where it stands, and the rest of the file
// from there bounds what a count may claim: a count that the bytes left
// cannot hold is refused at once, with nothing reserved for it, also 4 GiB
// into a file (a count that the whole file could hold, had the size been
// taken from its start, would not be).
TEST(Memory, ACountTheRestOfADescriptorCannotHoldIsRefusedAtOnce) {
#ifdef VANTREL_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#else
    const fixture::TempDir dir;
    const std::string path = dir.path + "/far.big";
    constexpr off_t kStart = off_t{4} << 30;
    fixture::ArchiveSpec plan = twoBanks();
    plan.count = 150'000'000;  // 3.3 GB of entries at the least
    const std::string bytes = fixture::buildArchive(plan);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), kStart), static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(lseek(fd, kStart, SEEK_SET), kStart);
    vantrel_archive* archive = nullptr;
    EXPECT_EQ(inLittleMemory([&] { vantrel_open_fd(fd, &archive); },
                             [&] { return vantrel_read_banks(archive); }, std::uint64_t{64} << 20),
              VANTREL_ERROR_TABLE_TRUNCATED);
    close(fd);
#endif
}

// The C++ header: an archive from a path, from memory and from a callable,
// its records and report, and its failures as vantrel::Error.
TEST(Cpp, ArchiveAndErrors) {
    const fixture::TempDir dir;
    const std::string bytes = fixture::buildArchive(twoBanks());
    fixture::writeFile(dir.path + "/a.big", bytes);
    const std::string expected = fixture::expectedListing(twoBanks());

    const vantrel::Archive fromPath = vantrel::Archive::open(dir.path + "/a.big");
    EXPECT_EQ(fromPath.signature(), "BIGB");
    EXPECT_EQ(fromPath.report(), expected);
    const vantrel::Archive fromMemory = vantrel::Archive::open(bytes.data(), bytes.size());
    ASSERT_EQ(fromMemory.banks().size(), 2U);
    EXPECT_STREQ(fromMemory.bank(1).name, "next");
    EXPECT_THROW((void)fromMemory.bank(2), std::out_of_range);
    vantrel::Archive fromReader = vantrel::Archive::openHeader(
        [&bytes](std::int64_t offset, void* buffer, std::size_t size) -> std::int64_t {
            const auto at = static_cast<std::size_t>(offset);
            const std::size_t got = std::min(size, bytes.size() - std::min(at, bytes.size()));
            std::memcpy(buffer, bytes.data() + at, got);
            return static_cast<std::int64_t>(got);
        },
        -1);
    EXPECT_EQ(fromReader.bankCount(), 0U);
    vantrel::Archive moved = std::move(fromReader);
    moved.readBanks();
    EXPECT_EQ(moved.report(), expected);
    EXPECT_EQ(moved.json("a"), vantrel::Archive::open(bytes.data(), bytes.size()).json("a"));

    // What was moved from holds no archive: every member says so, none crashes.
    const auto argument = [](const auto& member) {
        try {
            member();
            ADD_FAILURE() << "a moved-from Archive answered";
        } catch (const vantrel::Error& error) {
            EXPECT_EQ(error.status(), VANTREL_ERROR_ARGUMENT);
        }
    };
    vantrel::Archive& gone = fromReader;  // NOLINT(bugprone-use-after-move): the case
    argument([&] { gone.readBanks(); });  // NOLINT(clang-analyzer-cplusplus.Move)
    argument([&] { (void)gone.header(); });
    argument([&] { (void)gone.signature(); });
    argument([&] { (void)gone.bankCount(); });
    argument([&] { (void)gone.bank(0); });
    argument([&] { (void)gone.banks(); });
    argument([&] { (void)gone.report(); });
    argument([&] { (void)gone.json("a"); });
    argument([&] { (void)gone.get(); });

    // A descriptor, which stays open, read from where it stands.
    const int fd = open((dir.path + "/a.big").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(vantrel::Archive::open(fd).report(), expected);
    EXPECT_EQ(fcntl(fd, F_GETFD), FD_CLOEXEC);
    ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
    EXPECT_EQ(static_cast<std::size_t>(vantrel::Archive::openHeader(fd).header().bank_address),
              fixture::tableOffset(twoBanks()));
    close(fd);

    try {
        (void)vantrel::Archive::open(dir.path + "/missing.big");
        FAIL() << "opened a missing file";
    } catch (const vantrel::Error& error) {
        EXPECT_EQ(error.status(), VANTREL_ERROR_OPEN);
        EXPECT_STREQ(error.what(), "IO Error: Wrong file name?");
        EXPECT_STREQ(error.code(), "open");
    }
    // A callable that throws is a read error.
    try {
        (void)vantrel::Archive::open(
            [](std::int64_t, void*, std::size_t) -> std::int64_t { throw std::runtime_error("x"); },
            100);
        FAIL() << "opened an archive whose reads throw";
    } catch (const vantrel::Error& error) {
        EXPECT_STREQ(error.code(), "io");
    }
}

}  // namespace
