// Writes the fuzz seed corpus: every intact and damaged archive of the shared
// test corpus, one file each, named for what it is.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "ArchiveBuilder.h"
#include "Corpus.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: vantrel-fuzz-seeds DIR\n", stderr);
        return 2;
    }
    try {
        const std::string dir = argv[1];
        std::filesystem::create_directories(dir);
        for (const auto& archive : fixture::intactArchives()) {
            fixture::writeFile(dir + "/intact-" + archive.name, archive.bytes);
        }
        for (const auto& archive : fixture::damagedArchives()) {
            fixture::writeFile(dir + "/damaged-" + archive.name, archive.bytes);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vantrel-fuzz-seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
