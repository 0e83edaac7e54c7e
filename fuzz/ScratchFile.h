// What both fuzz targets share: the file each input is written to, and the
// sanitizer's settings.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

// Each input is rewritten for every run, so the file lives in memory where it
// can, in /dev/shm, unless TMPDIR names the directory for scratch files. It is
// removed when the fuzzer's process ends.
struct ScratchFile {
    std::string path;

    explicit ScratchFile(const std::string& stem) {
        const char* tmpdir = std::getenv("TMPDIR");
        const std::filesystem::path shm = "/dev/shm";
        const auto dir = tmpdir != nullptr && *tmpdir != '\0' ? std::filesystem::path(tmpdir)
                         : std::filesystem::is_directory(shm)
                             ? shm
                             : std::filesystem::temp_directory_path();
        path = (dir / (stem + "-" + std::to_string(getpid()) + ".big")).string();
    }
    ~ScratchFile() { std::remove(path.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ScratchFile(ScratchFile&&) = delete;
    ScratchFile& operator=(ScratchFile&&) = delete;
};

}  // namespace fuzz

// Every run frees a few hundred KiB; a smaller quarantine keeps the fuzzer's
// resident memory well under its limit while still catching use after free.
// The sanitizer runtime looks for this reserved name.
extern "C" inline const char* __asan_default_options() {  // NOLINT(bugprone-reserved-identifier)
    return "quarantine_size_mb=32";
}
