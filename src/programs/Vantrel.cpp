// vantrel: asks for the name of one archive, checks it and lists its header
// and bank table. Of its arguments it answers --help and --version, and
// ignores any other; vantrel-list serves scripts.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "programs/Console.h"
#include "programs/ConsoleWait.h"
#include "programs/Files.h"
#include "vantrel/vantrel.h"

namespace {

constexpr const char* kPrompt = "Welcome to Vantrel! Please enter a filename: ";
// At most 28 characters of the typed line become the name.
constexpr std::size_t kFileNameField = 30;
constexpr int kFileNameLimit = 29;  // characters read, terminator included

constexpr const char* kUsage =
    "Usage: vantrel\n"
    "Ask for the name of one BIGB archive, check it, and list its header and\n"
    "every bank of its bank table. Other arguments than these are ignored:\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 after a complete listing, 1 when the archive could not be\n"
    "listed or the listing could not be written.\n"
    "For scripts, vantrel-list takes the names of archives as arguments.\n";

// Lists the archive named fileName on standard output: the header's lines at
// once, then, once the whole bank table has been read, the trace line and
// every bank; or, at the first failure, its message. Returns the exit status.
int unpack(const char* fileName) {
    vantrel_archive* archive = nullptr;
    vantrel_status status = openTypedName(fileName, &archive);
    bool written = true;
    if (status == VANTREL_OK) {
        written = vantrel_write_header(archive, writeTextTo, stdout) == VANTREL_OK;
        // From a pipe the table may come much later, or its writer may wait
        // to see the header first: show the header now.
        written = std::fflush(stdout) == 0 && written;
        status = vantrel_read_banks(archive);
    }
    if (status == VANTREL_OK) {
        status = writeListing(archive, stdout, written);
    }
    if (status != VANTREL_OK) {
        std::fputs(vantrel_status_message(status), stdout);
    }
    vantrel_close(archive);
    written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0 && written;
    return status == VANTREL_OK && written ? 0 : 1;
}

// --help or --version, the first of them among the arguments: what it
// prints, or null when neither is there.
const char* answerFor(int argc, char** argv, char* version, std::size_t room) {
    for (int index = 1; index < argc; ++index) {
        const char* argument =
            argv[index];  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
        if (std::strcmp(argument, "--help") == 0) {
            return kUsage;
        }
        if (std::strcmp(argument, "--version") == 0) {
            std::snprintf(version, room, "vantrel %s\n", vantrel_version());
            return version;
        }
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    std::array<char, 64> version{};
    if (const char* answer = answerFor(argc, argv, version.data(), version.size())) {
        std::fputs(answer, stdout);
        return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
    }

    std::fputs(kPrompt, stdout);
    std::fflush(stdout);

    // No line at all reads as an empty name, which cannot be opened.
    std::array<char, kFileNameField> fileName{};
    if (readLine(fileName.data(), kFileNameLimit, stdin) == nullptr) {
        fileName[0] = '\0';
    }
    std::fputc('\n', stdout);
    std::replace(fileName.begin(), fileName.end(), '\n', '\0');

    // Started from Explorer, the console's window would close at once.
    return waitIfLoneConsole(unpack(fileName.data()));
}
