// vantrel-list: lists archives named on the command line, for scripts: the
// console's report for each, or with --json one JSON object per archive.
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "JsonReport.h"
#include "Platform.h"
#include "ScreenText.h"
#include "Vantrel.h"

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
            options.wrong = true;
        }
    }
    return options;
}

// name as a stream shows names: in its screen form on a screen.
std::string shown(std::string_view name, std::FILE* stream) {
    const NameForm form = nameFormFor(stream);
    if (form == NameForm::kStored) {
        return std::string(name);
    }
    std::string text(kScreenBytesPerByte * name.size(), '\0');
    const char* end = putScreenName(name, form == NameForm::kScreenUtf8, text.data());
    text.resize(static_cast<std::size_t>(end - text.data()));
    return text;
}

std::FILE* openFile(const std::string& file) {
    return file == "-" ? openStandardInput() : openArgument(file.c_str());
}

// Lists one FILE; returns false when it could not be listed or written.
bool listOne(const std::string& file, bool json, bool several, bool first) {
    ARCHIVE archive;
    Outcome outcome;
    bool written = true;
    if (json) {
        outcome = inspect(FilePtr(openFile(file)), archive, nullptr);
        written = outcome.message == nullptr ? printJson(file, archive, stdout)
                                             : printJsonError(file, outcome.message, stdout);
    } else {
        if (several) {
            const std::string heading =
                (first ? "==> " : "\n==> ") + shown(file, stdout) + " <==\n";
            written = writeText(stdout, heading.data(), heading.size());
        }
        outcome = inspect(FilePtr(openFile(file)), archive, stdout);
        // With several reports, each ends its last line, as a message does not.
        if (several && outcome.message != nullptr) {
            written = writeText(stdout, "\n", 1) && written;
        }
    }
    if (outcome.message != nullptr) {
        const std::string line =
            "vantrel-list: " + shown(file, stderr) + ": " + outcome.message + "\n";
        writeText(stderr, line.data(), line.size());
    }
    return outcome.status == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parseOptions(commandLine(argc, argv));
    if (options.wrong || (options.files.empty() && !options.help && !options.version)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (options.help || options.version) {
        std::fputs(options.help ? kUsage : "vantrel-list " VANTREL_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
    }
    bool listed = true;
    const bool several = options.files.size() > 1;
    try {
        for (std::size_t index = 0; index < options.files.size(); ++index) {
            listed = listOne(options.files[index], options.json, several, index == 0) && listed;
        }
    } catch (const std::bad_alloc&) {
        // Memory ran out outside an inspection, which reports its own.
        std::fputs("vantrel-list: Error: Out of memory\n", stderr);
        listed = false;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        listed = false;
    }
    return listed ? 0 : 1;
}
