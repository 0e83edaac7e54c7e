// vantrel-list: lists archives named on the command line, for scripts: the
// console's report for each, or with --json one JSON object per archive, or
// with --csv one CSV row per bank.
// Each failure is said once, on standard error; standard output holds whole
// lines only.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "programs/CommandLine.h"
#include "programs/Console.h"
#include "programs/Files.h"
#include "programs/ListOptions.h"
#include "programs/Locale.h"
#include "programs/Output.h"
#include "vantrel/vantrel.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: vantrel-list [OPTION]... [--] FILE...\n"
    "List the header and the bank table of each BIGB archive FILE.\n"
    "With FILE -, read the archive from standard input.\n"
    "\n"
    "  -j, --json         one JSON object per FILE, on one line each\n"
    "      --banks        JSON: a line for the header, then one line per bank\n"
    "      --no-banks     JSON: the header and bank_count, without the banks\n"
    "      --csv          CSV: a header row, then one row per bank of each FILE\n"
    "  -v, --headings     always print a heading ==> FILE <== before a report\n"
    "  -q, --no-headings  never print headings\n"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n"
    "\n"
    "Exit status: 0 when every FILE was listed, 1 when any could not be\n"
    "listed or the output could not be written, 2 for a wrong command line.\n";

constexpr std::string_view kHint = "Try 'vantrel-list --help' for more information.\n";

// The most of the system's reason that a message carries.
constexpr std::size_t kMostOfAReason = 256;

struct ArchiveCloser {
    void operator()(vantrel_archive* archive) const { vantrel_close(archive); }
};
using Archive = std::unique_ptr<vantrel_archive, ArchiveCloser>;

// What the run shares.
struct Run {
    ListOptions options;
    Output out;
    vantrel_name_form outForm = VANTREL_NAMES_STORED;    // of names and JSON on stdout
    vantrel_name_form listForm = VANTREL_NAMES_STORED;   // of the listing's names
    vantrel_name_form errorForm = VANTREL_NAMES_STORED;  // of names on stderr
    bool headings = false;
    bool headingWritten = false;  // the empty line goes before each later one
    bool inputRead = false;       // standard input has been listed
    bool listed = true;           // every FILE so far
};

// Hands put name as it shows in form, a piece at a time, through a buffer
// of its own, so that a name of any length needs no memory. A piece ends
// before a byte that continues no sequence, or three bytes on, so that no
// character is cut and the form is that of the whole name.
template <typename Put>
void putShown(std::string_view name, vantrel_name_form form, Put&& put) {
    constexpr std::size_t kPiece = 1024;
    std::array<char, 4 * (kPiece + 3) + 1> shown{};
    while (!name.empty()) {
        const std::size_t least = std::min(kPiece, name.size());
        std::size_t end = least;
        while (end < name.size() && end < least + 3 &&
               (static_cast<unsigned char>(name[end]) & 0xC0U) == 0x80U) {
            ++end;
        }
        put(std::string_view(shown.data(),
                             vantrel_screen_name(name.data(), end, form, shown.data())));
        name.remove_prefix(end);
    }
}

// A message for standard error, gathered so that it goes out in one write
// when it fits, and needs no memory when it does not.
struct Message {
    std::array<char, 4096> text{};
    std::size_t size = 0;
};

void sendMessage(Message& message) {
    writeText(stderr, message.text.data(), message.size);
    message.size = 0;
}

void add(Message& message, std::string_view part) {
    while (!part.empty()) {
        if (message.size == message.text.size()) {
            sendMessage(message);
        }
        const std::size_t taken = std::min(part.size(), message.text.size() - message.size);
        std::copy_n(part.begin(), taken,
                    message.text.begin() + static_cast<std::ptrdiff_t>(message.size));
        message.size += taken;
        part.remove_prefix(taken);
    }
}

void addName(Message& message, std::string_view name, vantrel_name_form form) {
    putShown(name, form, [&](std::string_view piece) { add(message, piece); });
}

