// The real executable, run with a typed line on standard input; every byte of
// standard output and the exit status are compared.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ArchiveBuilder.h"
#include "Corpus.h"
#include "Expected.h"
#include "RunProgram.h"
#include "Sanitizers.h"

namespace {

using namespace std::string_literals;

// The prompt and the line break the program writes after the name it read.
const std::string kPromptLine = fixture::kPrompt + "\n";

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

// Runs the program in a fresh directory holding files, under an address-space
// limit when one is given.
fixture::RunResult runIn(const std::vector<File>& files, const std::string& typed,
                         std::optional<std::uint64_t> addressSpaceLimit = std::nullopt) {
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
    options.addressSpaceLimit = addressSpaceLimit;
    return fixture::runProgram(VANTREL_EXE, typed, options);
}

class CliTable : public testing::TestWithParam<CliCase> {};

TEST_P(CliTable, PrintsExactlyAndExits) {
    const auto& c = GetParam();
    const auto result = runIn(c.files, c.typed);
    EXPECT_EQ(result.out, kPromptLine + c.out);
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

using fixture::bankBlock;
using fixture::headerLines;
using fixture::kTrace;

std::string listing(const fixture::ArchiveSpec& plan) {
    return fixture::expectedListing(plan);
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
        listingCase("numbers_of_every_length",
                    [] {
                        // 10^k - 1 and 10^k for every k, both signs, and the extremes.
                        fixture::ArchiveSpec plan;
                        std::int64_t power = 1;
                        for (int digits = 1; digits <= 10; ++digits, power *= 10) {
                            const auto below = static_cast<std::int32_t>(
                                std::min<std::int64_t>(power * 10 - 1, INT32_MAX));
                            const auto at = static_cast<std::int32_t>(power);
                            plan.banks.push_back({"n", below, at, -below, -at, digits});
                        }
                        plan.banks.push_back({"m", INT32_MIN, INT32_MIN + 1, INT32_MAX - 1, 0, -1});
                        return plan;
                    }()),
        listingCase("empty_name", withBanks({{"", 4, 3, 2, 1, 0}, kNext})),
        listingCase("name_of_50", withBanks({{std::string(50, 'n'), 1, 2, 3, 4, 5}, kNext})),
        listingCase("name_of_51", withBanks({{std::string(51, 'o'), 1, 2, 3, 4, 5}, kNext})),
        listingCase("name_of_60",
                    withBanks({{std::string(50, 'p') + "0123456789", 1, 2, 3, 4, 5}, kNext})),
        listingCase("name_bytes_above_7f", withBanks({{"\xC3\xA9t\xE9\xFF", 1, 2, 3, 4, 5}})),
        // Escaped at a terminal only; a pipe or a file gets the stored bytes.
        listingCase("control_bytes_as_stored",
                    withBanks({{"\x1B[31mRED\x07\rOVER", 1, 2, 3, 4, 5},
                               {"tab\there\nline\x01\x1F\x7F end", 6, 7, 8, 9, 10}})),
        listingCase("skipped_byte_is_ignored",
                    withBanks({{"a", 1, 2, 3, 4, 5, '\x7F'}, {"b", 6, 7, 8, 9, 10, 'Z'}})),
        listingCase("table_after_a_gap", withBanks({{"far", 1, 2, 3, 4, 5}, kNext}, 70000)),
        archiveCase("bytes_after_the_table",
                    fixture::buildArchive(withBanks({{"a", 1, 2, 3, 4, 5}})) + "trailing",
                    listing(withBanks({{"a", 1, 2, 3, 4, 5}})), 0),
        listingCase("smallest_entry_is_the_last_22_bytes", withBanks({{"", 4, 3, 2, 1, 0}}))),
    caseName);

// Banks with names of `shortest` to `longest` characters, each name and set of
// fields different, so that a bank listed twice or out of place shows.
fixture::ArchiveSpec manyBanks(int count, std::size_t shortest, std::size_t longest) {
    fixture::ArchiveSpec plan;
    for (int index = 0; index < count; ++index) {
        std::string name = std::to_string(index);
        const auto length = shortest + static_cast<std::size_t>(index) % (longest - shortest + 1);
        name.resize(length, static_cast<char>('a' + index % 26));
        plan.banks.push_back({name, index, -index, index * 7, index % 13, index * 3});
    }
    return plan;
}

// Names whose stored bytes (characters and terminator) come to 64 KiB, or to
// 50 bytes less, followed by a name of 50 characters and one more bank.
fixture::ArchiveSpec namesFillingABlock(bool leaveFifty) {
    auto plan = manyBanks(1283, 50, 50);  // 1283 * 51 bytes
    plan.banks.push_back({std::string(24, 'x'), 1, 1, 1, 1, 1});
    plan.banks.push_back({std::string(26, 'y'), 2, 2, 2, 2, 2});
    plan.banks.push_back({leaveFifty ? "" : std::string(50, 'w'), 3, 3, 3, 3, 3});
    plan.banks.push_back({std::string(50, 'z'), 4, 4, 4, 4, 4});
    plan.banks.push_back({"after", 5, 5, 5, 5, 5});
    return plan;
}

// Listings and tables larger than every block the program reads or writes in.
INSTANTIATE_TEST_SUITE_P(
    LargeTables, CliTable,
    testing::Values(listingCase("thousands_of_names_of_50", manyBanks(3000, 50, 50)),
                    listingCase("thousands_of_names_of_60_to_70", manyBanks(3000, 60, 70)),
                    listingCase("names_exactly_fill_a_block", namesFillingABlock(false)),
                    listingCase("names_leave_fifty_bytes_of_a_block", namesFillingABlock(true))),
    caseName);

// Bank names are stored, each with its terminator, in blocks of 64 KiB, and
// the program reads the file ahead 64 KiB at a time from its start.
constexpr std::size_t kNameBlock = 65536;
constexpr std::size_t kWindow = 65536;

struct BlockEdgeCase {
    std::size_t left;   // bytes of the first name block left by the names before
    std::size_t next;   // characters of the name that meets that edge
    bool acrossWindow;  // that name's entry also crosses the read-ahead window's edge
};

void PrintTo(const BlockEdgeCase& c, std::ostream* os) {
    *os << c.left << " bytes left, then " << c.next << " characters"
        << (c.acrossWindow ? " across the window" : "");
}

// Names that take all but `left` bytes of the first name block, a name of
// `next` characters at its edge, and then thousands of names, so that a name
// stored past the block's end cannot go unseen.
fixture::ArchiveSpec nameAtABlockEdge(const BlockEdgeCase& c) {
    fixture::ArchiveSpec plan;
    std::size_t stored = 0;
    std::size_t entryBytes = 0;
    for (int index = 0; stored < kNameBlock - c.left; ++index) {
        std::string name = std::to_string(index);
        name.resize(std::min<std::size_t>(50, kNameBlock - c.left - stored - 1), 'f');
        stored += name.size() + 1;
        entryBytes += name.size() + 22;
        plan.banks.push_back({name, index, 1, 2, 3, 4});
    }
    if (c.acrossWindow) {
        // The edge name's entry starts 6 bytes before the second window.
        plan.gap = 2 * kWindow - 6 - 16 - 4 - entryBytes;
    }
    plan.banks.push_back({std::string(c.next, 'E'), -1, -2, -3, -4, -5});
    const auto after = manyBanks(3000, 40, 60);
    plan.banks.insert(plan.banks.end(), after.banks.begin(), after.banks.end());
    return plan;
}

std::vector<BlockEdgeCase> blockEdgeCases() {
    std::vector<BlockEdgeCase> all;
    for (const bool acrossWindow : {false, true}) {
        for (const std::size_t left : {0U, 1U, 2U, 49U, 50U, 51U, 52U}) {
            // The name that just fits, and the one a byte too long.
            if (left > 0) {
                all.push_back({left, left - 1, acrossWindow});
            }
            all.push_back({left, left, acrossWindow});
        }
    }
    return all;
}

class NameBlockEdge : public testing::TestWithParam<BlockEdgeCase> {};

TEST_P(NameBlockEdge, ListsEveryNameExactly) {
    const auto plan = nameAtABlockEdge(GetParam());
    const auto result = runIn({{"a.big", fixture::buildArchive(plan)}}, "a.big\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out == kPromptLine + listing(plan)) << "the listing differs";
}

INSTANTIATE_TEST_SUITE_P(LargeTables, NameBlockEdge, testing::ValuesIn(blockEdgeCases()),
                         [](const testing::TestParamInfo<BlockEdgeCase>& param) {
                             return std::string(param.param.acrossWindow ? "across_window_"
                                                                         : "in_window_") +
                                    "left_" + std::to_string(param.param.left) + "_then_" +
                                    std::to_string(param.param.next);
                         });

// The program reads ahead 64 KiB at a time from the start of the file. These
// put one entry at `before` bytes ahead of the second window, so that the
// window's edge falls inside each of its parts in turn.

fixture::ArchiveSpec entryBeforeTheEdge(std::size_t before, fixture::BankSpec bank,
                                        bool last = false) {
    auto plan = withBanks({std::move(bank)}, kWindow - before - 20);
    if (!last) {
        plan.banks.push_back(kNext);
    }
    return plan;
}

const fixture::BankSpec kCrossing{"crossing-name", -1, 2, -3, 4, -5};  // 13 characters

INSTANTIATE_TEST_SUITE_P(
    ReadAheadEdge, CliTable,
    testing::Values(listingCase("count_crosses", withBanks({kCrossing, kNext}, kWindow - 16 - 2)),
                    listingCase("name_crosses", entryBeforeTheEdge(6, kCrossing)),
                    listingCase("terminator_opens_the_window", entryBeforeTheEdge(13, kCrossing)),
                    listingCase("skipped_byte_opens_the_window", entryBeforeTheEdge(14, kCrossing)),
                    listingCase("fields_open_the_window", entryBeforeTheEdge(15, kCrossing)),
                    listingCase("id_crosses", entryBeforeTheEdge(17, kCrossing)),
                    listingCase("num_entries_crosses", entryBeforeTheEdge(21, kCrossing)),
                    listingCase("index_start_crosses", entryBeforeTheEdge(25, kCrossing)),
                    listingCase("index_size_crosses", entryBeforeTheEdge(29, kCrossing)),
                    listingCase("block_size_crosses", entryBeforeTheEdge(33, kCrossing)),
                    listingCase("last_byte_opens_the_window",
                                entryBeforeTheEdge(34, kCrossing, true)),
                    listingCase("name_of_60_crosses",
                                entryBeforeTheEdge(30, {std::string(30, 'L') + std::string(30, 'R'),
                                                        1, 2, 3, 4, 5}))),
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
    EXPECT_EQ(result.out, kPromptLine + c.out);
    EXPECT_EQ(result.status, 1);
}

std::string badAddress(std::int32_t bnkAddr) {
    return headerLines(1, bnkAddr, 0) + "IO Error: Bad bank table address";
}

const std::string kTruncated = headerLines(1, 16, 0) + "IO Error: Bank table is truncated";
const auto kTwoBanksSize =
    static_cast<std::int32_t>(fixture::buildArchive(fixture::twoBanks()).size());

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
                    DamagedCase{"end_inside_fields", kTruncated},
                    DamagedCase{"smallest_entry_one_byte_short", kTruncated}),
    [](const testing::TestParamInfo<DamagedCase>& param) {
        return std::string(param.param.defect);
    });

