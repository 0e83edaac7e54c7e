// libFuzzer target: each input is written out as an archive file and put
// through the whole reading path, as the program runs it, with the report
// going to /dev/null. Any crash, leak, hang or runaway allocation is a finding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BigFunctions.h"
#include "IOFunctions.h"

namespace {

// Each input is rewritten for every run, so it lives in memory where it can.
const std::string& archivePath() {
    static const std::string path = [] {
        const std::filesystem::path shm = "/dev/shm";
        const auto dir =
            std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
        return (dir / ("vantrel-fuzz-" + std::to_string(getpid()) + ".big")).string();
    }();
    return path;
}

std::FILE* sink() {
    static const FilePtr devNull(std::fopen("/dev/null", "w"));
    return devNull.get();
}

}  // namespace

// Every run frees a few hundred KiB; a smaller quarantine keeps the fuzzer's
// resident memory well under its limit while still catching use after free.
// The sanitizer runtime looks for this reserved name.
extern "C" const char* __asan_default_options() {  // NOLINT(bugprone-reserved-identifier)
    return "quarantine_size_mb=32";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        const FilePtr file(std::fopen(archivePath().c_str(), "wb"));
        if (!file || std::fwrite(data, 1, size, file.get()) != size) {
            std::perror("vantrel-fuzz: cannot write the input file");
            std::abort();
        }
    }
    // The same steps as the program's own run.
    try {
        std::vector<std::uint8_t> buf(kScratchSize);
        ArchiveStream input = openBig(archivePath().c_str(), buf);
        HEADER header;
        getHeader(buf, header);
        printHeader(header, sink());
        getBank(header.bnkAddr, buf, input, sink());
    } catch (const ArchiveError&) {
        // A damaged archive is reported, which is the expected outcome.
    }
    return 0;
}