// Writes "vantrel-list: " and the message on standard error, once what
// standard output holds has gone out, so that at a terminal it stands where
// it happened; after a write error, nothing more is said but that.
void sayFailure(Run& run, const std::string& file, vantrel_status status, const char* reason) {
    if (!flushOutput(run.out)) {
        return;
    }
    Message message;
    add(message, "vantrel-list: ");
    addName(message, file, run.errorForm);
    add(message, ": ");
    add(message, vantrel_status_message(status));
    if (reason != nullptr) {
        add(message, " (");
        add(message, std::string_view(reason).substr(0, kMostOfAReason));
        add(message, ")");
    }
    add(message, "\n");
    sendMessage(message);
}

void putHeading(Run& run, const std::string& file) {
    if (!run.headings) {
        return;
    }
    putText(run.out, run.headingWritten ? "\n==> " : "==> ");
    if (file == "-") {
        putText(run.out, "standard input");
    } else {
        putShown(file, run.outForm, [&](std::string_view piece) { putText(run.out, piece); });
    }
    putText(run.out, " <==\n");
    run.headingWritten = true;
}

// What opening one FILE came to: its archive, or the status and the
// system's reason (an errno value, 0 for none) for the failure.
struct Opened {
    Archive archive;
    vantrel_status status = VANTREL_OK;
    int reason = 0;
};

// Opens file, which input holds open when it could be opened (openError
// says why it could not). Standard
// input is read once: a later "-" finds nothing left, which opens as an
// empty archive does.
Opened openFile(Run& run, const std::string& file, const Descriptor& input, int openError) {
    Opened opened;
    vantrel_archive* archive = nullptr;
    if (file == "-" && run.inputRead) {
        opened.status = vantrel_open_memory(nullptr, 0, &archive);
        opened.reason = errno;
        return opened;
    }
    run.inputRead = run.inputRead || file == "-";
    opened.status = vantrel_open_fd(input.fd, &archive);
    opened.reason = input.fd < 0 ? openError : errno;
    opened.archive.reset(archive);
    return opened;
}

// The text form: the heading, the header's lines at once, then the listing.
// Returns the status the FILE came to, and sets reason.
vantrel_status listText(Run& run, const std::string& file, Opened& opened, int& reason) {
    vantrel_archive* archive = opened.archive.get();
    putHeading(run, file);
    vantrel_write_header(archive, textTo, &run.out);
    // From a pipe the table may come much later, or its writer may wait to
    // see the header first: show the header now.
    flushOutput(run.out);
    vantrel_status status = vantrel_read_banks(archive);
    if (status == VANTREL_OK) {
        const vantrel_status wrote =
            vantrel_write_banks(archive, 0, SIZE_MAX, run.listForm, bytesTo, &run.out);
        // A write that failed is the run's write error, not the FILE's.
        status = wrote == VANTREL_ERROR_IO ? VANTREL_OK : wrote;
    }
    // The failed call left errno at its reason; a success leaves it as it
    // was, which is no reason for a later failure.
    reason = status == VANTREL_OK ? 0 : errno;
    return status;
}

// The JSON form: the FILE's lines, or its error object.
vantrel_status listJson(Run& run, const std::string& file, Opened& opened, int& reason) {
    vantrel_archive* archive = opened.archive.get();
    vantrel_status status = opened.status;
    if (status == VANTREL_OK) {
        status = vantrel_read_banks(archive);
        reason = status == VANTREL_OK ? 0 : errno;
    }
    vantrel_status wrote =
        status == VANTREL_OK
            ? vantrel_write_json_as(archive, file.data(), file.size(), run.options.layout,
                                    run.outForm, bytesTo, &run.out)
            : vantrel_write_json_error(archive, file.data(), file.size(), status,
                                       systemReason(reason), run.outForm, bytesTo, &run.out);
    if (wrote == VANTREL_ERROR_OUT_OF_MEMORY && status == VANTREL_OK) {
        status = wrote;
        reason = 0;
        // The error object takes far less memory than the listing.
        vantrel_write_json_error(archive, file.data(), file.size(), status, nullptr, run.outForm,
                                 bytesTo, &run.out);
    }
    return status;
}

