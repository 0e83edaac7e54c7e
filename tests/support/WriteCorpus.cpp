// Writes the tests' named archives into a directory, for tests in other
// languages (the Python binding's): vantrel-corpus DIR writes
//   DIR/intact/NAME.big   every intact archive of the corpus,
//   DIR/damaged/NAME.big  every damaged one, named for its defect,
//   DIR/names.big         one bank for each name of the screen rule's table.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <utility>

#include "ArchiveBuilder.h"
#include "Corpus.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: vantrel-corpus DIR\n", stderr);
        return 2;
    }
    try {
        const std::filesystem::path dir = argv[1];
        for (const auto& [kind, archives] : {std::pair{"intact", fixture::intactArchives()},
                                             std::pair{"damaged", fixture::damagedArchives()}}) {
            std::filesystem::create_directories(dir / kind);
            for (const auto& archive : archives) {
                fixture::writeFile((dir / kind / (archive.name + ".big")).string(), archive.bytes);
            }
        }
        fixture::writeFile((dir / "names.big").string(),
                           fixture::buildArchive(fixture::hostileNames()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vantrel-corpus: %s\n", error.what());
        return 1;
    }
    return 0;
}
