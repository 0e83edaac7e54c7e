// The real executable, run with a typed line on standard input; every byte of
// standard output and the exit status are compared.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "ArchiveBuilder.h"
#include "RunProgram.h"

namespace {

using namespace std::string_literals;

const std::string kPrompt = "Welcome to Vantrel! Please enter a filename: \n";

struct File {
    std::string name;
    std::string bytes;
};

struct CliCase {
    const char* label;
    std::vector<File> files;  // written into the working directory first
    std::string typed;        // all of standard input
    std::string out;          // expected standard output, after the prompt line
    int status;
};

// Name the case, not its bytes, when a case fails.
void PrintTo(const CliCase& c, std::ostream* os) {
    *os << c.label;
}

std::string caseName(const testing::TestParamInfo<CliCase>& info) {
    return info.param.label;
}

fixture::RunResult runIn(const std::vector<File>& files, const std::string& typed) {
    const std::string dir = fixture::makeTempDir();
    for (const auto& file : files) {
        if (file.name.back() == '/') {
            mkdir((dir + "/" + file.name).c_str(), 0755);
        } else {
            fixture::writeFile(dir + "/" + file.name, file.bytes);
        }
    }
    fixture::RunOptions options;
    options.workDir = dir;
    return fixture::runProgram(VANTREL_EXE, typed, options);
}

class CliTable : public testing::TestWithParam<CliCase> {};

TEST_P(CliTable, PrintsExactlyAndExits) {
    const auto& c = GetParam();
    const auto result = runIn(c.files, c.typed);
    EXPECT_EQ(result.out, kPrompt + c.out);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, "");
}

std::string headerOnly(const std::string& signature = "BIGB") {
    fixture::ArchiveSpec spec;
    spec.signature = signature;
    return fixture::buildArchive(spec).substr(0, 16);
}

const std::string kName28 = "abcdefghijklmnopqrstuvwx.big";   // 28 characters
const std::string kName29 = "abcdefghijklmnopqrstuvwxy.big";  // 29 characters

INSTANTIATE_TEST_SUITE_P(
    Opening, CliTable,
    testing::Values(
        CliCase{"minimal_archive", {{"a.big", headerOnly()}}, "a.big\n", "", 0},
        CliCase{"name_without_newline", {{"a.big", headerOnly()}}, "a.big", "", 0},
        CliCase{"name_of_28_taken_whole", {{kName28, headerOnly()}}, kName28 + "\n", "", 0},
        CliCase{"name_of_30_loses_two", {{kName28, headerOnly()}}, kName28 + "yz\n", "", 0},
        CliCase{"rest_of_long_line_unread",
                {{kName28, headerOnly()}},
                kName28 + std::string(100000, 'z'),
                "",
                0},
        CliCase{"name_of_29_cut_to_28",
                {{kName29, headerOnly()}},
                kName29 + "\n",
                "IO Error: Wrong file name?",
                1},
        CliCase{"empty_line", {}, "\n", "IO Error: Wrong file name?", 1},
        CliCase{"no_input_at_all", {}, "", "IO Error: Wrong file name?", 1},
        CliCase{"missing_file", {}, "nothing.big\n", "IO Error: Wrong file name?", 1},
        CliCase{"trailing_space_kept",
                {{"a.big", headerOnly()}},
                "a.big \n",
                "IO Error: Wrong file name?",
                1},
        CliCase{"case_kept", {{"a.big", headerOnly()}}, "A.BIG\n", "IO Error: Wrong file name?", 1},
        CliCase{"directory", {{"folder/", ""}}, "folder\n", "IO Error", 1},
        CliCase{"empty_file", {{"a.big", ""}}, "a.big\n", "IO Error", 1},
        CliCase{"short_with_signature",
                {{"a.big", headerOnly().substr(0, 15)}},
                "a.big\n",
                "IO Error",
                1},
        CliCase{"short_14_with_signature",
                {{"a.big", headerOnly().substr(0, 14)}},
                "a.big\n",
                "IO Error",
                1},
        CliCase{"short_without_signature", {{"a.big", "PK\x03\x04"s}}, "a.big\n", "IO Error", 1},
        CliCase{"wrong_first_byte",
                {{"a.big", headerOnly("XIGB")}},
                "a.big\n",
                "Error: Wrong File Type!",
                1},
        CliCase{"wrong_last_byte",
                {{"a.big", headerOnly("BIG\0"s)}},
                "a.big\n",
                "Error: Wrong File Type!",
                1},
        CliCase{"lower_case_signature",
                {{"a.big", headerOnly("bigb")}},
                "a.big\n",
                "Error: Wrong File Type!",
                1},
        CliCase{"one_letter_lower_case",
                {{"a.big", headerOnly("BIGb")}},
                "a.big\n",
                "Error: Wrong File Type!",
                1}),
    caseName);

TEST(Cli, ShippedSampleIsWhatTheBuilderMakes) {
    EXPECT_EQ(fixture::readFile(VANTREL_SAMPLE), fixture::buildArchive(fixture::sampleSpec()));
}

TEST(Cli, UnwritableOutputIsNotSuccess) {
    const std::string dir = fixture::makeTempDir();
    fixture::writeFile(dir + "/a.big", headerOnly());
    fixture::RunOptions options;
    options.workDir = dir;
    options.stdoutPath = "/dev/full";
    const auto result = fixture::runProgram(VANTREL_EXE, "a.big\n", options);
    EXPECT_EQ(result.status, 1);
}

}  // namespace
