// The dialogue as a person and a driving script see it: at a real terminal,
// and with standard output a pipe, the prompt must arrive before any input is
// written, so an unflushed prompt fails these tests. At a terminal a name's
// control bytes are shown as text; an archive from a pipe is listed as soon
// as its bytes arrive.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ArchiveBuilder.h"
#include "Expected.h"
#include "RunProgram.h"
#include "ScreenNames.h"
#include "programs/Console.h"
#include "vantrel/vantrel.h"

namespace {

using fixture::ScreenName;
using fixture::screenNames;
using Clock = std::chrono::steady_clock;

// Reads from the terminal or pipe until `until` shows up (with an empty
// `until`, until the program closes it), or the deadline passes. Returns true
// when the program closed its end.
bool readUntil(int from, std::string& seen, const std::string& until, Clock::time_point deadline) {
    std::array<char, 4096> chunk{};
    while ((until.empty() || seen.find(until) == std::string::npos) && Clock::now() < deadline) {
        pollfd ready{from, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) {
            continue;
        }
        const auto got = read(from, chunk.data(), chunk.size());
        if (got <= 0) {
            return true;  // the program has closed its end
        }
        seen.append(chunk.data(), static_cast<std::size_t>(got));
    }
    return false;
}

using fixture::kPrompt;

std::string withoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

struct TerminalRun {
    std::string seen;  // every byte the terminal showed, echo included
    int status = -1;
    bool promptFirst = false;  // the whole prompt came before anything was typed
};

// Runs the real program in workDir on a fresh pseudo-terminal, types `typed`
// once the prompt shows, and collects the screen until the program ends.
TerminalRun runAtTerminal(const std::string& workDir, const std::string& typed,
                          const decltype(fixture::TerminalOptions::env)& env = {}) {
    TerminalRun run;
    fixture::TerminalOptions options;
    options.workDir = workDir;
    options.env = env;
    const auto program = fixture::startOnTerminal(VANTREL_EXE, options);
    if (program.pid < 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return run;
    }
    const int master = program.terminal;

    const auto deadline = Clock::now() + std::chrono::seconds(20);
    readUntil(master, run.seen, kPrompt, deadline);
    run.promptFirst = run.seen == kPrompt;
    if (write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
        ADD_FAILURE() << "could not type the name";
    }
    readUntil(master, run.seen, "", deadline);  // the terminal's echo, then the listing
    close(master);

    int status = 0;
    if (waitpid(program.pid, &status, 0) == program.pid && WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    }
    return run;
}

TEST(Terminal, PromptShowsBeforeInputAndTheSampleIsListed) {
    const std::string typed = "examples/sample.big\n";
    const auto run = runAtTerminal(VANTREL_SOURCE_DIR, typed);
    EXPECT_TRUE(run.promptFirst) << "the prompt did not appear before input was typed";
    EXPECT_EQ(run.status, 0);
    const std::string text = withoutCarriageReturns(run.seen);
    EXPECT_EQ(text.substr(0, kPrompt.size() + typed.size() + 1), kPrompt + typed + "\n");
    EXPECT_NE(text.find("\nRETURNING FROM FUNCTION\n"), std::string::npos);
    EXPECT_TRUE(
        text.ends_with("Bank Name: voices\nBank ID: 3\tNumEntries: 38\n"
                       "Index Offset: 2144\nBlock Size: 1024\n"));
}

// The listing of every screen name, each shown as `shown` picks.
std::string screenListing(std::string (*shown)(const ScreenName&)) {
    std::string listing = fixture::headerLines(1, 16, 0) + fixture::kTrace;
    for (std::size_t i = 0; i < screenNames().size(); ++i) {
        listing +=
            fixture::bankBlock(shown(screenNames()[i]), static_cast<std::int32_t>(i), 2, 3, 5);
    }
    return listing;
}

std::string screenArchive(const fixture::TempDir& dir) {
    fixture::ArchiveSpec stored;
    for (std::size_t i = 0; i < screenNames().size(); ++i) {
        stored.banks.push_back({screenNames()[i].stored, static_cast<std::int32_t>(i), 2, 3, 4, 5});
    }
    fixture::writeFile(dir.path + "/a.big", fixture::buildArchive(stored));
    return "a.big\n";
}

struct LocaleCase {
    const char* label;
    decltype(fixture::TerminalOptions::env) env;
    bool utf8;
};

void PrintTo(const LocaleCase& c, std::ostream* os) {
    *os << c.label;
}

class ScreenForm : public testing::TestWithParam<LocaleCase> {};

TEST_P(ScreenForm, NamesAreShownTrueAndHarmless) {
    const auto& c = GetParam();
    const fixture::TempDir dir;
    const std::string typed = screenArchive(dir);

    const auto run = runAtTerminal(dir.path, typed, c.env);
    EXPECT_EQ(run.status, 0);
    const std::string expected = c.utf8
                                     ? screenListing([](const ScreenName& n) { return n.utf8; })
                                     : screenListing([](const ScreenName& n) { return n.bytes; });
    EXPECT_EQ(withoutCarriageReturns(run.seen), kPrompt + typed + "\n" + expected);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, ScreenForm,
    testing::Values(
        LocaleCase{"utf8", {{"LC_ALL", "C.UTF-8"}}, true},
        LocaleCase{"utf8_from_lang",
                   {{"LC_ALL", std::nullopt}, {"LC_CTYPE", std::nullopt}, {"LANG", "en_US.utf8"}},
                   true},
        // A variable set to nothing counts as unset.
        LocaleCase{
            "utf8_past_empty_ones", {{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", "C.UTF-8"}}, true},
        // Every common spelling: the charset alone, as macOS sets it, in
        // lower case, with a modifier.
        LocaleCase{"utf8_charset_alone", {{"LC_ALL", std::nullopt}, {"LC_CTYPE", "UTF-8"}}, true},
        LocaleCase{"utf8_word_alone", {{"LC_ALL", "utf8"}}, true},
        LocaleCase{"utf8_with_modifier", {{"LC_ALL", "en_US.utf8@euro"}}, true},
        LocaleCase{"utf8_with_underscore", {{"LC_ALL", "C.UTF_8"}}, true},
        // Near misses: characters below '-' in place of it, another form.
        LocaleCase{"utf_space_8", {{"LC_ALL", "C.UTF 8"}}, false},
        LocaleCase{"utf_plus_8", {{"LC_ALL", "en_US.UTF+8"}}, false},
        LocaleCase{"utf16", {{"LC_ALL", "en_US.UTF-16"}}, false},
        // A character set whose name sorts after UTF-8's.
        LocaleCase{"viscii", {{"LC_ALL", "vi_VN.VISCII"}}, false},
        LocaleCase{"utf8_in_the_modifier", {{"LC_ALL", "C@utf8"}}, false},
        // The first that is set decides, even when a later one says UTF-8.
        LocaleCase{"c", {{"LC_ALL", "C"}, {"LANG", "C.UTF-8"}}, false},
        LocaleCase{
            "latin1",
            {{"LC_ALL", std::nullopt}, {"LC_CTYPE", "de_DE.ISO-8859-1"}, {"LANG", "C.UTF-8"}},
            false},
        LocaleCase{"none",
                   {{"LC_ALL", std::nullopt}, {"LC_CTYPE", std::nullopt}, {"LANG", std::nullopt}},
                   false}),
    [](const testing::TestParamInfo<LocaleCase>& param) { return std::string(param.param.label); });

TEST(Pipe, ScreenNamesKeepTheirStoredBytes) {
    const fixture::TempDir dir;
    const std::string typed = screenArchive(dir);
    fixture::RunOptions options;
    options.workDir = dir.path;
    const auto run = fixture::runProgram(VANTREL_EXE, typed, options);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out == kPrompt + "\n" + screenListing([](const ScreenName& n) {
                               return n.stored.substr(0, 50);
                           }))
        << "a name's bytes changed on their way to a pipe";
}

// The dialogue through pipes: once the prompt is seen, the typed line is
// written in pieces, a pause before each. Returns what the program wrote,
// and its exit status.
std::pair<std::string, int> dialogueThroughPipes(const std::vector<std::string>& pieces,
                                                 bool nonBlocking) {
    std::array<int, 2> toChild{};
    std::array<int, 2> fromChild{};
    if (pipe(toChild.data()) != 0 || pipe(fromChild.data()) != 0) {
        return {"no pipe", -1};
    }
    if (nonBlocking) {
        fcntl(toChild[0], F_SETFL, fcntl(toChild[0], F_GETFL) | O_NONBLOCK);
    }
    const pid_t child = fork();
    if (child < 0) {
        return {"no fork", -1};
    }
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
    std::string seen;
    readUntil(fromChild[0], seen, kPrompt, Clock::now() + std::chrono::seconds(5));
    const bool prompted = seen == kPrompt;
    // A program that has ended makes a write fail, not end this process.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    for (const std::string& piece : pieces) {
        // Time for the program to find the pipe empty.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (write(toChild[1], piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) {
            break;
        }
    }
    close(toChild[1]);
    std::signal(SIGPIPE, previous);
    readUntil(fromChild[0], seen, "", Clock::now() + std::chrono::seconds(20));
    close(fromChild[0]);

    int status = 0;
    waitpid(child, &status, 0);
    if (!prompted) {
        return {"the prompt did not arrive before input was written: " + seen, -1};
    }
    return {seen, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// A script driving the program through pipes waits for the prompt before it
// answers. The C library flushes a line-buffered terminal before reading one,
// so only this test sees a prompt left in the buffer of a pipe. A standard
// input that is non-blocking (a script may leave it so) is waited on, as the
// library waits on an archive's: a pipe that is empty for a moment has not
// ended, and a line that comes in pieces is read whole.
TEST(Pipe, WholePromptArrivesBeforeInputIsWrittenAndTheLineIsWaitedFor) {
    for (const auto& [pieces, nonBlocking] : std::vector<std::pair<std::vector<std::string>, bool>>{
             {{"examples/sample.big\n"}, false},
             {{"examples/sample.big\n"}, true},
             {{"examples/", "sample.big", "\n"}, true}}) {
        SCOPED_TRACE(nonBlocking ? "non-blocking" : "blocking");
        const auto [seen, status] = dialogueThroughPipes(pieces, nonBlocking);
        EXPECT_EQ(status, 0) << seen;
        EXPECT_TRUE(seen.starts_with(kPrompt + "\nBIGB\t\t\t\tVersion: 2\n")) << seen;
        EXPECT_TRUE(seen.ends_with("Index Offset: 2144\nBlock Size: 1024\n")) << seen;
    }
}

// An archive from a named pipe whose writer keeps it open after the last
// byte, as a writer that waits for the listing before it closes does. The
// header must show as soon as its 16 bytes are in, before the table comes,
// and the whole listing must be written, and the program end, while the
// writer still holds the pipe.
TEST(Pipe, ArchiveWhoseWriterStaysOpenIsListedAtOnce) {
    const fixture::TempDir dir;
    const std::string fifo = dir.path + "/a.big";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string typed = dir.path + "/typed";
    fixture::writeFile(typed, "a.big\n");
    std::array<int, 2> fromChild{};
    ASSERT_EQ(pipe(fromChild.data()), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int in = open(typed.c_str(), O_RDONLY);
        if (in < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(fromChild[1], STDOUT_FILENO) < 0 ||
            chdir(dir.path.c_str()) != 0) {
            _exit(127);
        }
        close(fromChild[0]);
        execl(VANTREL_EXE, VANTREL_EXE, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fromChild[1]);

    // The writer's end opens once the program has opened the pipe to read.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    int writer = -1;
    while ((writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && Clock::now() < deadline) {
        poll(nullptr, 0, 1);
    }
    ASSERT_GE(writer, 0) << "the program never opened the archive";
    signal(SIGPIPE, SIG_IGN);  // a program that ends early must not end the test

    const auto plan = fixture::sampleSpec();
    const std::string bytes = fixture::buildArchive(plan);
    const std::string listing = fixture::expectedListing(plan);
    const std::string header = listing.substr(0, listing.find(fixture::kTrace));
    std::string seen;
    EXPECT_EQ(write(writer, bytes.data(), 16), 16);
    readUntil(fromChild[0], seen, header, deadline);
    EXPECT_EQ(seen, kPrompt + "\n" + header) << "the header did not show before the table came";

    const auto rest = static_cast<ssize_t>(bytes.size() - 16);
    EXPECT_EQ(write(writer, bytes.data() + 16, bytes.size() - 16), rest);
    const bool ended = readUntil(fromChild[0], seen, "", Clock::now() + std::chrono::seconds(10));
    EXPECT_TRUE(ended) << "the program waited for the writer to close the pipe";
    close(writer);
    close(fromChild[0]);

    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(seen, kPrompt + "\n" + listing);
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

    // As the console writes its listing there: through its report text.
    vantrel_archive* archive = nullptr;
    ASSERT_EQ(vantrel_open_file(path.c_str(), &archive), VANTREL_OK);
    EXPECT_EQ(vantrel_write_header(archive, writeTextTo, out), VANTREL_OK);
    EXPECT_EQ(vantrel_read_banks(archive), VANTREL_OK);
    EXPECT_EQ(vantrel_write_banks(archive, 0, SIZE_MAX, VANTREL_NAMES_STORED, writeTextTo, out),
              VANTREL_OK);
    vantrel_close(archive);
    std::fclose(out);

    EXPECT_TRUE(terminal.text == fixture::expectedListing(plan)) << "the listing differs";
    // About 10 MB of listing, handed over 64 KiB at a time. The C library
    // still writes the tail of each piece that does not fill its buffer line
    // by line, so there are some 9,000 writes, but not one or more per bank.
    EXPECT_LE(terminal.writes, terminal.text.size() / 512) << terminal.writes << " writes";
}

// What vantrel-list writes to a socket of packets, one string a write, and
// its exit status.
std::pair<std::vector<std::string>, int> writesOf(fixture::RunOptions options) {
    std::array<int, 2> ends{};
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends.data()) != 0) {
        return {{}, -1};
    }
    options.stdoutFd = ends[1];
    std::vector<std::string> writes;
    std::thread reader([&] {
        std::vector<char> packet(std::size_t{1} << 20);
        for (;;) {
            const auto got = recv(ends[0], packet.data(), packet.size(), 0);
            if (got <= 0) {
                return;
            }
            writes.emplace_back(packet.data(), static_cast<std::size_t>(got));
        }
    });
    const auto run = fixture::runProgram(VANTREL_LIST_EXE, "", options);
    close(ends[1]);
    reader.join();
    close(ends[0]);
    return {writes, run.status};
}

// vantrel-list's standard output, to a pipe or a socket, in the writes it
// was made in: a socket of packets keeps each write apart. Every write is
// whole lines, at most a pipe's 4,096 bytes, unless a line is longer than
// that (then its pieces go out as they come, and each piece of it that ends
// a line ends a write); and lines are gathered, not written one by one.
TEST(Pipe, ListingIsWrittenInWholeLinesOfAPipesPiece) {
    const fixture::TempDir dir;
    std::vector<std::string> args{"--json"};
    for (int file = 0; file < 240; ++file) {
        fixture::ArchiveSpec plan;
        // Lines from some 300 bytes to some 6 KiB, one in ten of the first
        // forty past a pipe's piece, then many short ones.
        const int banks = file >= 40 ? 1 : file % 10 == 9 ? 70 : 1 + (file * 7) % 30;
        for (int bank = 0; bank < banks; ++bank) {
            plan.banks.push_back({"bank_" + std::string(static_cast<std::size_t>(bank % 40), 'n'),
                                  bank, 1, 2, 3, 4});
        }
        const std::string name = "archive_" + std::to_string(file) + ".big";
        fixture::writeFile(dir.path + "/" + name, fixture::buildArchive(plan));
        args.push_back(name);
    }
    fixture::RunOptions options;
    options.workDir = dir.path;
    options.args = args;
    const std::string expected = fixture::runProgram(VANTREL_LIST_EXE, "", options).out;
    ASSERT_GT(expected.size(), 40U * 1000U);

    const auto [writes, status] = writesOf(options);
    EXPECT_EQ(status, 0);

    std::string all;
    for (const std::string& piece : writes) {
        all += piece;
    }
    ASSERT_EQ(all, expected);
    // Where each line of the output ends, and how long it is.
    const auto lineAt = [&](std::size_t at) {
        const std::size_t start = at == 0 ? 0 : expected.rfind('\n', at - 1) + 1;
        return expected.find('\n', start) + 1 - start;
    };
    std::size_t at = 0;
    std::size_t longLines = 0;
    for (std::size_t start = 0; start < expected.size(); start += lineAt(start)) {
        longLines += lineAt(start) > kPipeAtOnce ? 1 : 0;
    }
    EXPECT_GT(longLines, 0U);
    for (const std::string& piece : writes) {
        const bool atLineStart = at == 0 || expected[at - 1] == '\n';
        const bool inLongLine = lineAt(at) > kPipeAtOnce;
        EXPECT_TRUE(atLineStart || inLongLine) << "a write starts inside a line, at " << at;
        if (!inLongLine) {
            EXPECT_LE(piece.size(), kPipeAtOnce) << "at " << at;
            EXPECT_EQ(piece.back(), '\n') << "a write of short lines ends inside one, at " << at;
        }
        at += piece.size();
    }
    // Gathered: about one write per piece of a pipe, and a few for each long
    // line, not one for each line.
    EXPECT_LE(writes.size(), 2 * expected.size() / kPipeAtOnce + 3 * longLines + 2);
}

// Lines that fill a pipe's piece exactly, then one more: the full piece
// goes out as it stands, and the next line starts the next write.
TEST(Pipe, LinesThatFillAPipesPieceExactlyGoOutWhole) {
    const fixture::TempDir dir;
    fixture::ArchiveSpec plan;
    for (int bank = 0; bank < 18; ++bank) {
        plan.banks.push_back({"bank_" + std::to_string(bank), bank, 1, 2, 3, 4});
    }
    fixture::writeFile(dir.path + "/a", fixture::buildArchive(plan));
    fixture::RunOptions options;
    options.workDir = dir.path;
    options.args = {"--json", "a"};
    // The line of a FILE named by n bytes: the line of "a", and n - 1 more.
    const std::size_t base = fixture::runProgram(VANTREL_LIST_EXE, "", options).out.size() - 1;
    ASSERT_LT(base + 1, kPipeAtOnce / 2 - 100);
    ASSERT_GT(base + 255, kPipeAtOnce / 2 + 1);
    const std::size_t first = kPipeAtOnce / 2 - 1;  // held: less than half a piece
    const std::size_t second = kPipeAtOnce - first;
    std::vector<std::string> names;
    for (const std::size_t length : {first, second}) {
        names.emplace_back(length - base, 'n');
        fixture::writeFile(dir.path + "/" + names.back(), fixture::buildArchive(plan));
    }
    options.args = {"--json", names[0], names[1], "a"};
    const std::string expected = fixture::runProgram(VANTREL_LIST_EXE, "", options).out;
    ASSERT_EQ(expected.size(), kPipeAtOnce + base + 1);
    const auto [writes, status] = writesOf(options);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(writes, (std::vector<std::string>{expected.substr(0, kPipeAtOnce),
                                                expected.substr(kPipeAtOnce)}));
}

}  // namespace
