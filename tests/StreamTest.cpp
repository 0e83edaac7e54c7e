// The archive stream: the string reader, reads that cross the read-ahead
// window, read errors from files, pipes and terminals, and the pieces a pipe
// is read in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ArchiveBuilder.h"
#include "Devices.h"
#include "Expected.h"
#include "FileSource.h"
#include "IOFunctions.h"
#include "RunProgram.h"
#include "vantrel/vantrel.h"

namespace {

using namespace std::string_literals;
using namespace vantrel::core;

// A valid 16-byte header followed by payload, in a file opened as the library
// opens one; the stream stands at 16.
struct OpenedArchive {
    fixture::TempDir dir;
    std::vector<std::uint8_t> buf = std::vector<std::uint8_t>(kScratchSize);
    FileSource file;
    ArchiveStream input;

    explicit OpenedArchive(const std::string& payload) {
        const std::string path = dir.path + "/archive";
        fixture::ArchiveSpec plan;
        std::string bytes = fixture::buildArchive(plan).substr(0, kHeaderSize) + payload;
        fixture::writeFile(path, bytes);
        if (!openFileSource(path.c_str(), file)) {
            throw std::runtime_error("cannot open " + path);
        }
        input = openBig(sourceOf(file), buf);
    }
    OpenedArchive(const OpenedArchive&) = delete;
    OpenedArchive& operator=(const OpenedArchive&) = delete;
    OpenedArchive(OpenedArchive&&) = delete;
    OpenedArchive& operator=(OpenedArchive&&) = delete;
    ~OpenedArchive() { closeFileSource(file); }
};

struct StringCase {
    const char* label;
    std::string payload;
    std::optional<std::size_t> kept;
    std::string text;
    std::int64_t remaining;  // bytes left after the call
};

void PrintTo(const StringCase& c, std::ostream* os) {
    *os << c.label;
}

class FReadS : public testing::TestWithParam<StringCase> {};

TEST_P(FReadS, KeepsAtMostFiftyAndConsumesTheWholeString) {
    const auto& c = GetParam();
    OpenedArchive archive(c.payload);
    std::array<char, kNameFieldSize> str{};
    str.fill('#');

    const auto kept = fReadS(archive.input, str, kMaxNameChars);

    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(std::string(str.data()), c.text);
    EXPECT_EQ(bytesRemaining(archive.input), c.remaining);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FReadS,
    testing::Values(StringCase{"empty", "\0\x7Ftail"s, 0, "", 4},
                    StringCase{"fifty", std::string(50, 'a') + "\0\x01"s, 50, std::string(50, 'a'),
                               0},
                    StringCase{"sixty", std::string(50, 'b') + std::string(10, 'c') + "\0\x01tail"s,
                               50, std::string(50, 'b'), 4},
                    StringCase{"no_terminator", "abc", std::nullopt, "abc", 0},
                    StringCase{"long_no_terminator", std::string(70, 'd'), std::nullopt,
                               std::string(50, 'd'), 0},
                    StringCase{"no_skipped_byte", "abc\0"s, std::nullopt, "abc", 0}),
    [](const testing::TestParamInfo<StringCase>& param) { return std::string(param.param.label); });

TEST(ArchiveStream, ReadsAcrossTheReadAheadWindow) {
    // The window is 64 KiB; put a name and then five fields across its edges.
    constexpr std::int64_t kNear = 65536 - 5;
    std::string payload(static_cast<std::size_t>(kNear) - kHeaderSize, '\0');
    payload += "name-crossing-the-edge"s + "\0\x01"s;
    const auto fieldsAt = static_cast<std::int64_t>(kHeaderSize + payload.size());
    payload += std::string(131072 - static_cast<std::size_t>(fieldsAt) - 3, 'x');
    payload += "0123456789";
    OpenedArchive archive(payload);

    ASSERT_TRUE(seekTo(archive.input, kNear));
    std::array<char, kNameFieldSize> str{};
    EXPECT_EQ(fReadS(archive.input, str, kMaxNameChars), 22U);
    EXPECT_STREQ(str.data(), "name-crossing-the-edge");

    ASSERT_TRUE(seekTo(archive.input, 131072 - 3));
    std::array<std::uint8_t, 10> bytes{};
    ASSERT_TRUE(readBytes(archive.input, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789");
    EXPECT_FALSE(readBytes(archive.input, std::span(bytes).first(1)));

    // Back to the start, far outside the current window.
    ASSERT_TRUE(seekTo(archive.input, 0));
    ASSERT_TRUE(readBytes(archive.input, std::span(bytes).first(4)));
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "BIGB");
}

using fixture::Device;
using fixture::Listed;
using fixture::listOpened;

// Where the archive's bytes come from: a device read by position, one read as
// a stream, or a terminal's controlling side, a descriptor that cannot be
// positioned and that the library reads with the system's own read.
enum class Source { kFile, kPipe, kTerminal };

Listed listDevice(Device& device, bool positional) {
    return listOpened([&](vantrel_archive** archive) {
        return fixture::openDevice(device, positional, archive);
    });
}

Listed listDescriptor(int fd) {
    return listOpened([fd](vantrel_archive** archive) { return vantrel_open_fd(fd, archive); });
}

struct ReadErrorCase {
    const char* label;
    std::size_t gap;     // between the header and the bank table
    std::size_t failAt;  // bytes served before reads fail; SIZE_MAX: the whole archive
    Source source;
    bool listed;          // the whole listing is expected, and no message
    const char* message;  // otherwise, after the header lines
};

// Writes all of bytes to fd, as far as its reader takes them.
void writeAll(int fd, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const auto wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) {
            return;
        }
        done += static_cast<std::size_t>(wrote);
    }
}

