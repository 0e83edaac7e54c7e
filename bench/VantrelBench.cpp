// Times the real vantrel on archives of 100,000 and 1,000,000 banks and
// reports its speed and memory next to the I/O floor of the same bytes.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ArchiveBuilder.h"
#include "RunProgram.h"

namespace {

constexpr int kRuns = 5;

// One command that is timed: a program with its standard input and options.
struct Subject {
    std::string program;
    std::string input;
    fixture::RunOptions options;
    std::vector<double> seconds;
    long peakRssKiB = 0;
};

void runOnce(Subject& subject) {
    const auto result = fixture::runProgram(subject.program, subject.input, subject.options);
    if (result.status != 0) {
        std::fprintf(stderr, "%s exited with %d\n", subject.program.c_str(), result.status);
        std::exit(1);
    }
    subject.seconds.push_back(result.seconds);
    subject.peakRssKiB = std::max(subject.peakRssKiB, result.peakRssKiB);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void writeArchive(const std::string& path, int banks) {
    fixture::ArchiveSpec plan;
    plan.banks.reserve(static_cast<std::size_t>(banks));
    for (int index = 0; index < banks; ++index) {
        std::array<char, 16> name{};
        std::snprintf(name.data(), name.size(), "bank_%07d", index);  // 12 characters
        plan.banks.push_back({name.data(), index, index % 977, 4096 + 64 * index, 256, 2048});
    }
    fixture::writeFile(path, fixture::buildArchive(plan));
}

// A child's peak resident memory counts what it inherited at fork, so this
// process must stay small: the archive is built in a process of its own.
std::string makeArchive(const std::string& dir, int banks) {
    std::array<char, 32> file{};
    std::snprintf(file.data(), file.size(), "b%d.big", banks);
    const pid_t builder = fork();
    if (builder == 0) {
        writeArchive(dir + "/" + file.data(), banks);
        _exit(0);
    }
    int status = 0;
    if (builder < 0 || waitpid(builder, &status, 0) != builder || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "cannot build the %d-bank archive\n", banks);
        std::exit(1);
    }
    return file.data();
}

// The archive, its listing, the program on it and the I/O floor: `cat` reading
// the archive and writing the listing's bytes.
struct Size {
    int banks = 0;
    std::size_t archiveBytes = 0;
    std::size_t listingBytes = 0;
    Subject vantrel;
    Subject floor;
};

Size prepare(const std::string& dir, int banks, const fixture::RunOptions& toNull) {
    Size size;
    size.banks = banks;
    const std::string archive = makeArchive(dir, banks);
    const std::string listing = "listing" + std::to_string(banks) + ".txt";
    fixture::RunOptions toFile = toNull;
    toFile.stdoutPath = dir + "/" + listing;
    (void)fixture::runProgram(VANTREL_EXE, archive + "\n", toFile);
    size.archiveBytes = std::filesystem::file_size(dir + "/" + archive);
    size.listingBytes = std::filesystem::file_size(dir + "/" + listing);
    size.vantrel = Subject{VANTREL_EXE, archive + "\n", toNull, {}, 0};
    size.floor = Subject{"/bin/cat", "", toNull, {}, 0};
    size.floor.options.args = {archive, listing};
    return size;
}

double toMiB(long kib) {
    return static_cast<double>(kib) / 1024.0;
}

}  // namespace

int main() {
    const fixture::TempDir scratch;
    const std::string& dir = scratch.path;
    fixture::RunOptions toNull;
    toNull.workDir = dir;
    toNull.stdoutPath = "/dev/null";

    // The program with nothing to list: its fixed start-up time and memory.
    fixture::writeFile(dir + "/empty.big", fixture::buildArchive({}));
    Subject empty{VANTREL_EXE, "empty.big\n", toNull, {}, 0};
    std::vector<Size> sizes;
    sizes.push_back(prepare(dir, 100000, toNull));
    sizes.push_back(prepare(dir, 1000000, toNull));

    // A warm-up each, then the runs interleaved, so that a change in the
    // machine's speed during the benchmark touches every figure alike.
    std::vector<Subject*> subjects{&empty};
    for (auto& size : sizes) {
        subjects.push_back(&size.vantrel);
        subjects.push_back(&size.floor);
    }
    for (Subject* subject : subjects) {
        runOnce(*subject);
        subject->seconds.clear();
    }
    for (int run = 0; run < kRuns; ++run) {
        for (Subject* subject : subjects) {
            runOnce(*subject);
        }
    }

    const double fixed = median(empty.seconds);
    std::printf("empty archive: %.2f ms, peak RSS %.1f MiB (%d runs, medians)\n\n", fixed * 1e3,
                toMiB(empty.peakRssKiB), kRuns);
    std::printf("%10s %10s %10s %9s %10s %12s %9s %9s\n", "banks", "archive", "listing", "median",
                "per bank", "peak RSS", "B/bank", "vs floor");
    for (const auto& size : sizes) {
        const double seconds = median(size.vantrel.seconds);
        const double floor = median(size.floor.seconds);
        const double bytesPerBank =
            static_cast<double>(size.vantrel.peakRssKiB - empty.peakRssKiB) * 1024.0 / size.banks;
        std::printf("%10d %8.1fMB %8.1fMB %7.1fms %8.0fns %10.1fMiB %9.1f %8.2fx\n", size.banks,
                    static_cast<double>(size.archiveBytes) / 1e6,
                    static_cast<double>(size.listingBytes) / 1e6, seconds * 1e3,
                    seconds * 1e9 / size.banks, toMiB(size.vantrel.peakRssKiB), bytesPerBank,
                    seconds / floor);
        std::printf("%10s I/O floor (cat archive listing): %.1f ms, %.0f ns per bank\n", "",
                    floor * 1e3, floor * 1e9 / size.banks);
    }
    const double small = median(sizes[0].vantrel.seconds);
    const double large = median(sizes[1].vantrel.seconds);
    std::printf("\ntime ratio 1,000,000 / 100,000 banks: %.2f (linear: 10)\n", large / small);
    std::printf("the same beyond the empty archive's start-up time: %.2f\n",
                (large - fixed) / (small - fixed));
    return 0;
}
