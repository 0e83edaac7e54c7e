// vantrel-list, the real executable: its command line, its text and JSON
// forms, several files, standard input, unwritable output and a terminal.
// The JSON is read back by a real parser (Python's json module).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "ArchiveBuilder.h"
#include "Expected.h"
#include "RunProgram.h"

namespace {

using namespace std::string_literals;

const std::string kUsage =
    "Usage: vantrel-list [--json] [--] FILE...\n"
    "List the header and the bank table of each BIGB archive FILE.\n"
    "With FILE -, read the archive from standard input.\n"
    "\n"
    "  --json     one JSON object per FILE, on one line each\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when every FILE was listed, 1 when any could not be\n"
    "listed or the output could not be written, 2 for a wrong command line.\n";

// A working directory holding the sample, a damaged archive and a file that
// is no archive.
struct Files {
    fixture::TempDir dir;
    Files() {
        fixture::writeFile(dir.path + "/a.big", fixture::buildArchive(fixture::sampleSpec()));
        fixture::ArchiveSpec damaged;
        damaged.count = 3;
        damaged.banks = {{"only", 1, 2, 3, 4, 5}};
        fixture::writeFile(dir.path + "/damaged.big", fixture::buildArchive(damaged));
        fixture::writeFile(dir.path + "/text.txt", "not an archive at all");
        fixture::ArchiveSpec names;
        names.banks = {{"caf\xe9\x1b", 1, -2, 3, -4, 5}};
        fixture::writeFile(dir.path + "/names.big", fixture::buildArchive(names));
    }
};

fixture::RunResult list(const Files& files, std::vector<std::string> args,
                        const std::string& input = "") {
    fixture::RunOptions options;
    options.workDir = files.dir.path;
    options.args = std::move(args);
    return fixture::runProgram(VANTREL_LIST_EXE, input, options);
}

const std::string& sampleListing() {
    static const std::string listing = fixture::expectedListing(fixture::sampleSpec());
    return listing;
}

struct OptionCase {
    const char* label;
    std::vector<std::string> args;
    int status;
    bool usageOnStdout;  // else on standard error, with nothing on standard output
};

void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << c.label;
}

class ListOptions : public testing::TestWithParam<OptionCase> {};

TEST_P(ListOptions, UsageGoesWhereItBelongs) {
    const auto& c = GetParam();
    const Files files;
    const auto run = list(files, c.args);
    EXPECT_EQ(run.status, c.status);
    if (c.usageOnStdout) {
        EXPECT_EQ(run.out, kUsage);
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, kUsage);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListOptions,
    testing::Values(OptionCase{"help", {"--help"}, 0, true},
                    OptionCase{"help_among_files", {"a.big", "--help"}, 0, true},
                    OptionCase{"no_file", {}, 2, false},
                    OptionCase{"json_but_no_file", {"--json"}, 2, false},
                    OptionCase{"only_the_separator", {"--"}, 2, false},
                    OptionCase{"unknown_long", {"--jsn", "a.big"}, 2, false},
                    OptionCase{"unknown_short", {"-j", "a.big"}, 2, false}),
    [](const testing::TestParamInfo<OptionCase>& param) { return std::string(param.param.label); });

TEST(List, VersionIsOneLine) {
    const Files files;
    const auto run = list(files, {"--version"});
    EXPECT_EQ(run.out, "vantrel-list " VANTREL_VERSION "\n");
    EXPECT_EQ(run.status, 0);
}

struct TextCase {
    const char* label;
    std::vector<std::string> args;
    std::string input;  // standard input
    std::string out;
    std::string err;
    int status;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.label;
}

class ListText : public testing::TestWithParam<TextCase> {};

TEST_P(ListText, PrintsTheConsolesReports) {
    const auto& c = GetParam();
    const Files files;
    const auto run = list(files, c.args, c.input);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.status);
}

