// Times the real vantrel on archives of 100,000 and 1,000,000 banks and
// reports its speed and memory next to the I/O floor of the same bytes.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ArchiveBuilder.h"
#include "RunProgram.h"

namespace {

constexpr int kRuns = 5;

struct Figures {
    double medianSeconds = 0;
    long peakRssKiB = 0;
};

std::string makeArchive(const std::string& dir, int banks) {
    fixture::ArchiveSpec spec;
    spec.banks.reserve(static_cast<std::size_t>(banks));
    for (int index = 0; index < banks; ++index) {
        std::array<char, 16> name{};
        std::snprintf(name.data(), name.size(), "bank_%07d", index);  // 12 characters
        spec.banks.push_back({name.data(), index, index % 977, 4096 + 64 * index, 256, 2048});
    }
    std::array<char, 32> file{};
    std::snprintf(file.data(), file.size(), "b%d.big", banks);
    fixture::writeFile(dir + "/" + file.data(), fixture::buildArchive(spec));
    return file.data();
}

// One warm-up, then kRuns timed runs; the median time and the largest peak.
Figures measure(const std::string& program, const std::string& input,
                const fixture::RunOptions& options) {
    (void)fixture::runProgram(program, input, options);
    std::vector<double> times;
    Figures figures;
    for (int run = 0; run < kRuns; ++run) {
        const auto result = fixture::runProgram(program, input, options);
        if (result.status != 0) {
            std::fprintf(stderr, "%s exited with %d\n", program.c_str(), result.status);
            std::exit(1);
        }
        times.push_back(result.seconds);
        figures.peakRssKiB = std::max(figures.peakRssKiB, result.peakRssKiB);
    }
    std::sort(times.begin(), times.end());
    figures.medianSeconds = times[kRuns / 2];
    return figures;
}

}  // namespace

int main() {
    const fixture::TempDir scratch;
    const std::string& dir = scratch.path;
    fixture::RunOptions toNull;
    toNull.workDir = dir;
    toNull.stdoutPath = "/dev/null";

    // What the program costs with nothing to list: the fixed part of memory.
    fixture::writeFile(dir + "/empty.big", fixture::buildArchive({}));
    const auto fixed = measure(VANTREL_EXE, "empty.big\n", toNull);
    std::printf("empty archive: %.2f ms, peak RSS %.1f MiB\n\n", fixed.medianSeconds * 1e3,
                static_cast<double>(fixed.peakRssKiB) / 1024.0);

    std::printf("%10s %10s %10s %9s %10s %12s %9s %9s\n", "banks", "archive", "listing", "median",
                "per bank", "peak RSS", "B/bank", "vs floor");
    double previous = 0;
    double ratio = 0;
    double ratioBeyondStart = 0;
    for (const int banks : {100000, 1000000}) {
        const std::string archive = makeArchive(dir, banks);
        const std::string listing = "listing" + std::to_string(banks) + ".txt";
        fixture::RunOptions toFile = toNull;
        toFile.stdoutPath = dir + "/" + listing;
        (void)fixture::runProgram(VANTREL_EXE, archive + "\n", toFile);

        const auto run = measure(VANTREL_EXE, archive + "\n", toNull);
        // The I/O floor: reading the archive and writing the listing's bytes.
        fixture::RunOptions cat = toNull;
        cat.args = {archive, listing};
        const auto floor = measure("/bin/cat", "", cat);

        const auto archiveBytes = fixture::readFile(dir + "/" + archive).size();
        const auto listingBytes = fixture::readFile(dir + "/" + listing).size();
        const double perBankNs = run.medianSeconds * 1e9 / banks;
        const double bytesPerBank =
            static_cast<double>(run.peakRssKiB - fixed.peakRssKiB) * 1024.0 / banks;
        std::printf("%10d %8.1fMB %8.1fMB %7.1fms %8.0fns %10.1fMiB %9.1f %8.2fx\n", banks,
                    static_cast<double>(archiveBytes) / 1e6,
                    static_cast<double>(listingBytes) / 1e6, run.medianSeconds * 1e3, perBankNs,
                    static_cast<double>(run.peakRssKiB) / 1024.0, bytesPerBank,
                    run.medianSeconds / floor.medianSeconds);
        std::printf("%10s I/O floor (cat archive listing): %.1f ms, %.0f ns per bank\n", "",
                    floor.medianSeconds * 1e3, floor.medianSeconds * 1e9 / banks);
        if (previous > 0) {
            ratio = run.medianSeconds / previous;
            ratioBeyondStart =
                (run.medianSeconds - fixed.medianSeconds) / (previous - fixed.medianSeconds);
        }
        previous = run.medianSeconds;
        std::remove((dir + "/" + archive).c_str());
        std::remove((dir + "/" + listing).c_str());
    }
    std::printf("\ntime ratio 1,000,000 / 100,000 banks: %.2f (linear: 10)\n", ratio);
    std::printf("the same beyond the empty archive's start-up time: %.2f\n", ratioBeyondStart);
    return 0;
}
