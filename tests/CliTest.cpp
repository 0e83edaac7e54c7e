// The real executable, run with a typed line on standard input; every byte of
// standard output and the exit status are compared.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "ArchiveBuilder.h"
#include "Corpus.h"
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
    const fixture::TempDir dir;
    for (const auto& file : files) {
        if (file.name.back() == '/') {
            mkdir((dir.path + "/" + file.name).c_str(), 0755);
        } else {
            fixture::writeFile(dir.path + "/" + file.name, file.bytes);
        }
    }
    fixture::RunOptions options;
    options.workDir = dir.path;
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
    fixture::ArchiveSpec plan;
    plan.signature = signature;
    return fixture::buildArchive(plan).substr(0, 16);
}

// The smallest complete archive: the header and an empty bank table.
std::string emptyArchive() {
    return fixture::buildArchive({});
}

const std::string kEmptyListing =
    "BIGB\t\t\t\tVersion: 1\nBank Address: 16\t\tUnknown: 0\n"
    "\nRETURNING FROM FUNCTION\n";

const std::string kName28 = "abcdefghijklmnopqrstuvwx.big";   // 28 characters
const std::string kName29 = "abcdefghijklmnopqrstuvwxy.big";  // 29 characters

INSTANTIATE_TEST_SUITE_P(
    Opening, CliTable,
    testing::Values(
        CliCase{"minimal_archive", {{"a.big", emptyArchive()}}, "a.big\n", kEmptyListing, 0},
        CliCase{"name_without_newline", {{"a.big", emptyArchive()}}, "a.big", kEmptyListing, 0},
        CliCase{"name_of_28_taken_whole",
                {{kName28, emptyArchive()}},
                kName28 + "\n",
                kEmptyListing,
                0},
        CliCase{"name_of_30_loses_two",
                {{kName28, emptyArchive()}},
                kName28 + "yz\n",
                kEmptyListing,
                0},
        CliCase{"rest_of_long_line_unread",
                {{kName28, emptyArchive()}},
                kName28 + std::string(100000, 'z'),
                kEmptyListing,
                0},
        CliCase{"name_of_29_cut_to_28",
                {{kName29, emptyArchive()}},
                kName29 + "\n",
                "IO Error: Wrong file name?",
                1},
        CliCase{"empty_line", {}, "\n", "IO Error: Wrong file name?", 1},
        CliCase{"no_input_at_all", {}, "", "IO Error: Wrong file name?", 1},
        CliCase{"missing_file", {}, "nothing.big\n", "IO Error: Wrong file name?", 1},
        CliCase{"trailing_space_kept",
                {{"a.big", emptyArchive()}},
                "a.big \n",
                "IO Error: Wrong file name?",
                1},
        CliCase{
            "case_kept", {{"a.big", emptyArchive()}}, "A.BIG\n", "IO Error: Wrong file name?", 1},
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

// The header lines, the expected way.
std::string headerLines(std::int32_t version, std::int32_t bnkAddr, std::int32_t unknown) {
    return "BIGB\t\t\t\tVersion: " + std::to_string(version) +
           "\nBank Address: " + std::to_string(bnkAddr) +
           "\t\tUnknown: " + std::to_string(unknown) + "\n";
}

const std::string kTrace = "\nRETURNING FROM FUNCTION\n";

std::string bankBlock(const std::string& name, std::int32_t id, std::int32_t numEntries,
                      std::int32_t indexStart, std::int32_t blockSize) {
    return "\nBank Information:\n\nBank Name: " + name + "\nBank ID: " + std::to_string(id) +
           "\tNumEntries: " + std::to_string(numEntries) +
           "\nIndex Offset: " + std::to_string(indexStart) +
           "\nBlock Size: " + std::to_string(blockSize) + "\n";
}

std::string listing(const fixture::ArchiveSpec& plan) {
    std::string out =
        headerLines(plan.version, static_cast<std::int32_t>(fixture::tableOffset(plan)),
                    plan.unknown) +
        kTrace;
    for (const auto& bank : plan.banks) {
        out += bankBlock(bank.name.substr(0, 50), bank.id, bank.numEntries, bank.indexStart,
                         bank.blockSize);
    }
    return out;
}

CliCase archiveCase(const char* label, const std::string& bytes, const std::string& out,
                    int status) {
    return CliCase{label, {{"a.big", bytes}}, "a.big\n", out, status};
}

// A whole listing, checked against the builder's own plan.
CliCase listingCase(const char* label, const fixture::ArchiveSpec& plan) {
    return archiveCase(label, fixture::buildArchive(plan), listing(plan), 0);
}

fixture::ArchiveSpec withHeader(std::int32_t version, std::int32_t unknown) {
    fixture::ArchiveSpec plan;
    plan.version = version;
    plan.unknown = unknown;
    return plan;
}

fixture::ArchiveSpec withBanks(std::vector<fixture::BankSpec> banks, std::size_t gap = 0) {
    fixture::ArchiveSpec plan;
    plan.banks = std::move(banks);
    plan.gap = gap;
    return plan;
}

const fixture::BankSpec kNext{"next", 9, 8, 7, 6, 5};

INSTANTIATE_TEST_SUITE_P(Header, CliTable,
                         testing::Values(listingCase("negative", withHeader(-5, -123456)),
                                         listingCase("all_ones_is_minus_one", withHeader(-1, -1)),
                                         listingCase("extremes", withHeader(INT32_MIN, INT32_MAX)),
                                         listingCase("zero", withHeader(0, 0))),
                         caseName);

INSTANTIATE_TEST_SUITE_P(
    Listing, CliTable,
    testing::Values(
        listingCase("count_zero", withBanks({})),
        archiveCase("count_negative", fixture::buildArchive([] {
                        auto plan = withBanks({});
                        plan.count = -3;
                        return plan;
                    }()),
                    headerLines(1, 16, 0) + kTrace, 0),
        archiveCase("count_most_negative", fixture::buildArchive([] {
                        auto plan = withBanks({{"never", 1, 1, 1, 1, 1}});
                        plan.count = INT32_MIN;
                        return plan;
                    }()),
                    headerLines(1, 16, 0) + kTrace, 0),
        listingCase("several_in_table_order", withBanks({{"zeta", 3, 30, 300, 3000, 30000},
                                                         {"alpha", 1, 10, 100, 1000, 10000},
                                                         {"mid", 2, 20, 200, 2000, 20000}})),
        listingCase("negative_and_extreme_fields",
                    withBanks({{"x", -1, INT32_MIN, INT32_MAX, -7, -2}, kNext})),
        listingCase("empty_name", withBanks({{"", 4, 3, 2, 1, 0}, kNext})),
        listingCase("name_of_50", withBanks({{std::string(50, 'n'), 1, 2, 3, 4, 5}, kNext})),
        listingCase("name_of_51", withBanks({{std::string(51, 'o'), 1, 2, 3, 4, 5}, kNext})),
        listingCase("name_of_60",
                    withBanks({{std::string(50, 'p') + "0123456789", 1, 2, 3, 4, 5}, kNext})),
        listingCase("name_bytes_above_7f", withBanks({{"\xC3\xA9t\xE9\xFF", 1, 2, 3, 4, 5}})),
        listingCase("skipped_byte_is_ignored",
                    withBanks({{"a", 1, 2, 3, 4, 5, '\x7F'}, {"b", 6, 7, 8, 9, 10, 'Z'}})),
        listingCase("table_after_a_gap", withBanks({{"far", 1, 2, 3, 4, 5}, kNext}, 70000)),
        archiveCase("bytes_after_the_table",
                    fixture::buildArchive(withBanks({{"a", 1, 2, 3, 4, 5}})) + "trailing",
                    listing(withBanks({{"a", 1, 2, 3, 4, 5}})), 0)),
    caseName);

// The damaged archives, each named for its defect, and what each must print.
struct DamagedCase {
    const char* defect;
    std::string out;  // after the prompt line
};

void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.defect;
}

class DamagedTable : public testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedTable, PrintsTheHeaderThenOneMessage) {
    const auto& c = GetParam();
    const auto result = runIn({{"a.big", fixture::damagedArchive(c.defect)}}, "a.big\n");
    EXPECT_EQ(result.out, kPrompt + c.out);
    EXPECT_EQ(result.status, 1);
}

