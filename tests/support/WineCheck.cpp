// vantrel-wine-check EXE: runs the Windows build EXE (vantrel.exe) and the
// vantrel-list.exe beside it under Wine on the cases below, each beside the
// native program on the same files, and checks that both exit alike and that
// the .exe prints the native text with every line break of the report a
// CR LF and each byte of a bank name as stored (or, where Windows differs,
// the text it must give there); vantrel-list.exe --json must print the very
// bytes of the native one. Files past 2, 4 and 5 GiB must list as they do
// natively, and a damaged count in one must be refused in little memory. A
// name typed through a pipe opens as UTF-8 when it is UTF-8, and in the ANSI
// code page otherwise. At a Wine console, at several code pages, a name typed
// beyond ASCII must open, and bank names must show as their characters, their
// control bytes as text. Alone on its console, as when Explorer starts it,
// EXE must say that it waits for Enter, and wait; started from cmd, it must
// end by itself. vantrel-list.exe must open a FILE named beyond ASCII
// and expand * and ? itself, as a POSIX shell gives the native one its
// names. When a sample.big lies beside EXE, as in the Windows zip, EXE also
// lists it from its own folder, as a user who unzipped it would. Wine runs
// with a TMPDIR of the check's own, removed at the end. Exits 1 when any case
// differs or Wine is missing.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ArchiveBuilder.h"
#include "Corpus.h"
#include "Expected.h"
#include "RunProgram.h"

