// The consumer projects of tests/consumer, built against the installed
// library (the consumer_build test, or .ci/run against the Debian packages,
// which names their folder in VANTREL_CONSUMERS): each lists every archive of
// the corpus exactly as the console does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ArchiveBuilder.h"
#include "Corpus.h"
#include "Expected.h"
#include "RunProgram.h"

namespace {

using fixture::kPrompt;

std::string consumers() {
    const char* dir = std::getenv("VANTREL_CONSUMERS");  // NOLINT(concurrency-mt-unsafe)
    return dir != nullptr && *dir != '\0' ? dir : VANTREL_CONSUMERS_DIR;
}

class Consumer : public testing::TestWithParam<const char*> {};

TEST_P(Consumer, ListsTheCorpusAsTheConsoleDoes) {
    const std::string program = consumers() + "/" + GetParam();
    const std::vector<fixture::NamedArchive> archives = fixture::everyArchive();

    const fixture::TempDir dir;
    for (const auto& [name, bytes] : archives) {
        const auto console = fixture::runConsoleOn(VANTREL_EXE, dir, bytes);
        fixture::RunOptions options;
        options.workDir = dir.path;
        options.args = {"a.big"};
        const auto listed = fixture::runProgram(program, "", options);
        EXPECT_TRUE(kPrompt + "\n" + listed.out == console.out) << name << "\n" << listed.out;
        EXPECT_EQ(listed.status, console.status) << name;
    }
    // A name that opens nothing.
    fixture::RunOptions options;
    options.workDir = dir.path;
    options.args = {"missing.big"};
    const auto missing = fixture::runProgram(program, "", options);
    EXPECT_EQ(missing.out, "IO Error: Wrong file name?");
    EXPECT_EQ(missing.status, 1);
}

INSTANTIATE_TEST_SUITE_P(Projects, Consumer,
                         testing::Values("c-cmake/list", "c-pkg-config/list", "cpp/list-cpp"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             std::string name = param.param;
                             for (char& c : name) {
                                 c = c == '/' || c == '-' ? '_' : c;
                             }
                             return name;
                         });

}  // namespace