std::string badAddress(std::int32_t bnkAddr) {
    return headerLines(1, bnkAddr, 0) + "IO Error: Bad bank table address";
}

const std::string kTruncated = headerLines(1, 16, 0) + "IO Error: Bank table is truncated";
constexpr std::int32_t kTwoBanksSize = 16 + 4 + 27 + 26;

INSTANTIATE_TEST_SUITE_P(
    Defects, DamagedTable,
    testing::Values(DamagedCase{"header_only_no_table", badAddress(16)},
                    DamagedCase{"address_negative", badAddress(-1)},
                    DamagedCase{"address_most_negative", badAddress(INT32_MIN)},
                    DamagedCase{"address_at_end_of_file", badAddress(kTwoBanksSize)},
                    DamagedCase{"address_three_bytes_before_end", badAddress(kTwoBanksSize - 3)},
                    DamagedCase{"address_far_past_end", badAddress(INT32_MAX)},
                    DamagedCase{"end_inside_count", badAddress(16)},
                    DamagedCase{"count_promises_one_more", kTruncated},
                    DamagedCase{"count_huge", kTruncated},
                    DamagedCase{"count_more_than_follow_but_bytes_remain", kTruncated},
                    DamagedCase{"end_inside_second_name", kTruncated},
                    DamagedCase{"end_before_skipped_byte", kTruncated},
                    DamagedCase{"end_inside_fields", kTruncated}),
    [](const testing::TestParamInfo<DamagedCase>& param) {
        return std::string(param.param.defect);
    });