namespace {

struct File {
    std::string name;  // a name ending in '/' is a folder
    std::string bytes;
};

// Wine and the two Windows programs it runs.
struct Programs {
    std::string wine;
    std::string exe;      // vantrel.exe
    std::string listExe;  // vantrel-list.exe
};

// How one case went: its line says "ok" or "FAIL", then the note; the
// detail follows a failure.
struct Verdict {
    bool ok = false;
    std::string note;
    std::string detail;
};

struct Tally {
    int checked = 0;
    int failed = 0;
};

// Counts and prints one case: every case of the check ends here.
void report(Tally& tally, const std::string& label, const Verdict& verdict) {
    ++tally.checked;
    tally.failed += verdict.ok ? 0 : 1;
    std::printf("%s %s%s\n", verdict.ok ? "ok  " : "FAIL", label.c_str(),
                verdict.note.empty() ? "" : (" (" + verdict.note + ")").c_str());
    if (!verdict.ok && !verdict.detail.empty()) {
        std::printf("%s", verdict.detail.c_str());
    }
    std::fflush(stdout);
}

using fixture::kPrompt;

// Names beyond ASCII, as UTF-8: in code pages 1252 and 850, in 1252 alone,
// in 932 alone, and beyond UTF-16's first plane.
const std::string kCafe = "caf\xC3\xA9.big";
const std::string kStrasse = "stra\xC3\x9F\x65.big";
const std::string kEuro = "\xE2\x82\xACuro.big";
const std::string kJapanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.big";
const std::string kEmoji = "\xF0\x9F\x98\x80.big";

std::optional<std::string> onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "";
    for (std::size_t start = 0; start <= dirs.size();) {
        const auto end = std::min(dirs.find(':', start), dirs.size());
        const auto candidate = std::filesystem::path(dirs.substr(start, end - start)) / program;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::string withCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

// The native report as Windows must write it to a pipe: each line break a
// CR LF, but the bytes of the named bank names as stored.
std::string windowsText(const std::string& text, const std::vector<std::string>& storedNames) {
    std::string out = withCrLf(text);
    for (const auto& name : storedNames) {
        const std::string translated = "Bank Name: " + withCrLf(name) + "\r\n";
        const std::string stored = "Bank Name: " + name + "\r\n";
        for (auto at = out.find(translated); at != std::string::npos;
             at = out.find(translated, at + stored.size())) {
            out.replace(at, translated.size(), stored);
        }
    }
    return out;
}

// A Windows path for an absolute one, through Wine's drive Z:, which is /.
std::string windowsPath(const std::string& path) {
    std::string out = "Z:" + path;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

// Runs a program with no tie to our pipes and waits for it: Wine's server and
// the services that the first start leaves running would otherwise hold the
// pipes of a run open, and that run would not end until they do.
void runDetached(const std::string& program, const std::string& arg) {
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl(program.c_str(), program.c_str(), arg.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

// A stretch of text around a byte, with line breaks and tabs made visible.
std::string around(const std::string& text, std::size_t at) {
    const auto start = at > 24 ? at - 24 : 0;
    std::string shown;
    for (const char c : text.substr(start, 60)) {
        shown += c == '\r' ? "\\r" : c == '\n' ? "\\n" : c == '\t' ? "\\t" : std::string(1, c);
    }
    return shown;
}

// Where got first differs from expected, for a failure's detail.
std::string difference(const std::string& what, const std::string& expected,
                       const std::string& got) {
    const auto differs = std::mismatch(expected.begin(), expected.end(), got.begin(), got.end());
    const auto at = static_cast<std::size_t>(differs.first - expected.begin());
    return "     " + what + ": first difference at byte " + std::to_string(at) + " of " +
           std::to_string(expected.size()) + "\n     wanted: " + around(expected, at) +
           "\n     exe:    " + around(got, at) + "\n";
}

void makeFiles(const std::string& dir, const std::vector<File>& files) {
    for (const auto& file : files) {
        if (file.name.ends_with('/')) {
            std::filesystem::create_directory(dir + "/" + file.name);
        } else {
            fixture::writeFile(dir + "/" + file.name, file.bytes);
        }
    }
}

std::string sampleBytes() {
    return fixture::buildArchive(fixture::sampleSpec());
}

// Bank names with bytes that text mode would change: CR LF and an LF alone,
// and the old end-of-file character 0x1A.
const std::vector<std::string> kLineBreakNames = {"cr\r\nlf", "lf\nalone"};

std::string lineBreakArchive() {
    fixture::ArchiveSpec plan;
    plan.banks = {{kLineBreakNames[0], 1, 2, 3, 4, 5},
                  {"eof\x1A"
                   "after",
                   6, 7, 8, 9, 10},
                  {"\x1A", 11, 12, 13, 14, 15},
                  {kLineBreakNames[1], 16, 17, 18, 19, 20}};
    return fixture::buildArchive(plan);
}

// --- vantrel.exe with its name typed through a pipe -----------------------

struct TypedCase {
    std::string label;
    std::vector<File> files;
    std::string typed;           // the native program's standard input
    std::string typedOnWindows;  // the .exe's
    // What the .exe must print where Windows differs (line breaks as LF).
    std::optional<std::string> outOnWindows;
    std::vector<std::string> storedNames;  // bank names that hold a line break
    std::optional<long> mostKiB;           // the most memory the .exe may take
};

TypedCase typedName(std::string label, std::vector<File> files, const std::string& name) {
    return {std::move(label), std::move(files), name + "\n", name + "\r\n", std::nullopt, {}, {}};
}

// name typed natively, and onWindows at the .exe.
TypedCase typedAs(std::string label, std::vector<File> files, const std::string& name,
                  const std::string& onWindows) {
    TypedCase c = typedName(std::move(label), std::move(files), name);
    c.typedOnWindows = onWindows + "\r\n";
    return c;
}

// Runs both programs in dir with their names typed.
Verdict typedAlike(const Programs& programs, const std::string& dir, const TypedCase& c) {
    fixture::RunOptions options;
    options.workDir = dir;
    const auto native = fixture::runProgram(VANTREL_EXE, c.typed, options);
    options.args = {programs.exe};
    const auto windows = fixture::runProgram(programs.wine, c.typedOnWindows, options);
    const std::string expected = windowsText(c.outOnWindows.value_or(native.out), c.storedNames);
    Verdict verdict;
    verdict.ok = windows.status == native.status && windows.out == expected;
    std::array<char, 96> note{};
    std::snprintf(note.data(), note.size(), "status %d, %.2f s, %ld MiB", native.status,
                  windows.seconds, windows.peakRssKiB / 1024);
    verdict.note = note.data();
    if (!verdict.ok) {
        verdict.detail = "     status " + std::to_string(windows.status) + " against " +
                         std::to_string(native.status) + "\n" +
                         difference("output", expected, windows.out);
    }
    if (c.mostKiB && windows.peakRssKiB > *c.mostKiB) {
        verdict.ok = false;
        verdict.detail += "     took " + std::to_string(windows.peakRssKiB) + " KiB, more than " +
                          std::to_string(*c.mostKiB) + " KiB\n";
    }
    return verdict;
}

std::vector<TypedCase> typedCases() {
    std::vector<TypedCase> all;
    all.push_back(typedName("shipped_sample", {{"sample.big", sampleBytes()}}, "sample.big"));
    for (const auto& archive : fixture::damagedArchives()) {
        all.push_back(typedName("damaged_" + archive.name, {{"a.big", archive.bytes}}, "a.big"));
    }
    all.push_back(typedName("missing_file", {}, "nothing.big"));
    all.push_back(typedName("name_of_29_cut_to_28",
                            {{"abcdefghijklmnopqrstuvwx.big", fixture::buildArchive({})}},
                            "abcdefghijklmnopqrstuvwx.bigy"));

    TypedCase lineBreaks =
        typedName("names_with_cr_lf_and_1a", {{"a.big", lineBreakArchive()}}, "a.big");
    lineBreaks.storedNames = kLineBreakNames;
    all.push_back(lineBreaks);

    fixture::ArchiveSpec many;
    for (int index = 0; index < 100000; ++index) {
        many.banks.push_back(
            {"bank_" + std::to_string(index), index, index % 977, 64 * index, 256, 2048});
    }
    all.push_back(
        typedName("hundred_thousand_banks", {{"a.big", fixture::buildArchive(many)}}, "a.big"));

    // Windows drops a trailing space or dot from a name and ignores case.
    const std::vector<File> sample = {{"sample.big", sampleBytes()}};
    for (const auto& [label, name] :
         std::vector<std::pair<std::string, std::string>>{{"trailing_space_dropped", "sample.big "},
                                                          {"trailing_dot_dropped", "sample.big."},
                                                          {"case_ignored", "SAMPLE.BIG"}}) {
        all.push_back(typedAs(label, sample, "sample.big", name));
    }
    // A folder cannot be opened as a file there at all.
    TypedCase folder = typedName("folder_is_a_wrong_name", {{"folder/", ""}}, "folder");
    folder.outOnWindows = kPrompt + "\nIO Error: Wrong file name?";
    all.push_back(folder);

    // A UTF-8 name through a pipe opens as UTF-8; other bytes open in the
    // ANSI code page, 1252 here.
    for (const auto& [label, name] :
         std::vector<std::pair<std::string, std::string>>{{"cafe", kCafe},
                                                          {"strasse", kStrasse},
                                                          {"euro", kEuro},
                                                          {"japanese", kJapanese},
                                                          {"emoji", kEmoji}}) {
        all.push_back(typedName("pipe_utf8_name_" + label, {{name, sampleBytes()}}, name));
    }
    all.push_back(
        typedAs("pipe_name_in_code_page_1252", {{kCafe, sampleBytes()}}, kCafe, "caf\xE9.big"));
    return all;
}

// A file of `size` bytes, mostly a hole, whose bank table of ten banks lies
// at tableAt; count replaces the table's count when given.
void writeSparse(const std::string& path, std::int32_t tableAt, std::uint64_t size,
                 std::optional<std::int32_t> count = std::nullopt) {
    fixture::ArchiveSpec plan;
    plan.bnkAddr = tableAt;
    plan.count = count;
    for (std::int32_t index = 0; index < 10; ++index) {
        plan.banks.push_back({index == 1 ? "two\x1Agig" : "beyond_" + std::to_string(index), index,
                              2, 3, 4, 5 * index});
    }
    const std::string bytes = fixture::buildArchive(plan);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), 16);
    file.seekp(tableAt);
    file.write(bytes.data() + 16, static_cast<std::streamsize>(bytes.size() - 16));
    file.close();
    std::filesystem::resize_file(path, size);
}

void checkTyped(const Programs& programs, Tally& tally) {
    for (const auto& c : typedCases()) {
        const fixture::TempDir dir;
        makeFiles(dir.path, c.files);
        report(tally, c.label, typedAlike(programs, dir.path, c));
    }
    // Past the 2 GiB a 32-bit long holds, and past the 4 GiB that its wrapped
    // value would hide, with the table near the start, far in and near 2 GiB.
    constexpr std::uint64_t kGiB = std::uint64_t{1} << 30U;
    TypedCase typed = typedName("", {}, "a.big");
    for (const auto& [sizeLabel, size] :
         std::vector<std::pair<std::string, std::uint64_t>>{{"3_gib", 3 * kGiB},
                                                            {"4_gib", 4 * kGiB},
                                                            {"4_gib_and_100", 4 * kGiB + 100},
                                                            {"5_gib", 5 * kGiB}}) {
        for (const auto& [tableLabel, tableAt] : std::vector<std::pair<std::string, std::int32_t>>{
                 {"table_at_16", 16},
                 {"table_at_1_gib", 1 << 30},
                 {"table_at_2147000000", 2147000000}}) {
            const fixture::TempDir dir;
            writeSparse(dir.path + "/a.big", tableAt, size);
            report(tally, sizeLabel + "_" + tableLabel, typedAlike(programs, dir.path, typed));
        }
    }
    // A damaged count, refused at once from the file's size, as natively: no
    // reading on towards an end that the count claims, no memory for its
    // table.
    const fixture::TempDir dir;
    writeSparse(dir.path + "/a.big", 16, 3 * kGiB, INT32_MAX);
    typed.mostKiB = 200L * 1024;
    report(tally, "3_gib_count_2147483647", typedAlike(programs, dir.path, typed));
}

// An archive from a named pipe whose writer holds it open after the last
// byte until the program has ended (or a deadline passes): the .exe must
// list it whole and end first.
Verdict pipeWhoseWriterStaysOpen(const Programs& programs) {
    const fixture::TempDir dir;
    const std::string fifo = dir.path + "/a.big";
    const auto plan = fixture::sampleSpec();
    const std::string bytes = fixture::buildArchive(plan);
    std::atomic<bool> ended = false;
    bool gaveUp = false;
    mkfifo(fifo.c_str(), 0600);
    // Open for reading too, so that the writer is there before the .exe
    // opens the pipe, and the bytes wait in it.
    const int fd = open(fifo.c_str(), O_RDWR);
    const bool sent =
        fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    std::thread writer([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            poll(nullptr, 0, 10);
        }
        gaveUp = !ended;
        close(fd);
    });
    fixture::RunOptions options;
    options.workDir = dir.path;
    options.args = {programs.exe};
    const auto windows = fixture::runProgram(programs.wine, "a.big\r\n", options);
    ended = true;
    writer.join();
    Verdict verdict;
    verdict.ok = sent && !gaveUp && windows.status == 0 &&
                 windows.out == withCrLf(kPrompt + "\n" + fixture::expectedListing(plan));
    verdict.note = "status " + std::to_string(windows.status) +
                   (gaveUp ? ", ended only when the writer closed" : "");
    verdict.detail = "     exe: " + around(windows.out, 0) + "\n";
    return verdict;
}

// Runs a program whose standard output is a pipe that nobody reads: a
// reader that has already stopped. Returns its exit status.
int runIntoClosedPipe(const std::string& program, const std::vector<std::string>& args,
                      const std::string& dir, const std::string& typed) {
    const fixture::TempDir inputDir;
    const std::string inputPath = inputDir.path + "/stdin";
    fixture::writeFile(inputPath, typed);
    std::array<int, 2> out{};
    if (pipe(out.data()) != 0) {
        return -1;
    }
    close(out[0]);
    const pid_t child = fork();
    if (child == 0) {
        const int in = open(inputPath.c_str(), O_RDONLY);
        const int null = open("/dev/null", O_WRONLY);
        if (in < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(out[1], STDOUT_FILENO) < 0 ||
            dup2(null, STDERR_FILENO) < 0 || chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

// A reader that stops early: Windows has no SIGPIPE, so the failed write
// ends the program with status 1.
Verdict readerStoppedEarly(const Programs& programs) {
    fixture::ArchiveSpec many;
    for (int index = 0; index < 100000; ++index) {
        many.banks.push_back({"bank_" + std::to_string(index), index, 1, 2, 3, 4});
    }
    const fixture::TempDir dir;
    fixture::writeFile(dir.path + "/a.big", fixture::buildArchive(many));
    const int status = runIntoClosedPipe(programs.wine, {programs.exe}, dir.path, "a.big\r\n");
    return {status == 1, "status " + std::to_string(status) + ", 1 wanted", ""};
}

// --- at a Wine console ------------------------------------------------------

// Strips what Wine's console draws the screen with (CSI sequences), and the
// line breaks and spaces that it draws as cursor moves, so that the text
// itself can be looked for.
std::string screenText(const std::string& screen) {
    std::string text;
    for (std::size_t at = 0; at < screen.size(); ++at) {
        if (screen[at] == '\x1b' && at + 1 < screen.size() && screen[at + 1] == '[') {
            at += 2;
            while (at < screen.size() && (screen[at] < '@' || screen[at] > '~')) {
                ++at;
            }
        } else if (screen[at] != '\r' && screen[at] != '\n' && screen[at] != ' ') {
            text += screen[at];
        }
    }
    return text;
}

struct ConsoleRun {
    std::string screen;
    int status = -1;
};

// What is typed at the console once the screen shows a text (without spaces
// or line breaks, as screenText gives it).
struct Answer {
    std::string shown;
    std::string typed;
};

// Runs Wine with args on a fresh pseudo-terminal, which Wine turns into a
// Windows console, and types each answer in turn (as UTF-8, the terminal's
// encoding) once the screen shows its text. Gives up after a deadline.
ConsoleRun runAtConsole(const std::string& wine, const std::vector<std::string>& args,
                        const std::string& dir, const std::vector<Answer>& answers) {
    using Clock = std::chrono::steady_clock;
    ConsoleRun run;
    fixture::TerminalOptions options;
    options.args = args;
    options.workDir = dir;
    // Raw from the start, as Wine's console sets it: Enter arrives as CR,
    // and only the console echoes what is typed.
    options.raw = true;
    options.env = {{"TERM", "xterm"}};
    const auto program = fixture::startOnTerminal(wine, options);
    if (program.pid < 0) {
        return run;
    }
    const int master = program.terminal;
    const pid_t child = program.pid;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    std::size_t answered = 0;
    bool exited = false;
    int wstatus = 0;
    std::array<char, 4096> chunk{};
    while (Clock::now() < deadline) {
        if (answered < answers.size() &&
            screenText(run.screen).find(answers[answered].shown) != std::string::npos) {
            const std::string& line = answers[answered].typed;
            answered += write(master, line.data(), line.size()) == static_cast<ssize_t>(line.size())
                            ? 1
                            : 0;
        }
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 50) > 0) {
            const auto got = read(master, chunk.data(), chunk.size());
            if (got > 0) {
                run.screen.append(chunk.data(), static_cast<std::size_t>(got));
                continue;
            }
        }
        if (exited) {
            break;  // what was left on the terminal has been read
        }
        exited = waitpid(child, &wstatus, WNOHANG) == child;
    }
    close(master);
    if (!exited) {
        kill(child, SIGKILL);
        waitpid(child, &wstatus, 0);
    }
    run.status = exited && WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return run;
}

struct ConsoleCase {
    std::string label;
    std::vector<File> files;
    std::string codePage;  // set with chcp first; empty for Wine's default, 437
    bool list = false;     // vantrel-list.exe with args, instead of vantrel.exe
    std::vector<std::string> args;
    std::optional<std::string> typed;  // the name typed at vantrel.exe's prompt
    std::vector<std::string> wanted;   // texts the screen must show (no spaces)
    int status = 0;
    std::vector<std::string> then;  // a command that cmd runs in the console after the program
    bool fromCmd = false;           // started by cmd, even with no code page or command to run
};

// What vantrel.exe shows, and then waits for Enter, when it is the only
// process on its console, as when Explorer starts it.
const std::string kWaitLine = "PressEntertoclosethiswindow.";

Verdict atConsole(const Programs& programs, const ConsoleCase& c) {
    const fixture::TempDir dir;
    makeFiles(dir.path, c.files);
    std::vector<std::string> args = {c.list ? programs.listExe : programs.exe};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<std::string> wanted = c.wanted;
    if (!c.codePage.empty() || !c.then.empty() || c.fromCmd) {
        args[0] = windowsPath(args[0]);
        if (!c.then.empty()) {
            args.emplace_back("&");
            args.insert(args.end(), c.then.begin(), c.then.end());
        }
        // The console's code page is the console's own: set in it by cmd, it
        // holds for the program that cmd then starts there.
        if (!c.codePage.empty()) {
            args.insert(args.begin(), {"chcp", c.codePage, "&"});
            wanted.insert(wanted.begin(), "Activecodepage:" + c.codePage);
        }
        args.insert(args.begin(), {"cmd", "/c"});
    }
    // Started by Wine alone, vantrel.exe is the only process on its console,
    // as when Explorer starts it: after the listing it must say that it waits
    // for Enter, and wait. That it is reading the console then shows in the
    // echo of a key typed before Enter. Started from cmd, whose console it
    // shares, it must end by itself, without that line.
    const bool alone = !c.list && args[0] != "cmd";
    std::vector<Answer> answers;
    if (c.typed) {
        answers.push_back({"filename:", *c.typed + "\r"});
    }
    if (alone) {
        answers.push_back({kWaitLine, "x"});
        answers.push_back({kWaitLine + "x", "\r"});
        wanted.push_back(kWaitLine + "x");
    }
    const auto run = runAtConsole(programs.wine, args, dir.path, answers);
    const auto text = screenText(run.screen);
    Verdict verdict;
    verdict.ok = run.status == c.status;
    for (const auto& want : wanted) {
        if (text.find(want) == std::string::npos) {
            verdict.ok = false;
            verdict.detail += "     wanted \"" + want + "\" on the screen\n";
        }
    }
    if (!alone && text.find(kWaitLine) != std::string::npos) {
        verdict.ok = false;
        verdict.detail += "     waited for Enter, not alone on its console\n";
    }
    verdict.note = "status " + std::to_string(run.status) + (alone ? ", alone on its console" : "");
    verdict.detail += "     the screen showed: " + text.substr(0, 400) + "\n";
    return verdict;
}

std::vector<ConsoleCase> consoleCases() {
    const std::string listed = "RETURNINGFROMFUNCTION";
    // name typed at vantrel.exe's prompt, at codePage, must open fileName.
    const auto typedAt = [&](std::string label, const std::string& fileName, std::string codePage,
                             const std::string& name) {
        ConsoleCase c;
        c.label = std::move(label);
        c.files = {{fileName, sampleBytes()}};
        c.codePage = std::move(codePage);
        c.typed = name;
        c.wanted = {listed};
        return c;
    };
    std::vector<ConsoleCase> all;
    all.push_back(typedAt("console_name_beyond_ascii", kCafe, "", kCafe));
    // The console holds the characters typed, whatever its code page can
    // encode: at 437 and 850 neither name has a byte, at 1252 the Japanese
    // one has none, at 932 café has none.
    for (const std::string page : {"", "850", "1252", "932"}) {
        const std::string at = page.empty() ? "default_code_page" : "code_page_" + page;
        all.push_back(typedAt("console_euro_at_" + at, kEuro, page, kEuro));
        all.push_back(typedAt("console_japanese_at_" + at, kJapanese, page, kJapanese));
    }
    all.push_back(typedAt("console_cafe_at_code_page_932", kCafe, "932", kCafe));
    // Alone on its console, vantrel.exe waits after a message too, on a line
    // of its own; from cmd, after a listing or a message, it never waits.
    ConsoleCase missing = typedAt("console_alone_message_then_wait", "a.big", "", "nothing.big");
    missing.wanted = {"IOError:Wrongfilename?" + kWaitLine};
    missing.status = 1;
    all.push_back(missing);
    ConsoleCase fromCmd = typedAt("console_from_cmd_listing_no_wait", "a.big", "", "a.big");
    fromCmd.fromCmd = true;
    all.push_back(fromCmd);
    missing.label = "console_from_cmd_message_no_wait";
    missing.fromCmd = true;
    missing.wanted = {"IOError:Wrongfilename?"};
    all.push_back(missing);
    all.push_back(typedAt("console_emoji", kEmoji, "", kEmoji));
    // 28 bytes of UTF-8 are taken, as a UTF-8 terminal gives them natively,
    // whatever the console's code page counts.
    all.push_back(typedAt("console_name_of_28_utf8_bytes", "abcdefghijklmnopqrstuv\xC3\xA9.big", "",
                          "abcdefghijklmnopqrstuv\xC3\xA9.big"));
    all.push_back(typedAt("console_name_of_29_utf8_bytes_cut_to_28",
                          "abcdefghijklmnopqrstuvw\xC3\xA9.bi", "850",
                          "abcdefghijklmnopqrstuvw\xC3\xA9.big"));
    // The rest of a long line is read and dropped: left in the console, it
    // would be the next line that cmd reads, here the one set /p takes.
    ConsoleCase rest = typedAt("console_rest_of_a_long_line_dropped", "a.big", "",
                               "abcdefghijklmnopqrstuvwxyz12LEFTOVER\rsecond");
    rest.then = {"set", "/p", "LEFT=", "&", "set", "LEFT"};
    rest.wanted = {"IOError:Wrongfilename?", "LEFT=second"};
    rest.status = 1;  // cmd's, which set leaves at the program's
    all.push_back(rest);

    // Bank names show as their characters, and their controls and format
    // characters (C0, C1, a right-to-left override) as escapes.
    fixture::ArchiveSpec shown;
    shown.banks = {{"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", 1, 2, 3, 4, 5},
                   {"\x1B[31mRED\x07\rOVER", 1, 2, 3, 4, 5},
                   {"c1\xC2\x9Bm", 1, 2, 3, 4, 5},
                   {"rlo\xE2\x80\xAE", 1, 2, 3, 4, 5}};
    const std::vector<std::string> shownNames = {
        "BankName:caf\xC3\xA9\xE6\x97\xA5\xE6\x9C\xAC", R"(BankName:\x1b[31mRED\x07\x0dOVER)",
        R"(BankName:c1\xc2\x9bm)", R"(BankName:rlo\xe2\x80\xae)"};
    for (const std::string page : {"", "65001"}) {
        ConsoleCase c = typedAt(page.empty() ? "console_bank_names_shown"
                                             : "console_bank_names_shown_at_code_page_" + page,
                                "a.big", page, "a.big");
        c.files = {{"a.big", fixture::buildArchive(shown)}};
        c.wanted = shownNames;
        all.push_back(c);
    }
    // vantrel-list.exe shows FILE names and messages the same way.
    ConsoleCase list;
    list.label = "list_console_names_shown";
    list.files = {{kJapanese, fixture::buildArchive(shown)}};
    list.list = true;
    list.args = {kJapanese, "n\xC3\xB6ne*.big"};
    list.wanted = shownNames;
    list.wanted.insert(list.wanted.begin(), "==>" + kJapanese + "<==");
    list.wanted.emplace_back("vantrel-list:n\xC3\xB6ne*.big:IOError:Wrongfilename?");
    list.status = 1;
    all.push_back(list);
    return all;
}

// --- vantrel-list.exe beside the native vantrel-list ------------------------

struct ListCase {
    std::string label;
    std::vector<std::string> args;        // the .exe's
    std::vector<std::string> nativeArgs;  // what a POSIX shell would give
    std::vector<std::string> storedNames;
    // A pattern that matches nothing stays as given, and Windows refuses a
    // name holding * or ? as an invalid argument, where POSIX finds no file.
    bool patternLeft = false;
};

// text with the system's reason for a missing file as Windows gives it for
// a name that holds a pattern.
std::string withPatternReason(std::string text) {
    const std::string missing = "No such file or directory";
    for (std::size_t at = text.find(missing); at != std::string::npos;
         at = text.find(missing, at)) {
        text.replace(at, missing.size(), "Invalid argument");
    }
    return text;
}

// The files every list case runs among: archives with names beyond ASCII,
// one that is damaged, a name whose short 8.3 form ends in .BIG, a folder
// that * matches and a subfolder.
std::vector<File> listFiles() {
    return {{"a.big", sampleBytes()},
            {"b.big", lineBreakArchive()},
            {kCafe, fixture::damagedArchive("signature_lower_case")},
            {kJapanese, sampleBytes()},
            {kEmoji, sampleBytes()},
            {"long_name.bigger", sampleBytes()},
            {"notes.txt", "no archive"},
            {"folder.big/", ""},
            {"sub/", ""},
            {"sub/X.big", sampleBytes()}};
}

std::vector<ListCase> listCases() {
    // In the order of the names' bytes, as a shell in the C locale sorts.
    const std::vector<std::string> allBig = {"a.big", "b.big", kCafe, kJapanese, kEmoji};
    std::vector<ListCase> all = {
        {"list_non_ascii_file", {kJapanese}, {kJapanese}, {}},
        {"list_wildcard", {"*.big"}, allBig, kLineBreakNames},
        {"list_question_mark_is_one_character",
         {"?.big", "caf?.big"},
         {"a.big", "b.big", kEmoji, kCafe},
         kLineBreakNames},
        {"list_wildcard_in_a_folder_either_case", {"sub/*.BIG"}, {"sub/X.big"}, {}},
        // The system's own search would match long_name.bigger by its 8.3 name.
        {"list_short_names_not_matched", {"long*.big"}, {"long*.big"}, {}, true},
        {"list_pattern_matching_nothing", {"none*.big", "a.big"}, {"none*.big", "a.big"}, {}, true},
    };
    // The same in JSON, the very bytes of the native program's.
    const auto text = all;
    for (auto c : text) {
        c.label += "_json";
        c.args.insert(c.args.begin(), "--json");
        c.nativeArgs.insert(c.nativeArgs.begin(), "--json");
        c.storedNames.clear();
        all.push_back(c);
    }
    all.push_back({"list_json_of_non_ascii_files",
                   {"--json", kCafe, kJapanese, kEmoji},
                   {"--json", kCafe, kJapanese, kEmoji},
                   {}});
    // CSV too: its CR LF and the line breaks in names, byte for byte.
    std::vector<std::string> csvOfAll = {"--csv"};
    csvOfAll.insert(csvOfAll.end(), allBig.begin(), allBig.end());
    all.push_back({"list_csv_wildcard", {"--csv", "*.big"}, csvOfAll, {}});
    return all;
}

Verdict listAlike(const Programs& programs, const ListCase& c) {
    const fixture::TempDir dir;
    makeFiles(dir.path, listFiles());
    fixture::RunOptions options;
    options.workDir = dir.path;
    options.args = c.nativeArgs;
    const auto native = fixture::runProgram(VANTREL_LIST_EXE, "", options);
    options.args = {programs.listExe};
    options.args.insert(options.args.end(), c.args.begin(), c.args.end());
    const auto windows = fixture::runProgram(programs.wine, "", options);
    const bool exact = c.args.front() == "--json" || c.args.front() == "--csv";
    std::string out = exact ? native.out : windowsText(native.out, c.storedNames);
    std::string err = withCrLf(native.err);
    if (c.patternLeft) {
        out = withPatternReason(out);
        err = withPatternReason(err);
    }
    Verdict verdict;
    verdict.ok = windows.status == native.status && windows.out == out && windows.err == err;
    verdict.note = "status " + std::to_string(native.status);
    verdict.detail = "     status " + std::to_string(windows.status) + " against " +
                     std::to_string(native.status) + "\n" +
                     (windows.out != out ? difference("output", out, windows.out) : "") +
                     (windows.err != err ? difference("errors", err, windows.err) : "");
    return verdict;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: vantrel-wine-check EXE (with vantrel-list.exe beside it)\n", stderr);
        return 2;
    }
    Programs programs;
    programs.exe = std::filesystem::absolute(argv[1]).string();
    const auto folder = std::filesystem::path(programs.exe).parent_path();
    programs.listExe = (folder / "vantrel-list.exe").string();
    if (!std::filesystem::exists(programs.listExe)) {
        std::fprintf(stderr, "vantrel-wine-check: %s is missing\n", programs.listExe.c_str());
        return 1;
    }
    const auto wine = onPath("wine");
    if (!wine) {
        std::fputs("vantrel-wine-check: wine is missing (on Debian: apt-get install wine64)\n",
                   stderr);
        return 1;
    }
    programs.wine = *wine;
    // A prefix of its own, made on the first start; Wine's messages stay out.
    // Wine reads file names, arguments and the terminal in the locale's
    // character set: UTF-8, as the native programs' names are. Its ANSI code
    // page is then 1252, and its console's 437.
    const fixture::TempDir prefix;
    setenv("WINEPREFIX", prefix.path.c_str(), 1);
    // Wine's server makes a folder of its own in TMPDIR and leaves it behind
    // when it ends: here TMPDIR is a folder of the check's, which goes when
    // the check ends, with the cases' folders that the check makes in it.
    const fixture::TempDir scratch;
    setenv("TMPDIR", scratch.path.c_str(), 1);
    setenv("WINEDEBUG", "-all", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    const auto server = onPath("wineserver");
    const auto boot = onPath("wineboot");
    if (server && boot) {
        runDetached(*server, "-p");  // stays until -k below
        runDetached(*boot, "-i");    // makes the prefix: the slow first start
    }

    Tally tally;
    checkTyped(programs, tally);
    report(tally, "pipe_whose_writer_stays_open", pipeWhoseWriterStaysOpen(programs));
    report(tally, "reader_stopped_early", readerStoppedEarly(programs));
    for (const auto& c : consoleCases()) {
        report(tally, c.label, atConsole(programs, c));
    }
    for (const auto& c : listCases()) {
        report(tally, c.label, listAlike(programs, c));
    }
    if (std::filesystem::exists(folder / "sample.big")) {
        report(tally, "sample_beside_the_exe",
               typedAlike(programs, folder.string(), typedName("", {}, "sample.big")));
    }

    if (server && boot) {
        // Ended, and then gone, before its folder is removed.
        for (const char* what : {"-k", "-w"}) {
            fixture::RunOptions options;
            options.args = {what};
            (void)fixture::runProgram(*server, "", options);
        }
    }
    std::printf("wine check: %d cases alike, %d different\n", tally.checked - tally.failed,
                tally.failed);
    return tally.failed == 0 ? 0 : 1;
}