std::vector<TextCase> textCases() {
    const std::string& sample = sampleListing();
    const std::string damagedHeader = fixture::headerLines(1, 16, 0);
    const std::string truncated = "IO Error: Bank table is truncated";
    const std::string sampleBytes = fixture::buildArchive(fixture::sampleSpec());
    return {
        // One FILE: exactly what the console prints after its prompt line.
        {"one_file", {"a.big"}, "", sample, "", 0},
        {"one_damaged_file",
         {"damaged.big"},
         "",
         damagedHeader + truncated,
         "vantrel-list: damaged.big: " + truncated + "\n",
         1},
        {"one_missing_file",
         {"missing.big"},
         "",
         "IO Error: Wrong file name?",
         "vantrel-list: missing.big: IO Error: Wrong file name?\n",
         1},
        // Several: a heading for each, an empty line between them; a failing
        // FILE among good ones does not stop the rest.
        {"several",
         {"a.big", "text.txt", "damaged.big", "a.big"},
         "",
         "==> a.big <==\n" + sample + "\n==> text.txt <==\nError: Wrong File Type!\n" +
             "\n==> damaged.big <==\n" + damagedHeader + truncated + "\n" + "\n==> a.big <==\n" +
             sample,
         "vantrel-list: text.txt: Error: Wrong File Type!\nvantrel-list: damaged.big: " +
             truncated + "\n",
         1},
        {"options_anywhere",
         {"a.big", "--", "--json"},
         "",
         "==> a.big <==\n" + sample + "\n==> --json <==\nIO Error: Wrong file name?\n",
         "vantrel-list: --json: IO Error: Wrong file name?\n",
         1},
        // "-" is standard input, read forward as a pipe is.
        {"standard_input", {"-"}, sampleBytes, sample, "", 0},
        {"standard_input_among_files",
         {"-", "a.big"},
         sampleBytes,
         "==> - <==\n" + sample + "\n==> a.big <==\n" + sample,
         "",
         0},
        {"empty_standard_input", {"-"}, "", "IO Error", "vantrel-list: -: IO Error\n", 1},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, ListText, testing::ValuesIn(textCases()),
                         [](const testing::TestParamInfo<TextCase>& param) {
                             return std::string(param.param.label);
                         });

TEST(List, UnwritableOutputIsNotSuccess) {
    fixture::ArchiveSpec plan;
    plan.banks.assign(3000, fixture::BankSpec{std::string(50, 'n'), 1, 2, 3, 4, 5});
    const fixture::TempDir dir;
    fixture::writeFile(dir.path + "/a.big", fixture::buildArchive(plan));
    fixture::writeFile(dir.path + "/small.big", fixture::buildArchive(fixture::sampleSpec()));
    // A long report fails while it is written, a short one only at the last
    // flush.
    for (const auto& args : std::vector<std::vector<std::string>>{{"a.big"},
                                                                  {"--json", "a.big"},
                                                                  {"--json", "small.big"},
                                                                  {"small.big", "small.big"},
                                                                  {"--version"}}) {
        fixture::RunOptions options;
        options.workDir = dir.path;
        options.args = args;
        options.stdoutPath = "/dev/full";
        const auto run = fixture::runProgram(VANTREL_LIST_EXE, "", options);
        EXPECT_EQ(run.status, 1) << args.front();
    }
}

// What a script reads from --json output, as tests/support/json_names.py
// prints it.
std::string parsed(const std::string& json) {
    fixture::RunOptions options;
    options.args = {VANTREL_SOURCE_DIR "/tests/support/json_names.py"};
    const auto run = fixture::runProgram(VANTREL_PYTHON, json, options);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

std::string hex(const std::string& bytes) {
    std::string text;
    for (const char c : bytes) {
        std::array<char, 3> pair{};
        std::snprintf(pair.data(), pair.size(), "%02x", static_cast<unsigned char>(c));
        text += pair.data();
    }
    return text;
}

// What json_names.py must print for a plan listed from file.
std::string parsedPlan(const std::string& file, const fixture::ArchiveSpec& plan) {
    std::string text = "file " + hex(file) + "\nheader " + plan.signature + " " +
                       std::to_string(plan.version) + " " +
                       std::to_string(plan.bnkAddr.value_or(
                           static_cast<std::int32_t>(fixture::tableOffset(plan)))) +
                       " " + std::to_string(plan.unknown) + "\n";
    for (const auto& bank : plan.banks) {
        text += "bank " + hex(bank.name.substr(0, 50)) + " " + std::to_string(bank.id) + " " +
                std::to_string(bank.numEntries) + " " + std::to_string(bank.indexStart) + " " +
                std::to_string(bank.indexSize) + " " + std::to_string(bank.blockSize) + "\n";
    }
    return text;
}

// Names that a script must get back byte for byte, and that must never stand
// raw in the output: invalid UTF-8, C1 controls as bytes and as characters,
// bidi and zero-width characters, CR, LF, ESC, quotes and backslashes, a
// character cut at byte 50, and names far longer than the 50 bytes kept.
fixture::ArchiveSpec hostilePlan() {
    fixture::ArchiveSpec plan;
    plan.version = -1;
    plan.unknown = INT32_MIN;
    const std::vector<std::string> names = {
        "plain",
        "",
        "bad\xff\xfe",
        "lone\x80 and \xc3",
        "surrogate\xed\xa0\x80",
        "overlong\xc0\xaf",
        "c1\xc2\x9b\x33\x31m\xc2\x8d",  // U+009B "31m", U+008D
        "raw\x9b\x32J",                 // 9B "2J"
        "invoice\xe2\x80\xaegnp.exe",
        "zero\xe2\x80\x8b\xef\xbb\xbf\xe2\x81\xa6",
        "line\r\nbreak\x1b[2J\x07\x7f",
        "quote\"back\\slash/",
        "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xf0\x9f\x98\x80",
        std::string(49, 'a') + "\xc3\xa9",
        std::string(48, 'b') + "\xe2\x82\xac",
        std::string(70000, 'x'),
        std::string(70000, '\x9b'),
    };
    std::int32_t id = 0;
    for (const auto& name : names) {
        plan.banks.push_back({name, id, INT32_MAX - id, INT32_MIN + id, -id, id * 1000});
        ++id;
    }
    for (; id < 10000; ++id) {
        plan.banks.push_back({"bank_" + std::to_string(id), id, id, id, id, id});
    }
    return plan;
}

TEST(ListJson, ScriptsGetTheExactBytesAndNoRawControls) {
    const fixture::TempDir dir;
    const auto plan = hostilePlan();
    const std::string file = "hostile\xe2\x80\xae\n\xff.big";
    fixture::writeFile(dir.path + "/" + file, fixture::buildArchive(plan));
    fixture::writeFile(dir.path + "/a.big", fixture::buildArchive(fixture::sampleSpec()));
    fixture::RunOptions options;
    options.workDir = dir.path;
    options.args = {"--json", file, "a.big"};
    const auto run = fixture::runProgram(VANTREL_LIST_EXE, "", options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(parsed(run.out) ==
                parsedPlan(file, plan) + parsedPlan("a.big", fixture::sampleSpec()))
        << "what the parser read differs from the archives";
}

TEST(ListJson, ShowsEachFailureAndListsTheRest) {
    const Files files;
    const std::string sampleBytes = fixture::buildArchive(fixture::sampleSpec());
    const auto run = list(
        files, {"--json", "damaged.big", "-", "missing.big", "text.txt", "names.big"}, sampleBytes);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              R"({"file": "damaged.big", "error": "IO Error: Bank table is truncated"})"
              "\n" +
                  std::string(R"({"file": "-", "signature": "BIGB", "version": 2, )"
                              R"("bank_address": 16, "unknown": 7, "banks": [)"
                              R"({"name": "music", "id": 1, "entries": 12, "index_offset": 128, )"
                              R"("index_size": 96, "block_size": 2048}, )"
                              R"({"name": "sound_effects", "id": 2, "entries": 240, )"
                              R"("index_offset": 224, "index_size": 1920, "block_size": 4096}, )"
                              R"({"name": "voices", "id": 3, "entries": 38, )"
                              R"("index_offset": 2144, "index_size": 304, "block_size": 1024}]})"
                              "\n") +
                  R"({"file": "missing.big", "error": "IO Error: Wrong file name?"})"
                  "\n"
                  R"({"file": "text.txt", "error": "Error: Wrong File Type!"})"
                  "\n"
                  R"({"file": "names.big", "signature": "BIGB", "version": 1, "bank_address": 16, )"
                  "\"unknown\": 0, \"banks\": [{\"name\": \"caf\xef\xbf\xbd\\u001b\", "
                  R"("name_hex": "636166e91b", )"
                  "\"id\": 1, \"entries\": -2, \"index_offset\": 3, \"index_size\": -4, "
                  "\"block_size\": 5}]}\n");
    EXPECT_EQ(run.err,
              "vantrel-list: damaged.big: IO Error: Bank table is truncated\n"
              "vantrel-list: missing.big: IO Error: Wrong file name?\n"
              "vantrel-list: text.txt: Error: Wrong File Type!\n");
}

// "-" from a real pipe, which cannot be positioned: a table far past the
// header is reached by reading forward, and the archive after it too.
TEST(List, StandardInputFromAPipeIsReadForward) {
    fixture::ArchiveSpec plan;
    plan.gap = 200000;
    plan.banks = {{"far", 1, 2, 3, 4, 5}, {"away", 6, 7, 8, 9, 10}};
    const std::string bytes = fixture::buildArchive(plan);
    for (const bool json : {false, true}) {
        std::array<int, 2> ends{};
        ASSERT_EQ(pipe(ends.data()), 0);
        std::thread writer([&] {
            for (std::size_t done = 0; done < bytes.size();) {
                const auto wrote = write(ends[1], bytes.data() + done, bytes.size() - done);
                if (wrote <= 0) {
                    break;
                }
                done += static_cast<std::size_t>(wrote);
            }
            close(ends[1]);
        });
        const Files files;
        fixture::RunOptions options;
        options.workDir = files.dir.path;
        options.args =
            json ? std::vector<std::string>{"--json", "-"} : std::vector<std::string>{"-"};
        options.stdinFd = ends[0];
        const auto run = fixture::runProgram(VANTREL_LIST_EXE, "", options);
        writer.join();
        close(ends[0]);
        EXPECT_EQ(run.status, 0) << run.err;
        if (json) {
            EXPECT_EQ(parsed(run.out), parsedPlan("-", plan));
        } else {
            EXPECT_EQ(run.out, fixture::expectedListing(plan));
        }
    }
}

// A FILE far longer than any path still gives one whole object, its name
// escaped in full.
TEST(ListJson, LongFileNameIsWrittenWhole) {
    const Files files;
    const std::string file = std::string(20000, 'x') + "\x01";
    const auto run = list(files, {"--json", file});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out == "{\"file\": \"" + std::string(20000, 'x') +
                               "\\u0001\", \"error\": \"IO Error: Wrong file name?\"}\n")
        << run.out.substr(0, 40) << "..." << run.out.substr(run.out.size() - 60);
}

// At a terminal, names are shown as the console shows them there: the bank's
// and the file's, in the headings and in the message on standard error.
TEST(List, NamesAtATerminalAreShownInTheirScreenForm) {
    const fixture::TempDir dir;
    fixture::ArchiveSpec plan;
    plan.banks = {{"red\x1b[31m\xe2\x80\xae", 1, 2, 3, 4, 5}};
    const std::string file = "a\x1b]0;x\x07.big";
    fixture::writeFile(dir.path + "/" + file, fixture::buildArchive(plan));
    fixture::TerminalOptions options;
    options.workDir = dir.path;
    options.args = {file, "missing\xc2\x9b", "\x1b\x1b\x1b\x1b"};
    options.env = {{"LC_ALL", "C.UTF-8"}};
    const auto program = fixture::startOnTerminal(VANTREL_LIST_EXE, options);
    ASSERT_GE(program.pid, 0);
    std::string seen;
    std::array<char, 4096> chunk{};
    for (;;) {
        const auto got = read(program.terminal, chunk.data(), chunk.size());
        if (got <= 0) {
            break;
        }
        seen.append(chunk.data(), static_cast<std::size_t>(got));
    }
    close(program.terminal);
    int status = 0;
    ASSERT_EQ(waitpid(program.pid, &status, 0), program.pid);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::erase(seen, '\r');
    const std::string shownFile = R"(a\x1b]0;x\x07.big)";
    const std::string listing = fixture::headerLines(1, 16, 0) + fixture::kTrace +
                                fixture::bankBlock(R"(red\x1b[31m\xe2\x80\xae)", 1, 2, 3, 5);
    EXPECT_EQ(seen, "==> " + shownFile + " <==\n" + listing + "\n==> missing\\xc2\\x9b <==\n" +
                        "IO Error: Wrong file name?\n" +
                        "vantrel-list: missing\\xc2\\x9b: IO Error: Wrong file name?\n" +
                        "\n==> \\x1b\\x1b\\x1b\\x1b <==\n" + "IO Error: Wrong file name?\n" +
                        "vantrel-list: \\x1b\\x1b\\x1b\\x1b: IO Error: Wrong file name?\n");
}

}  // namespace