// The CSV form: the FILE's rows. A FILE that fails has none.
vantrel_status listCsv(Run& run, const std::string& file, Opened& opened, int& reason) {
    vantrel_archive* archive = opened.archive.get();
    vantrel_status status = vantrel_read_banks(archive);
    reason = status == VANTREL_OK ? 0 : errno;
    if (status == VANTREL_OK) {
        const vantrel_status wrote =
            vantrel_write_csv(archive, file.data(), file.size(), run.outForm, bytesTo, &run.out);
        // A write that failed is the run's write error, not the FILE's.
        status = wrote == VANTREL_ERROR_IO ? VANTREL_OK : wrote;
    }
    return status;
}

// Lists one FILE. Its failure is its own: the others are still listed.
void listOne(Run& run, const std::string& file) {
    vantrel_status status = VANTREL_OK;
    int reason = 0;
    try {
        const int fd =
            file == "-" ? (run.inputRead ? -1 : standardInput()) : openArgument(file.c_str());
        const int openError = errno;
        const Descriptor input(fd, file != "-");
        Opened opened = openFile(run, file, input, openError);
        status = opened.status;
        reason = opened.reason;
        if (run.options.json) {
            status = listJson(run, file, opened, reason);
        } else if (status == VANTREL_OK && run.options.csv) {
            status = listCsv(run, file, opened, reason);
        } else if (status == VANTREL_OK) {
            status = listText(run, file, opened, reason);
        }
    } catch (const std::bad_alloc&) {
        status = VANTREL_ERROR_OUT_OF_MEMORY;
        reason = 0;
    }
    if (failed(run.out)) {
        return;  // the run's write error, said once
    }
    if (status != VANTREL_OK) {
        run.listed = false;
        sayFailure(run, file, status, systemReason(reason));
    }
}

// Says that standard output could not be written, and gives the status.
int writeError(const Run& run) {
    const char* reason = systemReason(run.out.error);
    Message message;
    add(message, "vantrel-list: write error: ");
    add(message, std::string_view(reason == nullptr ? "" : reason).substr(0, kMostOfAReason));
    add(message, "\n");
    sendMessage(message);
    return 1;
}

int runList(int argc, char** argv) {
    Run run;
    run.options = readListOptions(commandLine(argc, argv));
    const ListOptions& options = run.options;
    run.errorForm = nameFormFor(stderr);
    if (!options.help && !options.version && !options.wrong.empty()) {
        Message message;
        add(message, "vantrel-list: ");
        addName(message, options.wrong, run.errorForm);
        add(message, "\n");
        add(message, kHint);
        sendMessage(message);
        return 2;
    }

    run.out = openOutput(stdout);
    if (options.help || options.version) {
        const std::string version = std::string("vantrel-list ") + vantrel_version() + "\n";
        putText(run.out, options.help ? kUsage : std::string_view(version));
        return flushOutput(run.out) ? 0 : writeError(run);
    }
    run.outForm = nameFormFor(stdout);
    run.listForm = listingOutputFor(stdout).form;
    run.headings = options.headings == Headings::kAlways ||
                   (options.headings == Headings::kWhenSeveral && options.files.size() > 1);
    if (options.csv) {
        // One header row for the whole run, whatever its FILEs come to.
        vantrel_write_csv_header(bytesTo, &run.out);
    }
    for (const std::string& file : options.files) {
        listOne(run, file);
        if (failed(run.out)) {
            break;
        }
    }
    if (!flushOutput(run.out)) {
        return writeError(run);
    }
    return run.listed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return runList(argc, argv);
    } catch (const std::bad_alloc&) {
        // Memory ran out before any FILE: for the arguments, or the buffers.
        constexpr std::string_view kOutOfMemory = "vantrel-list: Error: Out of memory\n";
        writeText(stderr, kOutOfMemory.data(), kOutOfMemory.size());
        return 1;
    }
}
