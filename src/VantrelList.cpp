// vantrel-list: lists archives named on the command line, for scripts: the
// console's report for each, or with --json one JSON object per archive.
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "programs/CommandLine.h"
#include "programs/Console.h"
#include "programs/Files.h"
#include "programs/Locale.h"
#include "vantrel/vantrel.h"

namespace {

constexpr const char* kUsage =
    "Usage: vantrel-list [--json] [--] FILE...\n"
    "List the header and the bank table of each BIGB archive FILE.\n"
    "With FILE -, read the archive from standard input.\n"
    "\n"
    "  --json     one JSON object per FILE, on one line each\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when every FILE was listed, 1 when any could not be\n"
    "listed or the output could not be written, 2 for a wrong command line.\n";

// Parsing only records what it saw; main sets the precedence: a wrong option beats help, and help
// beats version.
struct Options {
    bool json = false;
    bool help = false;
    bool version = false;
    bool wrong = false;  // an unknown option
    std::vector<std::string> files;
};

// Options may stand anywhere before "--"; everything after it is a FILE, and
// so is "-" (standard input).
Options parseOptions(const std::vector<std::string>& arguments) {
    Options options;
    bool filesOnly = false;
    for (const std::string& argument : arguments) {
        // Once "--" has passed, even an option's text is a name: "--json -- --help" sets json and
        // gives one FILE, "--help".
        if (filesOnly || argument == "-" || argument.empty() || argument[0] != '-') {
            options.files.push_back(argument);
        } else if (argument == "--") {
            filesOnly = true;
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == "--help") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else {
            // The scan goes on, but main refuses the whole command line before it opens a FILE.
            options.wrong = true;
        }
    }
    return options;
}

// name as a stream shows names: in its screen form on a screen.
std::string shown(std::string_view name, std::FILE* stream) {
    // Four bytes for each byte of the name and one more: a 10-byte name gets 41. The resize then
    // cuts the string to the length returned.
    std::string text(4 * name.size() + 1, '\0');
    text.resize(vantrel_screen_name(name.data(), name.size(), nameFormFor(stream), text.data()));
    return text;
}

// A file really named "-" has to be given with a folder, as in "./-".
int openFile(const std::string& file) {
    return file == "-" ? standardInput() : openArgument(file.c_str());
}

// Lists one FILE; returns false when it could not be listed or written.
bool listOne(const std::string& file, bool json, bool several, bool first) {
    bool written = true;
    if (!json && several) {
        const std::string heading = (first ? "==> " : "\n==> ") + shown(file, stdout) + " <==\n";
        written = writeText(stdout, heading.data(), heading.size());
    }
    // The second argument is false for "-", since standard input was not opened here.
    const Descriptor input(openFile(file), file != "-");
    vantrel_archive* archive = nullptr;
    vantrel_status status = vantrel_open_fd(input.fd, &archive);
    if (json) {
        if (status == VANTREL_OK) {
            status = vantrel_read_banks(archive);
        }
        // The choice rests on the archive, not on status: when the open succeeded and the bank
        // table then failed, the object is still written from the archive.
        const vantrel_status wrote =
            archive != nullptr
                ? vantrel_write_json(archive, file.data(), file.size(), writeBytesTo, stdout)
                : vantrel_write_json_error(file.data(), file.size(), status, writeBytesTo, stdout);
        written = wrote == VANTREL_OK && written;
        // Memory that ran out while writing becomes this FILE's failure, and so gets a message
        // below; an earlier failure keeps its place. Other write failures only clear written.
        if (wrote == VANTREL_ERROR_OUT_OF_MEMORY && status == VANTREL_OK) {
            status = wrote;
        }
    } else {
        if (status == VANTREL_OK) {
            // The call stands left of && so that the header is still tried after the heading
            // failed to write.
            written = vantrel_write_header(archive, writeTextTo, stdout) == VANTREL_OK && written;
            // The header goes out before the table is read, which may take long or fail.
            written = std::fflush(stdout) == 0 && written;
            status = vantrel_read_banks(archive);
        }
        if (status == VANTREL_OK) {
            status = writeListing(archive, stdout, written);
        }
        if (status != VANTREL_OK) {
            // With several reports, each ends its last line, as a message
            // does not.
            const std::string message =
                std::string(vantrel_status_message(status)) + (several ? "\n" : "");
            // The message ends the report on standard output; below, it goes to standard error as
            // well, with the program's and the FILE's name.
            written = writeText(stdout, message.data(), message.size()) && written;
        }
    }
    // After a failed open, archive may still be null here.
    vantrel_close(archive);
    // A failed write alone prints nothing here and shows only in the value returned.
    if (status != VANTREL_OK) {
        const std::string line =
            "vantrel-list: " + shown(file, stderr) + ": " + vantrel_status_message(status) + "\n";
        writeText(stderr, line.data(), line.size());
    }
    return status == VANTREL_OK && written;
}

}  // namespace

int main(int argc, char** argv) {
    bool listed = true;
    try {
        const Options options = parseOptions(commandLine(argc, argv));
        // With "--help" and an unknown option together, this test wins: usage on standard error
        // and status 2.
        if (options.wrong || (options.files.empty() && !options.help && !options.version)) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        if (options.help || options.version) {
            const std::string version = std::string("vantrel-list ") + vantrel_version() + "\n";
            std::fputs(options.help ? kUsage : version.c_str(), stdout);
            return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
        }
        const bool several = options.files.size() > 1;
        for (std::size_t index = 0; index < options.files.size(); ++index) {
            // listOne stands left of &&, so a FILE that failed does not keep the later ones from
            // being listed, while listed stays false once cleared.
            listed = listOne(options.files[index], options.json, several, index == 0) && listed;
        }
    } catch (const std::bad_alloc&) {
        // Memory ran out outside the library, which reports its own.
        std::fputs("vantrel-list: Error: Out of memory\n", stderr);
        // Control goes on to the flush below, so what was already printed still goes out; the
        // FILEs left over are not listed.
        listed = false;
    }
    // Buffered output may fail only at this flush, and ferror also recalls a write that failed
    // earlier.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        listed = false;
    }
    return listed ? 0 : 1;
}
