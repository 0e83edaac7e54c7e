// The dialogue as a person and a driving script see it: at a real terminal,
// and with standard output a pipe, the prompt must arrive before any input is
// written, so an unflushed prompt fails these tests.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ArchiveBuilder.h"
#include "BigFunctions.h"
#include "Expected.h"
#include "IOFunctions.h"
#include "RunProgram.h"

namespace {

using Clock = std::chrono::steady_clock;

// Reads from the terminal or pipe until `until` shows up (with an empty
// `until`, until the program closes it), or the deadline passes.
void readUntil(int from, std::string& seen, const std::string& until, Clock::time_point deadline) {
    std::array<char, 4096> chunk{};
    while ((until.empty() || seen.find(until) == std::string::npos) && Clock::now() < deadline) {
        pollfd ready{from, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) {
            continue;
        }
        const auto got = read(from, chunk.data(), chunk.size());
        if (got <= 0) {
            return;  // the program has closed its end
        }
        seen.append(chunk.data(), static_cast<std::size_t>(got));
    }
}

std::string withoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

TEST(Terminal, PromptShowsBeforeInputAndTheSampleIsListed) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slaveName = ptsname(master);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setsid();
        const int slave = open(slaveName.c_str(), O_RDWR);
        if (slave < 0 || dup2(slave, STDIN_FILENO) < 0 || dup2(slave, STDOUT_FILENO) < 0 ||
            dup2(slave, STDERR_FILENO) < 0 || chdir(VANTREL_SOURCE_DIR) != 0) {
            _exit(127);
        }
        close(master);
        execl(VANTREL_EXE, VANTREL_EXE, static_cast<char*>(nullptr));
        _exit(127);
    }

    const auto deadline = Clock::now() + std::chrono::seconds(20);
    const std::string prompt = "Welcome to Vantrel! Please enter a filename: ";
    std::string seen;
    readUntil(master, seen, prompt, deadline);
    ASSERT_EQ(seen, prompt) << "the prompt did not appear before input was typed";

    const std::string typed = "examples/sample.big\n";
    ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    readUntil(master, seen, "", deadline);  // the terminal's echo, then the listing
    close(master);

    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string text = withoutCarriageReturns(seen);
    EXPECT_EQ(text.substr(0, prompt.size() + typed.size() + 1), prompt + typed + "\n");
    EXPECT_NE(text.find("\nRETURNING FROM FUNCTION\n"), std::string::npos);
    EXPECT_TRUE(
        text.ends_with("Bank Name: voices\nBank ID: 3\tNumEntries: 38\n"
                       "Index Offset: 2144\nBlock Size: 1024\n"));
}

// A script driving the program through pipes waits for the prompt before it
// answers. The C library flushes a line-buffered terminal before reading one,
// so only this test sees a prompt left in the buffer of a pipe.
TEST(Pipe, WholePromptArrivesBeforeInputIsWritten) {
    std::array<int, 2> toChild{};
    std::array<int, 2> fromChild{};
    ASSERT_EQ(pipe(toChild.data()), 0);
    ASSERT_EQ(pipe(fromChild.data()), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (dup2(toChild[0], STDIN_FILENO) < 0 || dup2(fromChild[1], STDOUT_FILENO) < 0 ||
            chdir(VANTREL_SOURCE_DIR) != 0) {
            _exit(127);
        }
        close(toChild[1]);
        close(fromChild[0]);
        execl(VANTREL_EXE, VANTREL_EXE, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);

    // Nothing is written until the prompt is seen, or the wait gives up.
    const std::string prompt = "Welcome to Vantrel! Please enter a filename: ";
    std::string seen;
    readUntil(fromChild[0], seen, prompt, Clock::now() + std::chrono::seconds(5));
    EXPECT_EQ(seen, prompt) << "the prompt did not arrive before input was written";

    const std::string typed = "examples/sample.big\n";
    ASSERT_EQ(write(toChild[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    close(toChild[1]);
    readUntil(fromChild[0], seen, "", Clock::now() + std::chrono::seconds(20));
    close(fromChild[0]);

    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(seen.starts_with(prompt + "\nBIGB\t\t\t\tVersion: 2\n")) << seen;
    EXPECT_TRUE(seen.ends_with("Index Offset: 2144\nBlock Size: 1024\n")) << seen;
}

// Standard output at a terminal is line buffered: every piece of text handed
// to it that holds a line break is written out at once. A terminal shows a
// long listing only as fast as the program hands it over in large pieces.
struct CountingTerminal {
    std::string text;
    std::size_t writes = 0;
};

ssize_t countWrite(void* cookie, const char* data, std::size_t size) {
    auto& terminal = *static_cast<CountingTerminal*>(cookie);
    terminal.text.append(data, size);
    ++terminal.writes;
    return static_cast<ssize_t>(size);
}

TEST(Terminal, LongListingIsWrittenInLargePieces) {
    fixture::ArchiveSpec plan;
    for (int index = 0; index < 100000; ++index) {
        plan.banks.push_back({"bank_" + std::to_string(index), index, 1, 2, 3, 4});
    }
    const fixture::TempDir dir;
    const std::string path = dir.path + "/a.big";
    fixture::writeFile(path, fixture::buildArchive(plan));

    CountingTerminal terminal;
    cookie_io_functions_t functions{};
    functions.write = countWrite;
    std::FILE* out = fopencookie(&terminal, "w", functions);
    ASSERT_NE(out, nullptr);
    // A Linux terminal's buffer: line buffered, 1 KiB.
    std::array<char, 1024> buffer{};
    ASSERT_EQ(std::setvbuf(out, buffer.data(), _IOLBF, buffer.size()), 0);

    std::vector<std::uint8_t> buf(kScratchSize);
    ArchiveStream input = openBig(path.c_str(), buf);
    HEADER header;
    getHeader(buf, header);
    getBank(header.bnkAddr, buf, input, out);
    std::fclose(out);

    const auto expected = fixture::expectedListing(plan);
    EXPECT_TRUE(terminal.text == expected.substr(expected.find(fixture::kTrace)))
        << "the listing differs";
    // About 10 MB of listing, handed over 64 KiB at a time. The C library
    // still writes the tail of each piece that does not fill its buffer line
    // by line, so there are some 9,000 writes, but not one or more per bank.
    EXPECT_LE(terminal.writes, terminal.text.size() / 512) << terminal.writes << " writes";
}

}  // namespace
