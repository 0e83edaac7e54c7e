// The page's entry into the reader: runs the program's own inspection on an
// archive in the module's file system, with the report going to memory, and
// splits a complete report into its banks for the table.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <emscripten/emscripten.h>

#include "IOFunctions.h"
#include "ListingParse.h"
#include "Vantrel.h"

namespace {

struct MemoryFree {
    void operator()(char* bytes) const noexcept { std::free(bytes); }  // NOLINT: open_memstream's
};

// One run's outcome, held for the page until it lets go of it.
struct Run {
    int status = 0;
    std::unique_ptr<char, MemoryFree> report;
    std::size_t reportSize = 0;
    std::vector<web::BankRow> banks;
    std::string names;
    bool parsed = false;  // banks hold every bank of a complete report
};

// The console's outcome: the report, then on failure its message and status 1.
// Returns false when the report could not all be written.
bool inspect(const char* fileName, std::FILE* out, Run& run) {
    try {
        unpack(fileName, out);
    } catch (const ArchiveError& error) {
        std::fputs(error.what(), out);
        run.status = 1;
    } catch (const std::bad_alloc&) {
        std::fputs(kOutOfMemory, out);
        run.status = 1;
    }
    return std::fflush(out) == 0 && std::ferror(out) == 0;
}

}  // namespace

extern "C" {

// Runs one inspection of fileName. Returns the run, or null when the report
// could not be held in memory (a memory stream fails only for want of it).
EMSCRIPTEN_KEEPALIVE Run* vantrelRun(const char* fileName) {
    try {
        auto run = std::make_unique<Run>();
        char* bytes = nullptr;
        std::size_t size = 0;
        std::FILE* out = open_memstream(&bytes, &size);
        if (out == nullptr) {
            return nullptr;
        }
        const bool written = inspect(fileName, out, *run);
        const bool closed = std::fclose(out) == 0;
        run->report.reset(bytes);
        run->reportSize = size;
        if (!written || !closed || bytes == nullptr) {
            return nullptr;
        }
        if (run->status == 0) {
            run->parsed = web::parseListing({bytes, size}, run->banks, run->names);
        }
        return run.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

EMSCRIPTEN_KEEPALIVE void vantrelRelease(Run* run) {
    const std::unique_ptr<Run> owned(run);
}

EMSCRIPTEN_KEEPALIVE int vantrelStatus(const Run* run) {
    return run->status;
}
EMSCRIPTEN_KEEPALIVE const char* vantrelReport(const Run* run) {
    return run->report.get();
}
EMSCRIPTEN_KEEPALIVE std::size_t vantrelReportSize(const Run* run) {
    return run->reportSize;
}
// Whether the banks below are every bank of a complete report (a complete
// report always splits into its banks).
EMSCRIPTEN_KEEPALIVE int vantrelSplit(const Run* run) {
    return run->parsed ? 1 : 0;
}
// The banks as rows of web::kRowWords words.
EMSCRIPTEN_KEEPALIVE const web::BankRow* vantrelBanks(const Run* run) {
    return run->banks.data();
}
EMSCRIPTEN_KEEPALIVE std::size_t vantrelBankCount(const Run* run) {
    return run->banks.size();
}
// The banks' names back to back, as the rows locate them.
EMSCRIPTEN_KEEPALIVE const char* vantrelNames(const Run* run) {
    return run->names.data();
}
EMSCRIPTEN_KEEPALIVE std::size_t vantrelNamesSize(const Run* run) {
    return run->names.size();
}
}
