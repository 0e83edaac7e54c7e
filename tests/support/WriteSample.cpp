// Writes the sample archive that ships under examples/.
#include <cstdio>
#include <exception>

#include "ArchiveBuilder.h"

// Builds the sample archive and writes it to the single path given, returning 2 for a wrong
// argument count and 1 when either step throws a std::exception.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: vantrel-sample PATH\n", stderr);
        return 2;
    }
    try {
        fixture::writeFile(argv[1], fixture::buildArchive(fixture::sampleSpec()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vantrel-sample: %s\n", error.what());
        return 1;
    }
    return 0;
}
