// vantrel-list, the real executable: its command line, its text and JSON
// forms, several files, standard input, unwritable output, a terminal,
// parallel runs and memory that runs out. The JSON is read back by a real
// parser (Python's json module).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ArchiveBuilder.h"
#include "Expected.h"
#include "JsonReader.h"
#include "RunProgram.h"
#include "Sanitizers.h"
#include "ScreenNames.h"

namespace {

using namespace std::string_literals;

const std::string kUsage =
    "Usage: vantrel-list [OPTION]... [--] FILE...\n"
    "List the header and the bank table of each BIGB archive FILE.\n"
    "With FILE -, read the archive from standard input.\n"
    "\n"
    "  -j, --json         one JSON object per FILE, on one line each\n"
    "      --banks        JSON: a line for the header, then one line per bank\n"
    "      --no-banks     JSON: the header and bank_count, without the banks\n"
    "      --csv          CSV: a header row, then one row per bank of each FILE\n"
    "  -v, --headings     always print a heading ==> FILE <== before a report\n"
    "  -q, --no-headings  never print headings\n"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n"
    "\n"
    "Exit status: 0 when every FILE was listed, 1 when any could not be\n"
    "listed or the output could not be written, 2 for a wrong command line.\n";

const std::string kVersion = "vantrel-list " VANTREL_VERSION "\n";
const std::string kHint = "Try 'vantrel-list --help' for more information.\n";

// A working directory holding the sample, damaged archives, a file that is
// no archive, one too short for a header, and a folder.
struct Files {
    fixture::TempDir dir;
    Files() {
        fixture::writeFile(dir.path + "/a.big", fixture::buildArchive(fixture::sampleSpec()));
        fixture::ArchiveSpec damaged;
        damaged.count = 3;
        damaged.banks = {{"only", 1, 2, 3, 4, 5}};
        fixture::writeFile(dir.path + "/damaged.big", fixture::buildArchive(damaged));
        fixture::ArchiveSpec far;
        far.bnkAddr = 1000;
        far.version = 5;
        far.unknown = -6;
        fixture::writeFile(dir.path + "/far.big", fixture::buildArchive(far));
        fixture::writeFile(dir.path + "/text.txt", "not an archive at all");
        fixture::writeFile(dir.path + "/short.big", fixture::buildArchive({}).substr(0, 4));
        fixture::ArchiveSpec names;
        names.banks = {{"caf\xe9\x1b", 1, -2, 3, -4, 5}};
        fixture::writeFile(dir.path + "/names.big", fixture::buildArchive(names));
        mkdir((dir.path + "/dir.big").c_str(), 0755);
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

// What a run must give, byte for byte.
struct ExactCase {
    const char* label;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
    std::string input{};  // standard input, a file
};

void PrintTo(const ExactCase& c, std::ostream* os) {
    *os << c.label;
}

std::string labelOf(const testing::TestParamInfo<ExactCase>& param) {
    return param.param.label;
}

class ListExact : public testing::TestWithParam<ExactCase> {};

TEST_P(ListExact, GivesExactlyThis) {
    const auto& c = GetParam();
    const Files files;
    const auto run = list(files, c.args, c.input);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.status);
}

// Options as GNU programs take them: short forms, prefixes of long ones,
// and each wrong one named, with the hint, status 2 and nothing on stdout.
std::vector<ExactCase> optionCases() {
    const auto wrong = [](const char* label, std::vector<std::string> args,
                          const std::string& why) {
        return ExactCase{label, std::move(args), 2, "", "vantrel-list: " + why + "\n" + kHint};
    };
    return {
        {"help", {"--help"}, 0, kUsage, ""},
        {"help_short", {"-h"}, 0, kUsage, ""},
        {"help_by_prefix", {"--hel"}, 0, kUsage, ""},
        {"help_among_files", {"a.big", "--help"}, 0, kUsage, ""},
        {"help_before_a_wrong_option", {"--help", "--x"}, 0, kUsage, ""},
        {"version", {"--version"}, 0, kVersion, ""},
        {"version_short", {"-V"}, 0, kVersion, ""},
        {"version_by_prefix", {"--vers"}, 0, kVersion, ""},
        {"version_in_a_bundle", {"-jV", "a.big"}, 0, kVersion, ""},
        wrong("no_file", {}, "missing FILE operand"),
        wrong("json_but_no_file", {"--json"}, "missing FILE operand"),
        wrong("only_the_separator", {"--"}, "missing FILE operand"),
        wrong("unknown_long", {"--jsn", "a.big"}, "unrecognized option '--jsn'"),
        wrong("upper_case", {"--JSON", "a.big"}, "unrecognized option '--JSON'"),
        wrong("unknown_with_a_value", {"a.big", "--x=1"}, "unrecognized option '--x=1'"),
        wrong("with_an_argument", {"--json=x", "a.big"},
              "option '--json' doesn't allow an argument"),
        wrong("prefix_with_an_argument", {"--js=", "a.big"},
              "option '--json' doesn't allow an argument"),
        wrong("ambiguous", {"--h", "a.big"},
              "option '--h' is ambiguous; possibilities: '--headings' '--help'"),
        wrong("ambiguous_no", {"--no-", "a.big"},
              "option '--no-' is ambiguous; possibilities: '--no-banks' '--no-headings'"),
        wrong("no_name_at_all", {"--=", "a.big"},
              "option '--=' is ambiguous; possibilities: '--banks' '--csv' '--headings' "
              "'--help' '--json' '--no-banks' '--no-headings' '--version'"),
        wrong("unknown_short", {"-x", "a.big"}, "invalid option -- 'x'"),
        wrong("unknown_in_a_bundle", {"-jx", "a.big"}, "invalid option -- 'x'"),
        wrong("wrong_before_help", {"--x", "--help"}, "unrecognized option '--x'"),
    };
}

INSTANTIATE_TEST_SUITE_P(Options, ListExact, testing::ValuesIn(optionCases()), labelOf);

// The text form: the console's report for each FILE, a heading before each
// when there are several (or -v asks), and each failure said once, on
// standard error, with the system's reason where it gave one. Standard
// output always ends at a line end.
std::vector<ExactCase> textCases() {
    const std::string& sample = sampleListing();
    const std::string damagedHeader = fixture::headerLines(1, 16, 0);
    const std::string truncated = "IO Error: Bank table is truncated";
    const std::string sampleBytes = fixture::buildArchive(fixture::sampleSpec());
    const std::string missing = "IO Error: Wrong file name? (No such file or directory)";
    return {
        // One FILE: what the console prints after its prompt line.
        {"one_file", {"a.big"}, 0, sample, ""},
        {"no_headings_for_one", {"a.big", "-q"}, 0, sample, ""},
        // A table that fails after the header: the header's lines, then
        // the message on standard error alone.
        {"one_damaged_file",
         {"damaged.big"},
         1,
         damagedHeader,
         "vantrel-list: damaged.big: " + truncated + "\n"},
        {"one_missing_file",
         {"missing.big"},
         1,
         "",
         "vantrel-list: missing.big: " + missing + "\n"},
        {"a_folder", {"dir.big"}, 1, "", "vantrel-list: dir.big: IO Error (Is a directory)\n"},
        {"too_short", {"short.big"}, 1, "", "vantrel-list: short.big: IO Error\n"},
        // Several: a heading for each report, an empty line between them;
        // a FILE that gives no report gets no heading, as in head; a failing
        // FILE among good ones does not stop the rest.
        {"several",
         {"a.big", "text.txt", "damaged.big", "a.big"},
         1,
         "==> a.big <==\n" + sample + "\n==> damaged.big <==\n" + damagedHeader +
             "\n==> a.big <==\n" + sample,
         "vantrel-list: text.txt: Error: Wrong File Type!\nvantrel-list: damaged.big: " +
             truncated + "\n"},
        {"headings_for_one", {"-v", "a.big"}, 0, "==> a.big <==\n" + sample, ""},
        {"no_headings", {"--no-headings", "a.big", "a.big"}, 0, sample + sample, ""},
        {"the_last_heading_option_counts",
         {"-q", "--head", "a.big"},
         0,
         "==> a.big <==\n" + sample,
         ""},
        {"options_anywhere",
         {"a.big", "--", "--json"},
         1,
         "==> a.big <==\n" + sample,
         "vantrel-list: --json: " + missing + "\n"},
        // "-" is standard input, here a file, read from where it stands.
        {"standard_input", {"-"}, 0, sample, "", sampleBytes},
        {"standard_input_among_files",
         {"-", "a.big"},
         0,
         "==> standard input <==\n" + sample + "\n==> a.big <==\n" + sample,
         "",
         sampleBytes},
        // Standard input is read once: nothing is left for a second "-".
        {"standard_input_twice",
         {"-", "-"},
         1,
         "==> standard input <==\n" + sample,
         "vantrel-list: -: IO Error\n",
         sampleBytes},
        {"empty_standard_input", {"-"}, 1, "", "vantrel-list: -: IO Error\n"},
    };
}

INSTANTIATE_TEST_SUITE_P(Text, ListExact, testing::ValuesIn(textCases()), labelOf);

// What standard error says for each kind of failure, in every form.
const std::string kEachFailure =
    "vantrel-list: damaged.big: IO Error: Bank table is truncated\n"
    "vantrel-list: far.big: IO Error: Bad bank table address\n"
    "vantrel-list: missing.big: IO Error: Wrong file name? (No such file or directory)\n"
    "vantrel-list: text.txt: Error: Wrong File Type!\n"
    "vantrel-list: short.big: IO Error\n"
    "vantrel-list: dir.big: IO Error (Is a directory)\n";

// Each kind of failure in JSON: its message, its code, the system's reason
// where it gave one, and the header's fields where the header was read.
std::vector<ExactCase> jsonFailureCases() {
    const std::string sample =
        R"("signature": "BIGB", "version": 2, "bank_address": 16, "unknown": 7, "bank_count": 3)";
    return {
        {"each_failure",
         {"--json", "damaged.big", "far.big", "missing.big", "text.txt", "short.big", "dir.big",
          "names.big"},
         1,
         R"({"file": "damaged.big", "signature": "BIGB", "version": 1, "bank_address": 16, )"
         R"("unknown": 0, "error": "IO Error: Bank table is truncated", "code": "table_truncated"})"
         "\n"
         R"({"file": "far.big", "signature": "BIGB", "version": 5, "bank_address": 1000, )"
         R"("unknown": -6, "error": "IO Error: Bad bank table address", )"
         R"("code": "bad_table_address"})"
         "\n"
         R"({"file": "missing.big", "error": "IO Error: Wrong file name?", "code": "open", )"
         R"("reason": "No such file or directory"})"
         "\n"
         R"({"file": "text.txt", "error": "Error: Wrong File Type!", "code": "not_bigb"})"
         "\n"
         R"({"file": "short.big", "error": "IO Error", "code": "io"})"
         "\n"
         R"({"file": "dir.big", "error": "IO Error", "code": "io", "reason": "Is a directory"})"
         "\n"
         R"({"file": "names.big", "signature": "BIGB", "version": 1, "bank_address": 16, )"
         "\"unknown\": 0, \"bank_count\": 1, \"banks\": [{\"name\": \"caf\xef\xbf\xbd\\u001b\", "
         R"("name_hex": "636166e91b", )"
         "\"id\": 1, \"entries\": -2, \"index_offset\": 3, \"index_size\": -4, "
         "\"block_size\": 5}]}\n",
         kEachFailure},
        {"standard_input_twice",
         {"-j", "-", "-"},
         1,
         R"({"file": "-", )" + sample +
             R"(, "banks": [{"name": "music", "id": 1, "entries": 12, "index_offset": 128, )"
             R"("index_size": 96, "block_size": 2048}, {"name": "sound_effects", "id": 2, )"
             R"("entries": 240, "index_offset": 224, "index_size": 1920, "block_size": 4096}, )"
             R"({"name": "voices", "id": 3, "entries": 38, "index_offset": 2144, )"
             R"("index_size": 304, "block_size": 1024}]})"
             "\n"
             R"({"file": "-", "error": "IO Error", "code": "io"})"
             "\n",
         "vantrel-list: -: IO Error\n",
         fixture::buildArchive(fixture::sampleSpec())},
        {"no_banks", {"--no-banks", "a.big"}, 0, R"({"file": "a.big", )" + sample + "}\n", ""},
        {"no_banks_of_a_damaged_table",
         {"--no-banks", "damaged.big"},
         1,
         R"({"file": "damaged.big", "signature": "BIGB", "version": 1, "bank_address": 16, )"
         R"("unknown": 0, "error": "IO Error: Bank table is truncated", "code": "table_truncated"})"
         "\n",
         "vantrel-list: damaged.big: IO Error: Bank table is truncated\n"},
    };
}

INSTANTIATE_TEST_SUITE_P(JsonFailures, ListExact, testing::ValuesIn(jsonFailureCases()), labelOf);

// The CSV form: the header row once, whatever the FILEs come to, then each
// bank's row; a FILE that fails has its line on standard error and no row.
// The last of --csv and the JSON options counts; no headings in CSV.
std::vector<ExactCase> csvCases() {
    const std::string header =
        "file,bank,name,name_hex,id,entries,index_offset,index_size,block_size\r\n";
    const auto sampleRows = [](const std::string& file) {
        return file + ",0,music,,1,12,128,96,2048\r\n" + file +
               ",1,sound_effects,,2,240,224,1920,4096\r\n" + file +
               ",2,voices,,3,38,2144,304,1024\r\n";
    };
    const std::string sampleBytes = fixture::buildArchive(fixture::sampleSpec());
    const std::string json =
        R"({"file": "a.big", "signature": "BIGB", "version": 2, "bank_address": 16, )"
        R"("unknown": 7, "bank_count": 3, "banks": [{"name": "music", "id": 1, )"
        R"("entries": 12, "index_offset": 128, "index_size": 96, "block_size": 2048}, )"
        R"({"name": "sound_effects", "id": 2, "entries": 240, "index_offset": 224, )"
        R"("index_size": 1920, "block_size": 4096}, {"name": "voices", "id": 3, )"
        R"("entries": 38, "index_offset": 2144, "index_size": 304, "block_size": 1024}]})"
        "\n";
    return {
        {"one_file", {"--csv", "a.big"}, 0, header + sampleRows("a.big"), ""},
        {"by_prefix", {"--cs", "a.big"}, 0, header + sampleRows("a.big"), ""},
        {"each_failure",
         {"--csv", "damaged.big", "a.big", "far.big", "missing.big", "text.txt", "short.big",
          "dir.big", "names.big"},
         1,
         header + sampleRows("a.big") +
             "names.big,0,caf\xef\xbf\xbd\x1b,636166e91b,1,-2,3,-4,5\r\n",
         kEachFailure},
        {"nothing_listed",
         {"--csv", "missing.big"},
         1,
         header,
         "vantrel-list: missing.big: IO Error: Wrong file name? (No such file or directory)\n"},
        {"no_headings",
         {"--csv", "-v", "a.big", "a.big"},
         0,
         header + sampleRows("a.big") + sampleRows("a.big"),
         ""},
        {"standard_input_twice",
         {"--csv", "-", "-"},
         1,
         header + sampleRows("'-"),
         "vantrel-list: -: IO Error\n",
         sampleBytes},
        {"json_then_csv", {"--json", "--csv", "a.big"}, 0, header + sampleRows("a.big"), ""},
        {"csv_then_json", {"--csv", "-j", "a.big"}, 0, json, ""},
        {"csv_then_banks",
         {"--csv", "--no-banks", "a.big"},
         0,
         json.substr(0, json.find(R"(, "banks")")) + "}\n",
         ""},
    };
}

INSTANTIATE_TEST_SUITE_P(Csv, ListExact, testing::ValuesIn(csvCases()), labelOf);

// The rule's hidden characters, as json_names.py takes them.
std::string hiddenArgument() {
    std::string ranges;
    for (const auto& range : fixture::hiddenRanges()) {
        std::array<char, 32> part{};
        std::snprintf(part.data(), part.size(), "%s%x-%x", ranges.empty() ? "" : ",",
                      static_cast<unsigned>(range.first), static_cast<unsigned>(range.last));
        ranges += part.data();
    }
    return ranges;
}

// What a script reads from --json output, as tests/support/json_names.py
// prints it; with ascii, the output must hold no byte above 0x7F.
std::string parsed(const std::string& json, bool ascii = false) {
    fixture::RunOptions options;
    options.args = {VANTREL_SOURCE_DIR "/tests/support/json_names.py", hiddenArgument()};
    if (ascii) {
        options.args.emplace_back("--ascii");
    }
    const auto run = fixture::runProgram(VANTREL_PYTHON, json, options);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

enum class Layout { kWhole, kNoBanks, kBanks };

// What json_names.py must print for a plan listed from file.
std::string parsedPlan(const std::string& file, const fixture::ArchiveSpec& plan,
                       Layout layout = Layout::kWhole) {
    const std::string fileLine = "file " + fixture::hexOf(file) + "\n";
    std::string text = fileLine + "header " + plan.signature + " " + std::to_string(plan.version) +
                       " " + std::to_string(fixture::storedTableAddress(plan)) + " " +
                       std::to_string(plan.unknown) + "\ncount " +
                       std::to_string(plan.banks.size()) + "\n";
    if (layout == Layout::kNoBanks) {
        return text;
    }
    std::size_t index = 0;
    for (const auto& bank : plan.banks) {
        if (layout == Layout::kBanks) {
            text += fileLine + "line " + std::to_string(index++) + "\n";
        }
        text += "bank " + fixture::hexOf(bank.name.substr(0, 50)) + " " + std::to_string(bank.id) +
                " " + std::to_string(bank.numEntries) + " " + std::to_string(bank.indexStart) +
                " " + std::to_string(bank.indexSize) + " " + std::to_string(bank.blockSize) + "\n";
    }
    return text;
}

// Names that a script must get back byte for byte, and that must never stand
// raw in the output: invalid UTF-8 of every kind, each alone in its name so
// that its name_hex counts; C1 controls as bytes and as characters; bidi,
// zero-width and every other hidden character; the least character of each
// length; CR, LF, ESC, quotes and backslashes, alone, doubled and last; a
// character cut at byte 50, and names far longer than the 50 bytes kept.
fixture::ArchiveSpec hostilePlan() {
    fixture::ArchiveSpec plan;
    plan.version = -1;
    plan.unknown = INT32_MIN;
    std::vector<std::string> names = {
        "plain",
        "",
        "bad\xff\xfe",
        "lone\x80 and \xc3",
        "lone\x80",
        "surrogate\xed\xa0\x80",
        "low surrogate\xed\xbf\xbf",
        "\xed\xb0\x80",
        "overlong\xc0\xaf",
        "overlong\xe0\x9f\xbf",
        "overlong\xf0\x8f\xbf\xbf",
        "past\xf4\x90\x80\x80",
        "least\xc2\x80",
        "least\xe0\xa0\x80",
        "least\xf0\x90\x80\x80",
        "c1\xc2\x9b\x33\x31m\xc2\x8d",  // U+009B "31m", U+008D
        "raw\x9b\x32J",                 // 9B "2J"
        "invoice\xe2\x80\xaegnp.exe",
        "zero\xe2\x80\x8b\xef\xbb\xbf\xe2\x81\xa6",
        "separators\xe2\x80\xa8\xe2\x80\xa9",
        "tag\xf3\xa0\x80\x81\xf3\xa0\x81\x81",
        "line\r\nbreak\x1b[2J\x07\x7f",
        "quote\"back\\slash/",
        "\\\\",
        "\"\"",
        "ends in \\",
        "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xf0\x9f\x98\x80",
        std::string(49, 'a') + "\xc3\xa9",
        std::string(48, 'b') + "\xe2\x82\xac",
        std::string(70000, 'x'),
        std::string(70000, '\x9b'),
    };
    for (const auto& edge : fixture::rangeEdges()) {
        names.push_back(edge.stored);
    }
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

// In each layout, a script reads back every name's bytes and every field.
TEST(ListJson, ScriptsGetTheExactBytesAndNoRawControls) {
    const fixture::TempDir dir;
    const auto plan = hostilePlan();
    const std::string file = "hostile\xe2\x80\xae\n\xff.big";
    fixture::writeFile(dir.path + "/" + file, fixture::buildArchive(plan));
    fixture::writeFile(dir.path + "/a.big", fixture::buildArchive(fixture::sampleSpec()));
    for (const auto& [option, layout] :
         {std::pair{"--json", Layout::kWhole}, std::pair{"--banks", Layout::kBanks},
          std::pair{"--no-banks", Layout::kNoBanks}}) {
        fixture::RunOptions options;
        options.workDir = dir.path;
        options.args = {option, file, "a.big"};
        const auto run = fixture::runProgram(VANTREL_LIST_EXE, "", options);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(parsed(run.out) == parsedPlan(file, plan, layout) +
                                           parsedPlan("a.big", fixture::sampleSpec(), layout))
            << option << ": what the parser read differs from the archives";
    }
}

// The CSV and the JSON of the same archives agree on every field, as a
// script reads them: names of every kind, and a file name that needs quotes.
TEST(ListCsv, AgreesWithTheJsonOnEveryField) {
    const fixture::TempDir dir;
    const auto plan = hostilePlan();
    const std::string file = "=hostile,\"\xe2\x80\xae\n\xff.big";
    fixture::writeFile(dir.path + "/" + file, fixture::buildArchive(plan));
    fixture::writeFile(dir.path + "/a.big", fixture::buildArchive(fixture::sampleSpec()));
    std::vector<std::string> outputs;
    for (const char* option : {"--csv", "--banks"}) {
        fixture::RunOptions options;
        options.workDir = dir.path;
        options.args = {option, file, "a.big"};
        const auto run = fixture::runProgram(VANTREL_LIST_EXE, "", options);
        EXPECT_EQ(run.status, 0) << run.err;
        outputs.push_back(dir.path + "/out" + option);
        fixture::writeFile(outputs.back(), run.out);
    }
    fixture::RunOptions options;
    options.args = {VANTREL_SOURCE_DIR "/tests/support/csv_agrees.py", outputs[0], outputs[1]};
    const auto run = fixture::runProgram(VANTREL_PYTHON, "", options);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "agree " + std::to_string(plan.banks.size() + 3) + "\n");
}

// "-" from a real pipe, which cannot be positioned: a table far past the
// header is reached by reading forward, and the archive after it too. A
// second "-" finds nothing left.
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
        options.args = json ? std::vector<std::string>{"--json", "-", "-"}
                            : std::vector<std::string>{"-q", "-", "-"};
        options.stdinFd = ends[0];
        const auto run = fixture::runProgram(VANTREL_LIST_EXE, "", options);
        writer.join();
        close(ends[0]);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.err, "vantrel-list: -: IO Error\n");
        if (json) {
            EXPECT_EQ(parsed(run.out),
                      parsedPlan("-", plan) + "file 2d\nerror IO Error\ncode io\n");
        } else {
            EXPECT_EQ(run.out, fixture::expectedListing(plan));
        }
    }
}

