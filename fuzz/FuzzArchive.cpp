// libFuzzer target: each input is written out as an archive file and put
// through the program's own inspection, with the report going to /dev/null.
// Any crash, leak, hang or runaway allocation is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "IOFunctions.h"
#include "ScratchFile.h"
#include "Vantrel.h"

namespace {

std::FILE* sink() {
    static const FilePtr devNull(std::fopen("/dev/null", "w"));
    return devNull.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFile scratch("vantrel-fuzz");
    {
        const FilePtr file(std::fopen(scratch.path.c_str(), "wb"));
        if (!file || std::fwrite(data, 1, size, file.get()) != size) {
            std::perror("vantrel-fuzz: cannot write the input file");
            std::abort();
        }
    }
    // A damaged archive is reported, which is an expected outcome.
    ARCHIVE archive;
    inspect(FilePtr(std::fopen(scratch.path.c_str(), "rb")), archive, sink());
    return 0;
}