TEST(Cli, ListsTheShippedSample) {
    fixture::RunOptions options;
    options.workDir = VANTREL_SOURCE_DIR;
    const auto result = fixture::runProgram(VANTREL_EXE, "examples/sample.big\n", options);
    EXPECT_EQ(result.out,
              "Welcome to Vantrel! Please enter a filename: \n"
              "BIGB\t\t\t\tVersion: 2\n"
              "Bank Address: 16\t\tUnknown: 7\n"
              "\n"
              "RETURNING FROM FUNCTION\n"
              "\n"
              "Bank Information:\n"
              "\n"
              "Bank Name: music\n"
              "Bank ID: 1\tNumEntries: 12\n"
              "Index Offset: 128\n"
              "Block Size: 2048\n"
              "\n"
              "Bank Information:\n"
              "\n"
              "Bank Name: sound_effects\n"
              "Bank ID: 2\tNumEntries: 240\n"
              "Index Offset: 224\n"
              "Block Size: 4096\n"
              "\n"
              "Bank Information:\n"
              "\n"
              "Bank Name: voices\n"
              "Bank ID: 3\tNumEntries: 38\n"
              "Index Offset: 2144\n"
              "Block Size: 1024\n");
    EXPECT_EQ(result.status, 0);
}

#if defined(__SANITIZE_ADDRESS__)
#define VANTREL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTREL_UNDER_ASAN 1
#endif
#endif

TEST(Cli, HugeCountFailsAtOnceInLittleMemory) {
#ifdef VANTREL_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#else
    // 100 bytes whose count claims 2147483647 entries.
    auto bytes = fixture::damagedArchive("count_huge");
    bytes.resize(100, 'q');
    const fixture::TempDir dir;
    fixture::writeFile(dir.path + "/a.big", bytes);
    fixture::RunOptions options;
    options.workDir = dir.path;
    options.addressSpaceLimit = std::uint64_t{64} << 20;
    const auto result = fixture::runProgram(VANTREL_EXE, "a.big\n", options);
    EXPECT_EQ(result.out, kPrompt + kTruncated);
    EXPECT_EQ(result.status, 1);
#endif
}

TEST(Cli, ShippedSampleIsWhatTheBuilderMakes) {
    EXPECT_EQ(fixture::readFile(VANTREL_SOURCE_DIR "/examples/sample.big"),
              fixture::buildArchive(fixture::sampleSpec()));
}

TEST(Cli, UnwritableOutputIsNotSuccess) {
    const fixture::TempDir dir;
    fixture::writeFile(dir.path + "/a.big", emptyArchive());
    fixture::RunOptions options;
    options.workDir = dir.path;
    options.stdoutPath = "/dev/full";
    const auto result = fixture::runProgram(VANTREL_EXE, "a.big\n", options);
    EXPECT_EQ(result.status, 1);
}

TEST(Cli, TableTooLargeForMemoryIsReportedNotACrash) {
#ifdef VANTREL_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#else
    // A sound table of 600,000 banks needs some 60 MB to hold; allow less.
    fixture::ArchiveSpec plan;
    plan.banks.assign(600000, fixture::BankSpec{"bank", 1, 2, 3, 4, 5});
    const fixture::TempDir dir;
    fixture::writeFile(dir.path + "/a.big", fixture::buildArchive(plan));
    fixture::RunOptions options;
    options.workDir = dir.path;
    options.addressSpaceLimit = std::uint64_t{40} << 20;
    const auto result = fixture::runProgram(VANTREL_EXE, "a.big\n", options);
    // Which allocation fails first depends on the machine; no bank is listed.
    EXPECT_TRUE(result.out.starts_with(kPrompt + headerLines(1, 16, 0))) << result.out;
    EXPECT_TRUE(result.out.ends_with("\nError: Out of memory")) << result.out;
    EXPECT_EQ(result.out.find("Bank Information:"), std::string::npos);
    EXPECT_EQ(result.status, 1);
#endif
}

}  // namespace