// On a standard input that can be positioned, the archive starts where it
// stands, and its offsets count from there.
TEST(List, StandardInputStartsWhereItStands) {
    const fixture::TempDir dir;
    fixture::ArchiveSpec plan;
    plan.gap = 100;
    plan.banks = {{"here", 1, 2, 3, 4, 5}};
    const std::string path = dir.path + "/in.big";
    fixture::writeFile(path, "8 bytes!" + fixture::buildArchive(plan));
    for (const bool json : {false, true}) {
        const int in = open(path.c_str(), O_RDONLY);
        ASSERT_GE(in, 0);
        ASSERT_EQ(lseek(in, 8, SEEK_SET), 8);
        fixture::RunOptions options;
        options.workDir = dir.path;
        options.args =
            json ? std::vector<std::string>{"--json", "-"} : std::vector<std::string>{"-"};
        options.stdinFd = in;
        const auto run = fixture::runProgram(VANTREL_LIST_EXE, "", options);
        close(in);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(json ? parsed(run.out) : run.out,
                  json ? parsedPlan("-", plan) : fixture::expectedListing(plan));
    }
}

// A non-blocking standard input that is empty for a moment is waited on:
// the table is written only once the header's lines are out, so the
// program has met the empty pipe by then.
TEST(List, NonBlockingStandardInputIsWaitedOn) {
    const auto plan = fixture::sampleSpec();
    const std::string bytes = fixture::buildArchive(plan);
    std::array<int, 2> input{};
    std::array<int, 2> output{};
    ASSERT_EQ(pipe(input.data()), 0);
    ASSERT_EQ(pipe(output.data()), 0);
    ASSERT_EQ(fcntl(input[0], F_SETFL, fcntl(input[0], F_GETFL) | O_NONBLOCK), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (dup2(input[0], STDIN_FILENO) < 0 || dup2(output[1], STDOUT_FILENO) < 0) {
            _exit(127);
        }
        close(input[1]);
        close(output[0]);
        execl(VANTREL_LIST_EXE, VANTREL_LIST_EXE, "-", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(input[0]);
    close(output[1]);
    ASSERT_EQ(write(input[1], bytes.data(), 16), 16);
    const std::string listing = fixture::expectedListing(plan);
    const std::string header = listing.substr(0, listing.find(fixture::kTrace));
    std::string seen;
    std::array<char, 4096> chunk{};
    while (seen.size() < header.size()) {
        const auto got = read(output[0], chunk.data(), chunk.size());
        if (got <= 0) {
            break;
        }
        seen.append(chunk.data(), static_cast<std::size_t>(got));
    }
    EXPECT_EQ(seen, header);
    const auto rest = static_cast<ssize_t>(bytes.size() - 16);
    EXPECT_EQ(write(input[1], bytes.data() + 16, bytes.size() - 16), rest);
    close(input[1]);
    for (;;) {
        const auto got = read(output[0], chunk.data(), chunk.size());
        if (got <= 0) {
            break;
        }
        seen.append(chunk.data(), static_cast<std::size_t>(got));
    }
    close(output[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(seen, listing);
}

// A FILE far longer than any path still gives one whole object, its name
// escaped in full, even when its JSON passes the 64 KiB of a block, and
// after another FILE's line: its characters are written in pieces, none
// cut, and each line goes out whole.
TEST(ListJson, LongFileNameIsWrittenWhole) {
    const Files files;
    const std::string error =
        R"(", "error": "IO Error: Wrong file name?", "code": "open", "reason": "File name too long"})"
        "\n";
    const std::string sample = fixture::buildArchive(fixture::sampleSpec());
    std::string escaped;
    std::string accents = "x";
    for (int i = 0; i < 12000; ++i) {
        escaped += "\\u0001";
        accents += "\xc3\xa9";
    }
    for (const auto& [file, json] :
         {std::pair{std::string(20000, 'x') + "\x01", std::string(20000, 'x') + "\\u0001"},
          std::pair{std::string(12000, '\x01'), escaped}, std::pair{accents, accents}}) {
        for (const bool after : {false, true}) {
            auto args = after ? std::vector<std::string>{"--no-banks", "a.big", file}
                              : std::vector<std::string>{"--no-banks", file};
            const auto run = list(files, args);
            EXPECT_EQ(run.status, 1);
            const std::string first =
                after ? R"({"file": "a.big", "signature": "BIGB", "version": 2, )"
                        R"("bank_address": 16, "unknown": 7, "bank_count": 3})"
                        "\n"
                      : "";
            EXPECT_TRUE(run.out == first + "{\"file\": \"" + json + error)
                << run.out.substr(0, 40) << "..." << run.out.substr(run.out.size() - 60);
        }
    }
}

// Lines of every length reach a pipe whole: a bank's line for each, after
// each FILE's header line, with the names' lengths moving the line ends
// across every place of the buffer's edge.
TEST(ListJson, LinesEndingAnywhereReachAPipeWhole) {
    const fixture::TempDir dir;
    std::vector<std::string> args = {"--banks"};
    std::size_t lines = 0;
    for (int file = 0; file < 120; ++file) {
        fixture::ArchiveSpec plan;
        for (int index = 0; index < 70; ++index) {
            plan.banks.push_back({std::string(static_cast<std::size_t>((file + index) % 50), 'n'),
                                  index, file, 2, 3, 4});
        }
        const std::string name = std::to_string(file) + ".big";
        fixture::writeFile(dir.path + "/" + name, fixture::buildArchive(plan));
        args.push_back(name);
        lines += 71;
    }
    fixture::RunOptions options;
    options.workDir = dir.path;
    options.args = args;
    const auto run = fixture::runProgram(VANTREL_LIST_EXE, "", options);
    EXPECT_EQ(run.status, 0) << run.err;
    std::size_t seen = 0;
    for (std::size_t start = 0; start < run.out.size(); ++seen) {
        const std::size_t end = run.out.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        ASSERT_TRUE(fixture::readDocument(std::string_view(run.out).substr(start, end - start)))
            << run.out.substr(start, 100);
        start = end + 1;
    }
    EXPECT_EQ(seen, lines);
}

// Every FILE's descriptor is closed once it is listed, whatever its name:
// more FILEs than a process may hold open list alike.
TEST(List, ManyFilesAreEachClosed) {
    const fixture::TempDir dir;
    fixture::writeFile(dir.path + "/+a.big", fixture::buildArchive(fixture::sampleSpec()));
    fixture::RunOptions options;
    options.workDir = dir.path;
    // At most 64 open at once.
    options.args.assign(200, "+a.big");
    options.args.insert(options.args.begin(),
                        {"-c", R"(ulimit -n 64 && exec "$0" "$@")", VANTREL_LIST_EXE, "-q"});
    const auto run = fixture::runProgram("/bin/sh", "", options);
    EXPECT_EQ(run.status, 0) << run.err.substr(0, 200);
    std::string all;
    for (int i = 0; i < 200; ++i) {
        all += sampleListing();
    }
    EXPECT_TRUE(run.out == all);
}

// Output that cannot be written stops the run at the first write that
// fails, with one message and status 1: a full disk, a closed pipe with
// SIGPIPE ignored. Nothing more is said about the FILEs that follow.
TEST(List, WriteErrorsAreSaidOnceAndStopTheRun) {
    fixture::ArchiveSpec plan;
    plan.banks.assign(3000, fixture::BankSpec{std::string(50, 'n'), 1, 2, 3, 4, 5});
    const fixture::TempDir dir;
    fixture::writeFile(dir.path + "/a.big", fixture::buildArchive(plan));
    fixture::writeFile(dir.path + "/small.big", fixture::buildArchive(fixture::sampleSpec()));
    // A long report fails while it is written, a short one only at the last
    // flush, or before the next FILE's message.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"a.big"},
                                               {"--json", "a.big"},
                                               {"--banks", "a.big"},
                                               {"--json", "small.big"},
                                               {"small.big", "small.big"},
                                               {"small.big", "missing.big"},
                                               {"--json", "a.big", "missing.big"},
                                               {"--version"},
                                               {"--help"}}) {
        for (const bool pipeClosed : {false, true}) {
            fixture::RunOptions options;
            options.workDir = dir.path;
            options.args = args;
            std::array<int, 2> ends{};
            if (pipeClosed) {
                ASSERT_EQ(pipe(ends.data()), 0);
                close(ends[0]);
                options.stdoutFd = ends[1];
                options.ignoreSigpipe = true;
            } else {
                options.stdoutPath = "/dev/full";
            }
            const auto run = fixture::runProgram(VANTREL_LIST_EXE, "", options);
            if (pipeClosed) {
                close(ends[1]);
            }
            EXPECT_EQ(run.status, 1) << args.back() << " " << pipeClosed;
            EXPECT_EQ(run.err, pipeClosed ? "vantrel-list: write error: Broken pipe\n"
                                          : "vantrel-list: write error: No space left on device\n")
                << args.back();
        }
    }
}