// A terminal whose other side writes bytes and then closes: reading it gives
// those bytes, then fails (EIO). The writer runs beside the reader, since a
// terminal holds only a few KiB that nobody has read.
int terminalServing(const std::string& bytes, std::thread& writer) {
    const fixture::TerminalPair pair = fixture::openTerminalPair();
    const int terminal = pair.terminal;
    const int user = pair.user;
    termios mode{};
    if (user < 0 || tcgetattr(user, &mode) != 0) {
        if (user >= 0) {
            close(user);
            close(terminal);
        }
        return -1;
    }
    cfmakeraw(&mode);  // every byte through as it is
    tcsetattr(user, TCSANOW, &mode);
    writer = std::thread([user, &bytes] {
        writeAll(user, bytes);
        close(user);
    });
    return terminal;
}

void PrintTo(const ReadErrorCase& c, std::ostream* os) {
    *os << c.label;
}

class ReadError : public testing::TestWithParam<ReadErrorCase> {};

// The console's steps, on a device instead of a named file. Reads fail at
// the end of the listed cases' devices too: a read that asked for more than
// the listing needs would fail them (from a pipe whose writer holds it open
// after the last byte, it would wait).
TEST_P(ReadError, IsReportedUnlessEveryNeededByteArrived) {
    const auto& c = GetParam();
    fixture::ArchiveSpec plan;
    plan.gap = c.gap;
    plan.banks = {{"first", 1, 2, 3, 4, 5}, {"second", 6, 7, 8, 9, 10}};
    Device device{fixture::buildArchive(plan), c.failAt};
    device.failAt = std::min(device.failAt, device.bytes.size());
    const std::string served = device.bytes.substr(0, device.failAt);
    Listed listed;
    if (c.source == Source::kTerminal) {
        std::thread writer;
        const int terminal = terminalServing(served, writer);
        ASSERT_GE(terminal, 0);
        listed = listDescriptor(terminal);
        writer.join();
        close(terminal);
    } else {
        listed = listDevice(device, c.source == Source::kFile);
    }
    const auto& [report, message, status, banks] = listed;
    EXPECT_FALSE(device.wentBack);

    if (c.listed) {
        EXPECT_EQ(report, fixture::expectedListing(plan));
        EXPECT_EQ(message, "");
        EXPECT_EQ(status, VANTREL_OK);
    } else {
        const auto bnkAddr = static_cast<std::int32_t>(fixture::tableOffset(plan));
        EXPECT_EQ(report, c.failAt < kHeaderSize ? "" : fixture::headerLines(1, bnkAddr, 0));
        EXPECT_EQ(message, c.message);
        EXPECT_NE(status, VANTREL_OK);
    }
}

