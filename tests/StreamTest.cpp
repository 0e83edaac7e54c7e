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
#include "BigFunctions.h"
#include "Expected.h"
#include "IOFunctions.h"
#include "RunProgram.h"
#include "Vantrel.h"

namespace {

using namespace std::string_literals;

// A valid 16-byte header followed by payload, opened; the stream stands at 16.
struct OpenedArchive {
    fixture::TempDir dir;
    std::vector<std::uint8_t> buf = std::vector<std::uint8_t>(kScratchSize);
    ArchiveStream input;

    explicit OpenedArchive(const std::string& payload) {
        const std::string path = dir.path + "/archive";
        fixture::ArchiveSpec plan;
        std::string bytes = fixture::buildArchive(plan).substr(0, kHeaderSize) + payload;
        fixture::writeFile(path, bytes);
        input = openBig(FilePtr(std::fopen(path.c_str(), "rb")), buf);
    }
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

// A device that serves the bytes of an archive and then fails every read
// (EIO) once failAt bytes have been read; with `positionable` false it also
// refuses every seek, as a pipe does.
struct FailingDevice {
    std::string bytes;
    std::size_t failAt = 0;
    std::size_t position = 0;
    std::size_t furthestAsked = 0;  // the end of the furthest read asked for
};

ssize_t deviceRead(void* cookie, char* data, std::size_t size) {
    auto& device = *static_cast<FailingDevice*>(cookie);
    device.furthestAsked = std::max(device.furthestAsked, device.position + size);
    if (device.position >= device.failAt) {
        errno = EIO;
        return -1;
    }
    const auto end = std::min({device.failAt, device.bytes.size(), device.position + size});
    const auto count = end - device.position;
    std::memcpy(data, device.bytes.data() + device.position, count);
    device.position = end;
    return static_cast<ssize_t>(count);
}

int deviceSeek(void* cookie, off64_t* offset, int whence) {
    auto& device = *static_cast<FailingDevice*>(cookie);
    const auto base = whence == SEEK_SET   ? 0
                      : whence == SEEK_CUR ? static_cast<off64_t>(device.position)
                                           : static_cast<off64_t>(device.bytes.size());
    if (base + *offset < 0) {
        errno = EINVAL;
        return -1;
    }
    device.position = static_cast<std::size_t>(base + *offset);
    *offset = base + *offset;
    return 0;
}

// Where the archive's bytes come from: a device that can be positioned, one
// that cannot (a pipe, read through the C library alone), or a terminal's
// controlling side, a descriptor that cannot be positioned and that the
// program reads with the system's own read.
enum class Source { kFile, kPipe, kTerminal };

// What the program's own inspection prints for an open archive, and the
// message of the failure that ends it.
struct Listed {
    std::string report;
    std::string message;
    int status = -1;
};

Listed listArchive(FilePtr file) {
    char* text = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&text, &length);
    if (out == nullptr) {
        throw std::runtime_error("open_memstream failed");
    }
    ARCHIVE archive;
    const Outcome outcome = inspect(std::move(file), archive, out);
    std::fclose(out);
    Listed listed{std::string(text, length), outcome.message == nullptr ? "" : outcome.message,
                  outcome.status};
    std::free(text);  // NOLINT(cppcoreguidelines-no-malloc): open_memstream's buffer
    // The report ends with the message, as the console prints it.
    if (listed.report.size() < listed.message.size() ||
        listed.report.compare(listed.report.size() - listed.message.size(), std::string::npos,
                              listed.message) != 0) {
        throw std::runtime_error("the message does not end the report");
    }
    listed.report.resize(listed.report.size() - listed.message.size());
    return listed;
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
FilePtr terminalServing(const std::string& bytes, std::thread& writer) {
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) {
        if (terminal >= 0) {
            close(terminal);
        }
        return nullptr;
    }
    const int user = open(ptsname(terminal), O_RDWR | O_NOCTTY);
    termios mode{};
    if (user < 0 || tcgetattr(user, &mode) != 0) {
        if (user >= 0) {
            close(user);
        }
        close(terminal);
        return nullptr;
    }
    cfmakeraw(&mode);  // every byte through as it is
    tcsetattr(user, TCSANOW, &mode);
    FilePtr file(fdopen(terminal, "rb"));
    if (!file) {
        close(user);
        close(terminal);
        return nullptr;
    }
    writer = std::thread([user, &bytes] {
        writeAll(user, bytes);
        close(user);
    });
    return file;
}

void PrintTo(const ReadErrorCase& c, std::ostream* os) {
    *os << c.label;
}

class ReadError : public testing::TestWithParam<ReadErrorCase> {};

// The program's own steps, on a device instead of a named file.
TEST_P(ReadError, IsReportedUnlessEveryNeededByteArrived) {
    const auto& c = GetParam();
    fixture::ArchiveSpec plan;
    plan.gap = c.gap;
    plan.banks = {{"first", 1, 2, 3, 4, 5}, {"second", 6, 7, 8, 9, 10}};
    FailingDevice device{fixture::buildArchive(plan), c.failAt};
    device.failAt = std::min(device.failAt, device.bytes.size());
    const std::string served = device.bytes.substr(0, device.failAt);
    std::thread writer;
    FilePtr file;
    if (c.source == Source::kTerminal) {
        file = terminalServing(served, writer);
    } else {
        cookie_io_functions_t functions{};
        functions.read = deviceRead;
        functions.seek = c.source == Source::kFile ? deviceSeek : nullptr;
        file.reset(fopencookie(&device, "rb", functions));
    }
    ASSERT_NE(file, nullptr);

    const auto [report, message, status] = listArchive(std::move(file));
    if (writer.joinable()) {
        writer.join();
    }

    if (c.listed) {
        EXPECT_EQ(report, fixture::expectedListing(plan));
        EXPECT_EQ(message, "");
        EXPECT_EQ(status, 0);
        // A pipe's writer may hold it open after the last byte: a read that
        // asks for more than the listing needs would wait for it.
        if (c.source == Source::kPipe) {
            EXPECT_LE(device.furthestAsked, device.bytes.size());
        }
    } else {
        const auto bnkAddr = static_cast<std::int32_t>(fixture::tableOffset(plan));
        EXPECT_EQ(report, c.failAt < kHeaderSize ? "" : fixture::headerLines(1, bnkAddr, 0));
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(status, 1);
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
    FailingDevice device{fixture::buildArchive(plan).substr(0, 16 + 4 + 30), SIZE_MAX};
    cookie_io_functions_t functions{};
    functions.read = deviceRead;
    FilePtr file(fopencookie(&device, "rb", functions));
    ASSERT_NE(file, nullptr);
    const auto listed = listArchive(std::move(file));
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
    FilePtr file(fdopen(ends[0], "rb"));
    ASSERT_NE(file, nullptr);
    std::thread writer([&] {
        writeAll(ends[1], bytes);
        close(ends[1]);
    });

    const auto before = readCalls();
    const auto listed = listArchive(std::move(file));
    const auto reads = readCalls() - before;
    writer.join();
    const std::string& report = listed.report;

    EXPECT_TRUE(report == fixture::expectedListing(plan)) << "the listing differs";
    // A pipe delivers at least a page at a time; allow a read per KiB.
    EXPECT_LE(reads, bytes.size() / 1024) << reads << " reads for " << bytes.size() << " bytes";
}

}  // namespace