// A terminal that has gone (its other side closed) fails every write with
// EIO: --version and --help too must say so, with status 1.
TEST(List, AWriteToAGoneTerminalFails) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--version"}, {"--help"}, {"--json", VANTREL_SOURCE_DIR "/examples/sample.big"}}) {
        const auto [terminal, user] = fixture::openTerminalPair();
        ASSERT_GE(user, 0);
        close(terminal);
        fixture::RunOptions options;
        options.args = args;
        options.stdoutFd = user;
        const auto run = fixture::runProgram(VANTREL_LIST_EXE, "", options);
        close(user);
        EXPECT_EQ(run.status, 1) << args.front();
        EXPECT_EQ(run.err, "vantrel-list: write error: Input/output error\n") << args.front();
    }
}

// Four lists writing one pipe at once, as xargs -P runs them: every write
// holds whole lines, at most a pipe's 4,096 bytes at once, so that no line
// is ever cut into by another's. Each run writes far more than the pipe
// holds, in lines of some 3.3 KiB, so that the writers must wait for room.
TEST(List, ParallelRunsIntoOnePipeNeverMixLines) {
    const fixture::TempDir dir;
    fixture::ArchiveSpec plan;
    for (int index = 0; index < 30; ++index) {
        plan.banks.push_back({"bank_" + std::to_string(index), index, 1, 2, 3, 4});
    }
    const std::string bytes = fixture::buildArchive(plan);
    for (int index = 0; index < 5000; ++index) {
        fixture::writeFile(dir.path + "/archive_" + std::to_string(index) + ".big", bytes);
    }
    fixture::RunOptions options;
    options.workDir = dir.path;
    options.args = {"-c", "find . -name '*.big' -print0 | xargs -0 -n50 -P4 \"$0\" --json",
                    VANTREL_LIST_EXE};
    const auto run = fixture::runProgram("/bin/sh", "", options);
    EXPECT_EQ(run.status, 0) << run.err;
    std::size_t lines = 0;
    std::size_t broken = 0;
    for (std::size_t start = 0; start < run.out.size();) {
        const std::size_t end = run.out.find('\n', start);
        const auto line = std::string_view(run.out).substr(start, end - start);
        const auto document = fixture::readDocument(line);
        broken += document && document->find("banks") != nullptr &&
                          document->find("banks")->items.size() == 30
                      ? 0
                      : 1;
        ++lines;
        start = end == std::string::npos ? run.out.size() : end + 1;
    }
    EXPECT_EQ(lines, 5000U);
    EXPECT_EQ(broken, 0U);
}

