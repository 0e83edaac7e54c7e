// The page's entry into the reader: runs the program's own inspection on an
// archive in the module's file system, with the report going to memory, and
// splits a complete report into its banks for the table.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include <sys/types.h>

#include <emscripten/emscripten.h>

#include "IOFunctions.h"
#include "ListingParse.h"
#include "Vantrel.h"

namespace {

// A report as it is written: its bytes, in one block that grows as needed.
struct Report {
    std::vector<char> bytes;
};

// A listing's report takes a few times its archive's bytes, so a block of
// about that size, reserved before the run, is seldom copied as it grows.
// Only address space is taken: pages that are never written cost nothing.
constexpr std::size_t kReportPerArchiveByte = 4;
constexpr std::size_t kMaxReserve = std::size_t{256} * 1024 * 1024;
constexpr std::size_t kMinReserve = std::size_t{64} * 1024;

// The stream's writer: adds the bytes to the report, or fails for want of
// memory, which the stream then reports as a write error.
ssize_t writeReport(void* cookie, const char* data, std::size_t size) {
    auto& report = *static_cast<Report*>(cookie);
    try {
        std::vector<char>& bytes = report.bytes;
        if (bytes.capacity() - bytes.size() < size) {
            // Half as much again: a report past its estimate grows gently.
            bytes.reserve(std::max(bytes.size() + size, bytes.capacity() + bytes.capacity() / 2));
        }
        bytes.insert(bytes.end(), data, data + size);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return static_cast<ssize_t>(size);
}

// A stream that writes to report, with room reserved for archiveSize bytes of
// archive. Null when no stream can be had.
std::FILE* openReport(Report& report, std::size_t archiveSize) {
    const std::size_t wanted = std::clamp(archiveSize, kMinReserve / kReportPerArchiveByte,
                                          kMaxReserve / kReportPerArchiveByte) *
                               kReportPerArchiveByte;
    try {
        report.bytes.reserve(wanted);
    } catch (const std::bad_alloc&) {
        // The stream grows as it is written, as far as memory allows.
    }
    const cookie_io_functions_t functions{nullptr, writeReport, nullptr, nullptr};
    return fopencookie(&report, "w", functions);
}

// One run's outcome, held for the page until it lets go of it.
struct Run {
    int status = 0;
    Report report;
    std::vector<web::BankRow> banks;
    bool parsed = false;  // banks hold every bank of a complete report
};

}  // namespace

extern "C" {

// Runs one inspection of fileName, an archive of archiveSize bytes. Returns
// the run, or null when the report could not be held in memory (the report's
// stream fails only for want of it).
EMSCRIPTEN_KEEPALIVE Run* vantrelRun(const char* fileName, std::size_t archiveSize) {
    try {
        auto run = std::make_unique<Run>();
        std::FILE* out = openReport(run->report, archiveSize);
        if (out == nullptr) {
            return nullptr;
        }
        ARCHIVE archive;
        const Outcome outcome = inspect(FilePtr(std::fopen(fileName, "rb")), archive, out);
        run->status = outcome.status;
        const bool written = outcome.status == 0 || outcome.message != nullptr;
        const bool closed = std::fclose(out) == 0;
        if (!written || !closed) {
            return nullptr;
        }
        if (run->status == 0) {
            run->parsed = web::parseListing(run->report.bytes, run->banks);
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
    return run->report.bytes.data();
}
EMSCRIPTEN_KEEPALIVE std::size_t vantrelReportSize(const Run* run) {
    return run->report.bytes.size();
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
}