// Serves bytes through a named pipe at path from a thread of its own, as
// another program would, giving up if no reader comes within the deadline.
void serveThroughFifo(const std::string& path, const std::string& bytes) {
    // A reader that stops early makes writes fail with EPIPE, not kill the test.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int fd = -1;
    while ((fd = open(path.c_str(), O_WRONLY | O_NONBLOCK)) < 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (fd < 0) {
        return;
    }
    fcntl(fd, F_SETFL, 0);
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const auto wrote = write(fd, bytes.data() + sent, bytes.size() - sent);
        if (wrote <= 0) {
            break;
        }
        sent += static_cast<std::size_t>(wrote);
    }
    close(fd);
}

struct FifoCase {
    const char* label;
    std::string bytes;
    std::string out;  // after the prompt line
    int status;
};

void PrintTo(const FifoCase& c, std::ostream* os) {
    *os << c.label;
}

class FifoTable : public testing::TestWithParam<FifoCase> {};

// A pipe cannot be positioned, so the program reads forward to the table; the
// report must be the one the same bytes give as a regular file.
TEST_P(FifoTable, ListsAsTheRegularFileDoes) {
    const auto& c = GetParam();
    const auto asFile = runIn({{"a.big", c.bytes}}, "a.big\n");
    EXPECT_EQ(asFile.out, kPromptLine + c.out);
    EXPECT_EQ(asFile.status, c.status);

    const fixture::TempDir dir;
    const std::string path = dir.path + "/a.big";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    std::thread writer(serveThroughFifo, path, c.bytes);
    fixture::RunOptions options;
    options.workDir = dir.path;
    const auto throughPipe = fixture::runProgram(VANTREL_EXE, "a.big\n", options);
    writer.join();
    EXPECT_EQ(throughPipe.out, asFile.out);
    EXPECT_EQ(throughPipe.status, asFile.status);
}

