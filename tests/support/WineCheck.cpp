// vantrel-wine-check EXE: runs the Windows build EXE under Wine on the cases
// below, each beside the native program on the same archive, and checks that
// both exit alike and that the .exe prints the native text with every line
// break a CR LF (or, where Windows differs, the text it must give there).
// Files past 2, 4 and 5 GiB must list as they do natively, and a damaged
// count in one must be refused in little memory. At a Wine console, a name
// typed with a character beyond ASCII must open, and a bank name's control
// bytes must show as text. When a sample.big lies beside EXE, as in the
// Windows zip, EXE also lists it from its own folder, as a user who unzipped
// it would. Exits 1 when any case differs or Wine is missing.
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
    std::string name;
    std::string bytes;
};

struct WineCase {
    std::string label;
    std::vector<File> files;     // a name ending in '/' is a folder
    std::string typed;           // the native program's standard input
    std::string typedOnWindows;  // the .exe's, as a Windows console gives it
    // What the .exe must print where Windows differs (line breaks as LF).
    std::optional<std::string> outOnWindows;
};

const std::string kPrompt = "Welcome to Vantrel! Please enter a filename: ";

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

WineCase typedName(std::string label, std::vector<File> files, const std::string& name) {
    return {std::move(label), std::move(files), name + "\n", name + "\r\n", std::nullopt};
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

struct SparseCase {
    std::string label;
    std::uint64_t size;
    std::int32_t tableAt;
    std::optional<std::int32_t> count;
};

// Past the 2 GiB a 32-bit long holds, and past the 4 GiB that its wrapped
// value would hide, with the table near the start, far in and near 2 GiB.
std::vector<SparseCase> sparseCases() {
    constexpr std::uint64_t kGiB = std::uint64_t{1} << 30U;
    const std::vector<std::pair<std::string, std::uint64_t>> sizes = {
        {"3_gib", 3 * kGiB},
        {"4_gib", 4 * kGiB},
        {"4_gib_and_100", 4 * kGiB + 100},
        {"5_gib", 5 * kGiB}};
    const std::vector<std::pair<std::string, std::int32_t>> tables = {
        {"table_at_16", 16}, {"table_at_1_gib", 1 << 30}, {"table_at_2147000000", 2147000000}};
    std::vector<SparseCase> all;
    for (const auto& [sizeLabel, size] : sizes) {
        for (const auto& [tableLabel, tableAt] : tables) {
            all.push_back({sizeLabel + "_" + tableLabel, size, tableAt, std::nullopt});
        }
    }
    return all;
}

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

// Runs EXE under Wine on a fresh pseudo-terminal, which Wine turns into a
// Windows console, and types `typed` (as UTF-8, the terminal's encoding) once
// the prompt shows. Gives up after a deadline.
ConsoleRun runAtConsole(const std::string& wine, const std::string& exe, const std::string& dir,
                        const std::string& typed) {
    using Clock = std::chrono::steady_clock;
    ConsoleRun run;
    fixture::TerminalOptions options;
    options.args = {exe};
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
    bool typedYet = false;
    bool exited = false;
    int wstatus = 0;
    std::array<char, 4096> chunk{};
    while (Clock::now() < deadline) {
        if (!typedYet && screenText(run.screen).find("filename:") != std::string::npos) {
            const std::string line = typed + "\r";
            typedYet = write(master, line.data(), line.size()) == static_cast<ssize_t>(line.size());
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

std::vector<WineCase> cases() {
    std::vector<WineCase> all;
    all.push_back(typedName("shipped_sample",
                            {{"sample.big", fixture::buildArchive(fixture::sampleSpec())}},
                            "sample.big"));
    for (const auto& archive : fixture::damagedArchives()) {
        all.push_back(typedName("damaged_" + archive.name, {{"a.big", archive.bytes}}, "a.big"));
    }
    all.push_back(typedName("missing_file", {}, "nothing.big"));
    all.push_back(typedName("name_of_29_cut_to_28",
                            {{"abcdefghijklmnopqrstuvwx.big", fixture::buildArchive({})}},
                            "abcdefghijklmnopqrstuvwx.bigy"));

    // Bytes that text-mode input would change, in names: a CR LF pair and
    // the old end-of-file character 0x1A.
    fixture::ArchiveSpec binary;
    binary.banks = {{"cr\r\nlf", 1, 2, 3, 4, 5},
                    {"eof\x1A"
                     "after",
                     6, 7, 8, 9, 10},
                    {"\x1A", 11, 12, 13, 14, 15}};
    all.push_back(
        typedName("names_with_cr_lf_and_1a", {{"a.big", fixture::buildArchive(binary)}}, "a.big"));

    fixture::ArchiveSpec many;
    for (int index = 0; index < 100000; ++index) {
        many.banks.push_back(
            {"bank_" + std::to_string(index), index, index % 977, 64 * index, 256, 2048});
    }
    all.push_back(
        typedName("hundred_thousand_banks", {{"a.big", fixture::buildArchive(many)}}, "a.big"));

    // Windows drops a trailing space or dot from a name and ignores case.
    const std::vector<File> sample = {{"sample.big", fixture::buildArchive(fixture::sampleSpec())}};
    for (const auto& [label, name] :
         std::vector<std::pair<std::string, std::string>>{{"trailing_space_dropped", "sample.big "},
                                                          {"trailing_dot_dropped", "sample.big."},
                                                          {"case_ignored", "SAMPLE.BIG"}}) {
        all.push_back({label, sample, "sample.big\n", name + "\r\n", std::nullopt});
    }
    // A folder cannot be opened as a file there at all.
    all.push_back({"folder_is_a_wrong_name",
                   {{"folder/", ""}},
                   "folder\n",
                   "folder\r\n",
                   kPrompt + "\nIO Error: Wrong file name?"});
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: vantrel-wine-check EXE\n", stderr);
        return 2;
    }
    const std::string exe = std::filesystem::absolute(argv[1]).string();
    const auto wine = onPath("wine");
    if (!wine) {
        std::fputs("vantrel-wine-check: wine is missing (on Debian: apt-get install wine64)\n",
                   stderr);
        return 1;
    }
    // A prefix of its own, made on the first start; Wine's messages stay out.
    const fixture::TempDir prefix;
    setenv("WINEPREFIX", prefix.path.c_str(), 1);
    setenv("WINEDEBUG", "-all", 1);
    const auto server = onPath("wineserver");
    const auto boot = onPath("wineboot");
    if (server && boot) {
        runDetached(*server, "-p");  // stays until -k below
        runDetached(*boot, "-i");    // makes the prefix: the slow first start
    }

    auto all = cases();
    fixture::ArchiveSpec many;
    for (int index = 0; index < 100000; ++index) {
        many.banks.push_back({"bank_" + std::to_string(index), index, 1, 2, 3, 4});
    }

    int checked = 0;
    int failed = 0;
    // Returns the .exe's peak memory, in KiB.
    const auto check = [&](const std::string& label, const std::string& dir,
                           const std::string& typed, const std::string& typedOnWindows,
                           const std::optional<std::string>& outOnWindows) {
        fixture::RunOptions options;
        options.workDir = dir;
        const auto native = fixture::runProgram(VANTREL_EXE, typed, options);
        options.args = {exe};
        const auto windows = fixture::runProgram(*wine, typedOnWindows, options);
        const std::string expected = withCrLf(outOnWindows ? *outOnWindows : native.out);
        const bool same = windows.status == native.status && windows.out == expected;
        ++checked;
        std::printf("%s %s (status %d, %.2f s, %ld MiB)\n", same ? "ok  " : "FAIL", label.c_str(),
                    native.status, windows.seconds, windows.peakRssKiB / 1024);
        std::fflush(stdout);
        if (!same) {
            ++failed;
            const auto differs = std::mismatch(expected.begin(), expected.end(),
                                               windows.out.begin(), windows.out.end());
            const auto at = static_cast<std::size_t>(differs.first - expected.begin());
            std::printf(
                "     status %d against %d; first difference at byte %zu of %zu\n"
                "     native (CR LF): %s\n     exe:            %s\n",
                windows.status, native.status, at, expected.size(), around(expected, at).c_str(),
                around(windows.out, at).c_str());
        }
        return windows.peakRssKiB;
    };
    for (const auto& c : all) {
        const fixture::TempDir dir;
        for (const auto& file : c.files) {
            if (file.name.ends_with('/')) {
                std::filesystem::create_directory(dir.path + "/" + file.name);
            } else {
                fixture::writeFile(dir.path + "/" + file.name, file.bytes);
            }
        }
        check(c.label, dir.path, c.typed, c.typedOnWindows, c.outOnWindows);
    }
    for (const auto& c : sparseCases()) {
        const fixture::TempDir dir;
        writeSparse(dir.path + "/a.big", c.tableAt, c.size, c.count);
        check(c.label, dir.path, "a.big\n", "a.big\r\n", std::nullopt);
    }
    {
        // Refused at once from the file's size, as natively: no reading on
        // towards an end that the count claims, no memory for its table.
        const fixture::TempDir dir;
        writeSparse(dir.path + "/a.big", 16, std::uint64_t{3} << 30U, INT32_MAX);
        const auto peak =
            check("3_gib_count_2147483647", dir.path, "a.big\n", "a.big\r\n", std::nullopt);
        constexpr long kMostKiB = 200L * 1024;
        if (peak > kMostKiB) {
            ++failed;
            std::printf("FAIL 3_gib_count_2147483647 took %ld KiB, more than %ld KiB\n", peak,
                        kMostKiB);
        }
    }

    // An archive from a named pipe whose writer holds it open after the last
    // byte until the program has ended (or a deadline passes): the .exe must
    // list it whole and end first.
    {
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
        options.args = {exe};
        const auto windows = fixture::runProgram(*wine, "a.big\r\n", options);
        ended = true;
        writer.join();
        const bool same = sent && !gaveUp && windows.status == 0 &&
                          windows.out == withCrLf(kPrompt + "\n" + fixture::expectedListing(plan));
        ++checked;
        failed += same ? 0 : 1;
        std::printf("%s pipe_whose_writer_stays_open (status %d%s)\n", same ? "ok  " : "FAIL",
                    windows.status, gaveUp ? ", ended only when the writer closed" : "");
        if (!same) {
            std::printf("     exe: %s\n", around(windows.out, 0).c_str());
        }
        std::fflush(stdout);
    }

    // A reader that stops early: Windows has no SIGPIPE, so the failed write
    // ends the program with status 1.
    {
        const fixture::TempDir dir;
        fixture::writeFile(dir.path + "/a.big", fixture::buildArchive(many));
        const int status = runIntoClosedPipe(*wine, {exe}, dir.path, "a.big\r\n");
        ++checked;
        std::printf("%s reader_stopped_early (status %d, 1 wanted)\n",
                    status == 1 ? "ok  " : "FAIL", status);
        failed += status == 1 ? 0 : 1;
        std::fflush(stdout);
    }

    // At a console: the name as typed, and a bank name's control bytes.
    {
        const auto consoleCheck = [&](const std::string& label, const std::string& name,
                                      const std::string& bytes, const std::string& wanted) {
            const fixture::TempDir dir;
            fixture::writeFile(dir.path + "/" + name, bytes);
            const auto run = runAtConsole(*wine, exe, dir.path, name);
            const auto text = screenText(run.screen);
            const bool same = run.status == 0 && text.find(wanted) != std::string::npos;
            ++checked;
            std::printf("%s %s (status %d)\n", same ? "ok  " : "FAIL", label.c_str(), run.status);
            if (!same) {
                ++failed;
                std::printf("     wanted \"%s\" on the console, which showed: %s\n", wanted.c_str(),
                            text.substr(0, 400).c_str());
            }
            std::fflush(stdout);
        };
        const std::string sampleBytes = fixture::buildArchive(fixture::sampleSpec());
        consoleCheck("console_name_beyond_ascii", "caf\xC3\xA9.big", sampleBytes,
                     "RETURNINGFROMFUNCTION");
        // 28 bytes in the console's code page, where one character is one byte.
        consoleCheck("console_name_of_28_console_bytes", "abcdefghijklmnopqrstuvw\xC3\xA9.big",
                     sampleBytes, "RETURNINGFROMFUNCTION");
        fixture::ArchiveSpec crafted;
        crafted.banks = {{"\x1B[31mRED\x07\rOVER", 1, 2, 3, 4, 5}};
        consoleCheck("console_control_bytes_shown", "a.big", fixture::buildArchive(crafted),
                     R"(BankName:\x1b[31mRED\x07\x0dOVER)");
    }
    const auto folder = std::filesystem::path(exe).parent_path();
    if (std::filesystem::exists(folder / "sample.big")) {
        check("sample_beside_the_exe", folder.string(), "sample.big\n", "sample.big\r\n",
              std::nullopt);
    }

    if (server && boot) {
        fixture::RunOptions kill;
        kill.args = {"-k"};
        (void)fixture::runProgram(*server, "", kill);
    }
    std::printf("wine check: %d cases alike, %d different\n", checked - failed, failed);
    return failed == 0 ? 0 : 1;
}