// Memory that runs out, at every address-space limit from where the
// program starts at all to where it lists everything: never an abort, and
// never part of a line on stdout. A FILE that ran out is its own failure
// (its error object, or at least its message), and the others are still
// listed; running out before any FILE ends the run with one message.
TEST(List, MemoryThatRunsOutLeavesWholeLines) {
#ifdef VANTREL_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#else
    const Files files;
    // A FILE whose name is long (its message stays within a pipe's 64 KiB),
    // and, for the arguments to run out, tens of thousands of options.
    std::vector<std::string> manyOptions(30000, "-j");
    manyOptions.insert(manyOptions.end(), {"a.big", "damaged.big", "missing.big"});
    for (const auto& args :
         {std::vector<std::string>{"--json", std::string(20000, 'x'), "a.big", "damaged.big"},
          manyOptions}) {
        bool startedOnce = false;
        bool endedEarly = false;
        bool listedAll = false;
        for (std::uint64_t limit = std::uint64_t{1} << 20;
             limit < (std::uint64_t{8} << 20) && !listedAll; limit += std::uint64_t{16} << 10) {
            fixture::RunOptions options;
            options.workDir = files.dir.path;
            options.args = args;
            options.addressSpaceLimit = limit;
            const auto run = fixture::runProgram(VANTREL_LIST_EXE, "", options);
            // Below some limit the program cannot even be started, or the C
            // library set itself up: the process dies, or ends with a
            // message of the C library's, or with none.
            if (!startedOnce &&
                (run.status != 1 || run.err.empty() || run.err.starts_with("Fatal glibc error"))) {
                continue;
            }
            startedOnce = true;
            SCOPED_TRACE("limit " + std::to_string(limit));
            ASSERT_EQ(run.status, 1) << run.err.substr(0, 200);
            ASSERT_TRUE(run.out.empty() || run.out.ends_with("\n")) << run.out.substr(0, 200);
            ASSERT_TRUE(run.err.ends_with("\n")) << "[" << run.err.substr(0, 200) << "]";
            if (run.err == "vantrel-list: Error: Out of memory\n") {
                EXPECT_EQ(run.out, "");
                endedEarly = true;
                continue;
            }
            // Whole objects, one for each FILE unless memory ran out for it;
            // a.big is listed, or has run out.
            std::size_t objects = 0;
            for (std::size_t start = 0; start < run.out.size(); ++objects) {
                const std::size_t end = run.out.find('\n', start);
                const auto document =
                    fixture::readDocument(std::string_view(run.out).substr(start, end - start));
                ASSERT_TRUE(document) << run.out.substr(start, 100);
                start = end + 1;
            }
            const bool outOfMemory = run.err.find("Out of memory") != std::string::npos;
            EXPECT_TRUE(objects == 3 || outOfMemory) << objects;
            EXPECT_TRUE(run.err.find("vantrel-list: a.big: Error: Out of memory\n") !=
                            std::string::npos ||
                        run.out.find(R"({"file": "a.big", "signature")") != std::string::npos);
            listedAll = objects == 3 && !outOfMemory;
        }
        EXPECT_TRUE(listedAll) << "no limit listed every FILE";
        if (args.size() > 4) {
            EXPECT_TRUE(endedEarly) << "no limit ran out before the first FILE";
        }
    }

    // The text form of a table large enough for memory to run out once it
    // was read, as it is listed to a file: the FILE's message has no reason
    // then (not one that an earlier call of the program's left in errno),
    // and the file holds whole lines of its listing.
    fixture::ArchiveSpec many;
    for (int index = 0; index < 3000; ++index) {
        many.banks.push_back({"bank" + std::to_string(index), index, 1, 2, 3, 4});
    }
    fixture::writeFile(files.dir.path + "/many.big", fixture::buildArchive(many));
    const std::string whole = list(files, {"many.big"}).out;
    bool ranOutListing = false;  // for the FILE, not before it
    bool listed = false;
    for (std::uint64_t limit = std::uint64_t{1} << 20; limit < (std::uint64_t{8} << 20) && !listed;
         limit += std::uint64_t{16} << 10) {
        fixture::RunOptions options;
        options.workDir = files.dir.path;
        options.args = {"many.big"};
        options.addressSpaceLimit = limit;
        options.stdoutPath = files.dir.path + "/listed.txt";
        auto run = fixture::runProgram(VANTREL_LIST_EXE, "", options);
        run.out = fixture::readFile(*options.stdoutPath);
        if (run.status != 0 && !run.err.ends_with("Error: Out of memory\n")) {
            EXPECT_FALSE(run.err.starts_with("vantrel-list: many.big")) << run.err.substr(0, 200);
            continue;  // not started, or the C library could not set itself up
        }
        SCOPED_TRACE("limit " + std::to_string(limit));
        EXPECT_TRUE(whole.starts_with(run.out)) << run.out.substr(0, 200);
        EXPECT_TRUE(run.out.empty() || run.out.ends_with("\n"));
        ranOutListing =
            ranOutListing || run.err == "vantrel-list: many.big: Error: Out of memory\n";
        listed = run.status == 0 && run.out == whole;
    }
    EXPECT_TRUE(listed) << "no limit listed the FILE";
    EXPECT_TRUE(ranOutListing) << "no limit ran out for the FILE";
#endif
}