constexpr std::size_t kFarGap = 200000;

fixture::ArchiveSpec farTable() {
    auto plan = manyBanks(3000, 60, 70);
    plan.gap = kFarGap;
    return plan;
}

const std::string kFarBytes = fixture::buildArchive(farTable());
constexpr auto kFarAddress = static_cast<std::int32_t>(16 + kFarGap);

INSTANTIATE_TEST_SUITE_P(
    Pipe, FifoTable,
    testing::Values(FifoCase{"near_table", fixture::buildArchive(fixture::sampleSpec()),
                             listing(fixture::sampleSpec()), 0},
                    FifoCase{"far_table", kFarBytes, listing(farTable()), 0},
                    FifoCase{"cut_before_the_far_table", kFarBytes.substr(0, kFarAddress - 1),
                             badAddress(kFarAddress), 1},
                    FifoCase{"cut_inside_the_far_count", kFarBytes.substr(0, kFarAddress + 2),
                             badAddress(kFarAddress), 1},
                    FifoCase{"cut_inside_the_far_table", kFarBytes.substr(0, kFarBytes.size() - 5),
                             headerLines(1, kFarAddress, 0) + "IO Error: Bank table is truncated",
                             1}),
    [](const testing::TestParamInfo<FifoCase>& param) { return std::string(param.param.label); });