constexpr std::size_t kFarGap = 70000;

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadError,
    testing::Values(ReadErrorCase{"inside_the_header", 0, 10, Source::kFile, false, "IO Error"},
                    ReadErrorCase{"inside_the_count", 0, 18, Source::kFile, false, "IO Error"},
                    ReadErrorCase{"inside_the_table", 0, 16 + 4 + 3, Source::kFile, false,
                                  "IO Error"},
                    ReadErrorCase{"inside_the_last_fields", 0, 16 + 4 + 27 + 26 - 2, Source::kFile,
                                  false, "IO Error"},
                    ReadErrorCase{"inside_a_far_table", kFarGap, 16 + kFarGap + 4 + 30,
                                  Source::kFile, false, "IO Error"},
                    ReadErrorCase{"inside_the_table_of_a_pipe", 0, 16 + 4 + 3, Source::kPipe, false,
                                  "IO Error"},
                    ReadErrorCase{"before_a_far_table_of_a_pipe", kFarGap, 16 + 100, Source::kPipe,
                                  false, "IO Error"},
                    ReadErrorCase{"inside_the_table_of_a_terminal", 0, 16 + 4 + 3,
                                  Source::kTerminal, false, "IO Error"},
                    ReadErrorCase{"before_a_far_table_of_a_terminal", kFarGap, 16 + 100,
                                  Source::kTerminal, false, "IO Error"},
                    ReadErrorCase{"after_every_needed_byte", 0, SIZE_MAX, Source::kFile, true, ""},
                    ReadErrorCase{"after_every_needed_byte_of_a_far_table", kFarGap, SIZE_MAX,
                                  Source::kFile, true, ""},
                    ReadErrorCase{"after_every_needed_byte_of_a_pipe", kFarGap, SIZE_MAX,
                                  Source::kPipe, true, ""},
                    ReadErrorCase{"after_every_needed_byte_of_a_terminal", kFarGap, SIZE_MAX,
                                  Source::kTerminal, true, ""}),
    [](const testing::TestParamInfo<ReadErrorCase>& param) {
        return std::string(param.param.label);
    });

// A pipe whose writer closes inside the table has ended, not failed: the
// table is truncated, as in a short file.
TEST(ArchiveStream, PipeThatEndsInsideTheTableIsTruncated) {
    fixture::ArchiveSpec plan;
    plan.banks = {{"first", 1, 2, 3, 4, 5}, {"second", 6, 7, 8, 9, 10}};
    Device device{fixture::buildArchive(plan).substr(0, 16 + 4 + 30)};
    const auto listed = listDevice(device, false);
    EXPECT_EQ(listed.report, fixture::headerLines(1, 16, 0));
    EXPECT_EQ(listed.message, "IO Error: Bank table is truncated");
}

// Read system calls this process has made so far.
std::uint64_t readCalls() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "syscr:") {
            return value;
        }
    }
    return 0;
}

// A pipe is read in the pieces it delivers, not a few bytes at a time: a long
// table from a pipe takes few system calls, as from a file.
TEST(ArchiveStream, PipeIsReadInLargePieces) {
    fixture::ArchiveSpec plan;
    for (int index = 0; index < 20000; ++index) {
        plan.banks.push_back({"bank_" + std::to_string(index), index, 1, 2, 3, 4});
    }
    const std::string bytes = fixture::buildArchive(plan);
    std::array<int, 2> ends{};
    ASSERT_EQ(pipe(ends.data()), 0);
    std::thread writer([&] {
        writeAll(ends[1], bytes);
        close(ends[1]);
    });

    const auto before = readCalls();
    const auto listed = listDescriptor(ends[0]);
    const auto reads = readCalls() - before;
    writer.join();
    close(ends[0]);
    const std::string& report = listed.report;

    EXPECT_TRUE(report == fixture::expectedListing(plan)) << "the listing differs";
    // A pipe delivers at least a page at a time; allow a read per KiB.
    EXPECT_LE(reads, bytes.size() / 1024) << reads << " reads for " << bytes.size() << " bytes";
}

}  // namespace