// Reads what a program shows on its terminal until it ends, and its status.
std::string screenOf(const fixture::TerminalProgram& program, int& status) {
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
    waitpid(program.pid, &status, 0);
    std::erase(seen, '\r');
    return seen;
}

// At a terminal, names are shown as the console shows them there: the bank's
// and the file's, in the headings and in the messages on standard error.
TEST(List, NamesAtATerminalAreShownInTheirScreenForm) {
    const fixture::TempDir dir;
    fixture::ArchiveSpec plan;
    plan.banks = {{"red\x1b[31m\xe2\x80\xae", 1, 2, 3, 4, 5}};
    const std::string file = "a\x1b]0;x\x07.big";
    fixture::writeFile(dir.path + "/" + file, fixture::buildArchive(plan));
    fixture::TerminalOptions options;
    options.workDir = dir.path;
    // A name longer than any file's is shown in pieces, none of which cuts
    // a character.
    const std::string longName = std::string(1023, 'x') + "\xf0\x9f\x98\x80y";
    // And one whose every byte is shown as four, past the pieces' edges.
    const std::string escapedName =
        std::string(1024, '\x1b') + "\x80\x80\x80" + std::string(1000, '\x1b');
    options.args = {file, "missing\xc2\x9b", "\x1b\x1b\x1b\x1b", longName, escapedName};
    options.env = {{"LC_ALL", "C.UTF-8"}};
    const auto program = fixture::startOnTerminal(VANTREL_LIST_EXE, options);
    ASSERT_GE(program.pid, 0);
    int status = 0;
    const std::string seen = screenOf(program, status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string shownFile = R"(a\x1b]0;x\x07.big)";
    const std::string listing = fixture::headerLines(1, 16, 0) + fixture::kTrace +
                                fixture::bankBlock(R"(red\x1b[31m\xe2\x80\xae)", 1, 2, 3, 5);
    const std::string missing = ": IO Error: Wrong file name? (No such file or directory)\n";
    std::string expected = "==> " + shownFile + " <==\n" + listing;
    expected += R"(vantrel-list: missing\xc2\x9b)" + missing;
    expected += R"(vantrel-list: \x1b\x1b\x1b\x1b)" + missing;
    const std::string tooLong = ": IO Error: Wrong file name? (File name too long)\n";
    for (const std::string& shown : {longName, fixture::shownWithoutUtf8(escapedName)}) {
        expected += "vantrel-list: ";
        expected += shown;
        expected += tooLong;
    }
    EXPECT_EQ(seen, expected);
}

// What vantrel-list run in dir with args shows on a raw terminal whose
// locale is UTF-8 or not; status is how it ended.
std::string rawScreenOf(const fixture::TempDir& dir, std::vector<std::string> args, bool utf8,
                        int& status) {
    fixture::TerminalOptions options;
    options.workDir = dir.path;
    options.args = std::move(args);
    options.raw = true;
    options.env = {{"LC_ALL", utf8 ? "C.UTF-8" : "C"}};
    const auto program = fixture::startOnTerminal(VANTREL_LIST_EXE, options);
    if (program.pid < 0) {
        ADD_FAILURE() << "the terminal could not be started";
        return "";
    }
    return screenOf(program, status);
}

// JSON at a terminal: hidden characters are always escaped; where the
// locale is not UTF-8, every character above U+007F is too, so that no byte
// above 0x7F reaches the terminal, and a script still reads the same data.
TEST(ListJson, AtATerminalNoRawByteCanDriveIt) {
    const fixture::TempDir dir;
    fixture::ArchiveSpec plan;
    plan.banks = {{"caf\xc3\xa9\xc2\x9b"
                   "2J\xe2\x80\xa8\xf0\x9f\x98\x80\xff",
                   1, 2, 3, 4, 5},
                  {"a\xe1\xa0\x8e"
                   "b\xf3\xa0\x80\x81\xc2\xad",
                   6, 7, 8, 9, 10}};
    const std::string file = "\xc3\x9b.big";
    fixture::writeFile(dir.path + "/" + file, fixture::buildArchive(plan));
    for (const bool utf8 : {true, false}) {
        int status = 0;
        const std::string seen = rawScreenOf(dir, {"--banks", file}, utf8, status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(parsed(seen, !utf8), parsedPlan(file, plan, Layout::kBanks)) << utf8;
        EXPECT_EQ(seen.find("caf\xc3\xa9") != std::string::npos, utf8);
    }
}

// CSV at a terminal: the file and the names in their screen form, so that
// nothing in them can drive it, the name's hex as always.
TEST(ListCsv, AtATerminalNamesAreInTheirScreenForm) {
    const fixture::TempDir dir;
    fixture::ArchiveSpec plan;
    plan.banks = {{"red\x1b[31m\xe2\x80\xae\xff", 1, 2, 3, 4, 5}, {"caf\xc3\xa9", 6, 7, 8, 9, 10}};
    const std::string file = "a\x1b]0;x\x07.big";
    fixture::writeFile(dir.path + "/" + file, fixture::buildArchive(plan));
    for (const bool utf8 : {true, false}) {
        int status = 0;
        const std::string seen = rawScreenOf(dir, {"--csv", file}, utf8, status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const std::string shownFile = R"(a\x1b]0;x\x07.big)";
        // screenOf takes out every carriage return.
        EXPECT_EQ(seen, "file,bank,name,name_hex,id,entries,index_offset,index_size,block_size\n" +
                            shownFile +
                            R"(,0,red\x1b[31m\xe2\x80\xae\xff,7265641b5b33316de280aeff,1,2,3,4,5)" +
                            "\n" + shownFile + ",1," + (utf8 ? "caf\xc3\xa9" : R"(caf\xc3\xa9)") +
                            ",,6,7,8,9,10\n")
            << utf8;
    }
}

}  // namespace
