// The archive stream: the string reader and reads that cross the read-ahead window.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ArchiveBuilder.h"
#include "BigFunctions.h"
#include "IOFunctions.h"
#include "RunProgram.h"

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
        input = openBig(path.c_str(), buf);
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

}  // namespace