TEST(Cli, ListsTheShippedSample) {
    fixture::RunOptions options;
    options.workDir = VANTREL_SOURCE_DIR;
    const auto result = fixture::runProgram(VANTREL_EXE, "examples/sample.big\n", options);
    EXPECT_EQ(result.out, kPromptLine +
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

TEST(Cli, HugeCountFailsAtOnceInLittleMemory) {
#ifdef VANTREL_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#else
    // 100 bytes whose count claims 2147483647 entries.
    auto bytes = fixture::damagedArchive("count_huge");
    bytes.resize(100, 'q');
    const auto result = runIn({{"a.big", bytes}}, "a.big\n", std::uint64_t{64} << 20);
    EXPECT_EQ(result.out, kPromptLine + kTruncated);
    EXPECT_EQ(result.status, 1);
#endif
}

TEST(Cli, ShippedSampleIsWhatTheBuilderMakes) {
    EXPECT_EQ(fixture::readFile(VANTREL_SOURCE_DIR "/examples/sample.big"),
              fixture::buildArchive(fixture::sampleSpec()));
}

struct ArgumentCase {
    std::vector<std::string> args;
    std::string out;  // all of standard output; empty: the dialogue, as with no argument
};

// Of its arguments, the dialogue answers --help and --version, and ignores
// every other, as it always has.
TEST(Cli, AnswersHelpAndVersionAndIgnoresOtherArguments) {
    const std::string usage = "Usage: vantrel\n";
    for (const auto& c :
         {ArgumentCase{{"--version"}, "vantrel " VANTREL_VERSION "\n"},
          ArgumentCase{{"a.big", "--version", "--help"}, "vantrel " VANTREL_VERSION "\n"},
          ArgumentCase{{"--help"}, usage}, ArgumentCase{{"-h"}, ""},
          ArgumentCase{{"--versions"}, ""}, ArgumentCase{{"a.big"}, ""}}) {
        const fixture::TempDir dir;
        fixture::writeFile(dir.path + "/a.big", emptyArchive());
        fixture::RunOptions options;
        options.workDir = dir.path;
        options.args = c.args;
        const auto result = fixture::runProgram(VANTREL_EXE, "a.big\n", options);
        EXPECT_EQ(result.status, 0) << c.args.front();
        if (c.out.empty()) {
            EXPECT_EQ(result.out, kPromptLine + kEmptyListing) << c.args.front();
        } else if (c.out == usage) {
            EXPECT_TRUE(result.out.starts_with(usage)) << result.out;
            EXPECT_NE(result.out.find("--version"), std::string::npos) << result.out;
        } else {
            EXPECT_EQ(result.out, c.out);
        }
        // An answer that cannot be written is no success.
        options.stdoutPath = "/dev/full";
        if (!c.out.empty()) {
            EXPECT_EQ(fixture::runProgram(VANTREL_EXE, "", options).status, 1) << c.args.front();
        }
    }
}

TEST(Cli, UnwritableOutputIsNotSuccess) {
    // A short report fails only at the last flush; a long one while listing.
    for (const auto& bytes : {emptyArchive(), fixture::buildArchive(manyBanks(3000, 50, 50))}) {
        const fixture::TempDir dir;
        fixture::writeFile(dir.path + "/a.big", bytes);
        fixture::RunOptions options;
        options.workDir = dir.path;
        options.stdoutPath = "/dev/full";
        const auto result = fixture::runProgram(VANTREL_EXE, "a.big\n", options);
        EXPECT_EQ(result.status, 1) << bytes.size() << "-byte archive";
    }
}

TEST(Cli, LargeTableListsInModestMemory) {
#ifdef VANTREL_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#else
    // 200,000 banks take about 17 MB to hold, and 100,000 with empty names
    // about 8 MB more; a storage block for each name would not fit in 64 MiB.
    auto plan = manyBanks(200000, 12, 12);
    for (int index = 0; index < 100000; ++index) {
        plan.banks.push_back({"", index, index, -index, 0, index % 7});
    }
    const auto result =
        runIn({{"a.big", fixture::buildArchive(plan)}}, "a.big\n", std::uint64_t{64} << 20);
    EXPECT_EQ(result.status, 0) << result.out.substr(result.out.size() - 100);
    EXPECT_EQ(result.out, kPromptLine + listing(plan));
#endif
}

TEST(Cli, TableTooLargeForMemoryIsReportedNotACrash) {
#ifdef VANTREL_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#else
    // An undamaged table of 600,000 banks needs some 60 MB to hold; allow less.
    fixture::ArchiveSpec plan;
    plan.banks.assign(600000, fixture::BankSpec{"bank", 1, 2, 3, 4, 5});
    const auto result =
        runIn({{"a.big", fixture::buildArchive(plan)}}, "a.big\n", std::uint64_t{40} << 20);
    // Which allocation fails first depends on the machine; no bank is listed.
    EXPECT_TRUE(result.out.starts_with(kPromptLine + headerLines(1, 16, 0))) << result.out;
    EXPECT_TRUE(result.out.ends_with("\nError: Out of memory")) << result.out;
    EXPECT_EQ(result.out.find("Bank Information:"), std::string::npos);
    EXPECT_EQ(result.status, 1);
#endif
}

// A file of `size` bytes, a hole but for the header and the table at tableAt.
void writeSparse(const std::string& path, std::int32_t tableAt, std::int32_t count,
                 std::uint64_t size) {
    fixture::ArchiveSpec plan;
    plan.bnkAddr = tableAt;
    plan.count = count;
    plan.banks = {{"first", 1, 2, 3, 4, 5}, kNext};
    const std::string bytes = fixture::buildArchive(plan);
    fixture::writeFile(path, bytes.substr(0, 16));
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const auto table = bytes.substr(16);
    EXPECT_EQ(pwrite(fd, table.data(), table.size(), tableAt), static_cast<ssize_t>(table.size()));
    EXPECT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
    close(fd);
}

struct HoleCase {
    const char* label;
    std::int32_t tableAt;
    std::int32_t count;
    std::uint64_t size;
};

void PrintTo(const HoleCase& c, std::ostream* os) {
    *os << c.label;
}

class DamagedLargeFile : public testing::TestWithParam<HoleCase> {};

// The file's size bounds what a count may claim, wherever the table lies: a
// count that the rest of the file cannot back fails at once, in little
// memory, before anything is reserved or read for it.
TEST_P(DamagedLargeFile, CountBeyondTheFileIsTruncated) {
    const auto& c = GetParam();
    const fixture::TempDir dir;
    writeSparse(dir.path + "/a.big", c.tableAt, c.count, c.size);
    fixture::RunOptions options;
    options.workDir = dir.path;
#ifdef VANTREL_UNDER_ASAN
    // The sanitizer's shadow memory does not fit an address-space limit; its
    // own limit on the size of one allocation stands in for it.
    const char* given = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions =
        std::string(given != nullptr ? given : "") + ":max_allocation_size_mb=64";
    setenv("ASAN_OPTIONS", asanOptions.c_str(), 1);
#else
    options.addressSpaceLimit = std::uint64_t{128} << 20;
#endif
    const auto result = fixture::runProgram(VANTREL_EXE, "a.big\n", options);
    EXPECT_EQ(result.out,
              kPromptLine + headerLines(1, c.tableAt, 0) + "IO Error: Bank table is truncated");
    EXPECT_EQ(result.status, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Defects, DamagedLargeFile,
    testing::Values(
        // Read as entries, the hole's zeros would be 12 million banks with empty names.
        HoleCase{"count_huge_before_a_256_mib_hole", 100000, INT32_MAX, std::uint64_t{256} << 20},
        // The whole file could hold this many entries, but not what follows the table.
        HoleCase{"count_of_the_whole_file_at_2_gb", 2000000000, 90000000, 2000000000 + 57}),
    [](const testing::TestParamInfo<HoleCase>& param) { return std::string(param.param.label); });

// A terminal that goes away after the user has typed "a.big" but before
// Enter: the read fails, and what arrived of the line is not taken as a name,
// even though files named "a.big" and "a" exist.
TEST(Cli, ReadErrorInsideTheTypedLineIsNoName) {
    const fixture::TempDir dir;
    fixture::writeFile(dir.path + "/a.big", emptyArchive());
    fixture::writeFile(dir.path + "/a", emptyArchive());
    // Reading a terminal's controlling side fails once the other side has
    // closed and what it wrote has been read.
    const auto [terminal, user] = fixture::openTerminalPair();
    ASSERT_GE(user, 0);
    ASSERT_EQ(write(user, "a.big", 5), 5);
    close(user);

    fixture::RunOptions options;
    options.workDir = dir.path;
    options.stdinFd = terminal;
    const auto result = fixture::runProgram(VANTREL_EXE, "", options);
    close(terminal);
    EXPECT_EQ(result.out, kPromptLine + "IO Error: Wrong file name?");
    EXPECT_EQ(result.status, 1);
}

// Files in procfs, sysfs and some FUSE file systems report a size of 0
// whatever they hold. Such a file is read forward, as a pipe is, and lists as
// the same bytes do from an ordinary file: here /proc/PID/cmdline of a
// process whose arguments are an archive's bytes.
TEST(Cli, FileWhoseSizeReadsAsZeroIsReadForward) {
    fixture::ArchiveSpec plan;
    plan.banks = {{"first", 1, 2, 3, 4, 5}, {"second", 6, 7, 8, 9, 10}};
    const std::string bytes = fixture::buildArchive(plan);
    ASSERT_EQ(bytes.back(), '\0') << "the arguments end with the archive's last byte";
    std::vector<std::string> pieces;  // the bytes between the NULs
    for (std::size_t start = 0; start < bytes.size();) {
        const auto end = bytes.find('\0', start);
        pieces.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    std::vector<char*> argv;
    argv.reserve(pieces.size() + 1);
    for (auto& piece : pieces) {
        argv.push_back(piece.data());
    }
    argv.push_back(nullptr);
    std::array<int, 2> hold{};
    ASSERT_EQ(pipe(hold.data()), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        dup2(hold[0], STDIN_FILENO);
        close(hold[1]);
        execv(VANTREL_HOLD_EXE, argv.data());
        _exit(127);
    }
    close(hold[0]);
    const std::string proc = "/proc/" + std::to_string(holder) + "/cmdline";
    struct stat about {};
    const bool zero = stat(proc.c_str(), &about) == 0 && about.st_size == 0;
    std::string served;
    // The process may still be on its way to its own arguments.
    for (int tries = 0; tries < 500 && served != bytes; ++tries) {
        served = fixture::readFile(proc);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto result = fixture::runProgram(VANTREL_EXE, proc + "\n");
    close(hold[1]);
    waitpid(holder, nullptr, 0);

    ASSERT_TRUE(zero) << proc << " does not report a size of 0";
    ASSERT_EQ(served, bytes);
    EXPECT_EQ(result.out, kPromptLine + listing(plan));
    EXPECT_EQ(result.status, 0);
}

// A read that fails for good (here EPERM, below EINTR among the error
// numbers) ends the reading at once: it is never tried again.
TEST(Cli, ReadErrorOtherThanAnInterruptionEndsTheRead) {
    struct stat about {};
    if (stat("/dev/fuse", &about) != 0) {
        GTEST_SKIP() << "no /dev/fuse, whose reads fail with EPERM";
    }
    const auto result = fixture::runProgram(VANTREL_EXE, "/dev/fuse\n");
    EXPECT_EQ(result.out, kPromptLine + "IO Error");
    EXPECT_EQ(result.status, 1);
}

}  // namespace
