// Times the real vantrel on archives of 0 to 1,000,000 banks, with the listing
// going to /dev/null and to a regular file, next to the floor (BenchFloor.cpp:
// the same reading and records, no formatting), and reports its speed and
// memory against the project's targets.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ArchiveBuilder.h"
#include "RunProgram.h"

namespace {

constexpr int kRounds = 7;
constexpr int kShortRepeats = 9;
constexpr std::array<int, 4> kSizes = {0, 1000, 100000, 1000000};
// The targets against the floor. Up to 1,000 banks a run takes about a
// millisecond, nearly all of it starting the process. At 1,000,000 banks the
// memory of the records is a large part of both, and measured here the program
// took 1.17x to 1.22x the floor's time on a quiet machine. At 100,000 banks the
// records still fit in the processor's caches, so the formatting that the
// floor skips weighs most (1.1x to 1.6x here): that ratio is shown, with no
// target.
constexpr double kMaxVsFloorSmall = 1.25;  // 0 and 1,000 banks
constexpr double kMaxVsFloorLarge = 1.3;   // 1,000,000 banks
// The peak resident memory that wait4 reports also counts the copy of this
// process that the child holds between fork and exec, about 1 MiB. A small run
// stays below it (started from a tiny process, the program peaks at 616 KiB on
// the empty archive and at about 1 MiB at 1,000 banks), so up to 1,000 banks
// the peaks show that copy: the memory per bank is printed from this size on.
constexpr int kMinBanksForMemory = 100000;

// One command that is timed: a program with its standard input and options.
struct Subject {
    std::string program;
    std::string input;
    fixture::RunOptions options;
    int repeats = 1;  // runs in each round: short runs take more, for a steadier median
    std::vector<double> seconds;
    long peakRssKiB = 0;
};

void runOnce(Subject& subject) {
    const auto result = fixture::runProgram(subject.program, subject.input, subject.options);
    if (result.status != 0) {
        std::fprintf(stderr, "%s exited with %d\n", subject.program.c_str(), result.status);
        std::exit(1);
    }
    subject.seconds.push_back(result.seconds);
    subject.peakRssKiB = std::max(subject.peakRssKiB, result.peakRssKiB);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each run of the program is followed at once by a run of the floor, so the
// two see the same load on the machine; the median of those pairs' ratios is
// steadier than the ratio of the two medians.
double medianRatio(const std::vector<double>& program, const std::vector<double>& floor) {
    std::vector<double> ratios;
    ratios.reserve(program.size());
    for (std::size_t run = 0; run < program.size(); ++run) {
        ratios.push_back(program[run] / floor[run]);
    }
    return median(ratios);
}

void writeArchive(const std::string& path, int banks) {
    fixture::ArchiveSpec plan;
    plan.banks.reserve(static_cast<std::size_t>(banks));
    for (int index = 0; index < banks; ++index) {
        std::array<char, 16> name{};
        std::snprintf(name.data(), name.size(), "bank_%07d", index);  // 12 characters
        plan.banks.push_back({name.data(), index, index % 977, 4096 + 64 * index, 256, 2048});
    }
    fixture::writeFile(path, fixture::buildArchive(plan));
}

// A child's peak resident memory counts what it inherited at fork, so this
// process must stay small: each archive is built in a process of its own.
std::string makeArchive(const std::string& dir, int banks) {
    std::array<char, 32> file{};
    std::snprintf(file.data(), file.size(), "b%d.big", banks);
    const pid_t builder = fork();
    if (builder == 0) {
        writeArchive(dir + "/" + file.data(), banks);
        _exit(0);
    }
    int status = 0;
    if (builder < 0 || waitpid(builder, &status, 0) != builder || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "cannot build the %d-bank archive\n", banks);
        std::exit(1);
    }
    return file.data();
}

// Where the listing goes: /dev/null, or a regular file that every run rewrites.
struct Output {
    std::string label;
    std::string path;
};

// One archive and one output: the program, and the floor, which reads the
// archive into the same records and writes as many bytes to the same output.
struct Case {
    int banks = 0;
    const Output* output = nullptr;
    Subject vantrel;
    Subject floor;
};

// The last part of a result's key: where the listing went.
std::string outputKey(const Output& output) {
    return output.path == "/dev/null" ? "null" : "file";
}

struct Archive {
    int banks = 0;
    std::string file;
    std::string listing;  // the program's listing of it, whose size the floor writes
    std::size_t archiveBytes = 0;
    std::size_t listingBytes = 0;
};

Archive prepare(const std::string& program, const std::string& dir, int banks) {
    Archive archive{banks, makeArchive(dir, banks), "listing" + std::to_string(banks) + ".txt"};
    fixture::RunOptions options;
    options.workDir = dir;
    options.stdoutPath = dir + "/" + archive.listing;
    (void)fixture::runProgram(program, archive.file + "\n", options);
    archive.archiveBytes = std::filesystem::file_size(dir + "/" + archive.file);
    archive.listingBytes = std::filesystem::file_size(dir + "/" + archive.listing);
    return archive;
}

Case makeCase(const std::string& program, const std::string& floor, const std::string& dir,
              const Archive& archive, const Output& output) {
    fixture::RunOptions options;
    options.workDir = dir;
    options.stdoutPath = output.path;
    const int repeats = archive.banks <= 1000 ? kShortRepeats : 1;
    Case c{archive.banks, &output, Subject{program, archive.file + "\n", options, repeats, {}, 0},
           Subject{floor, "", options, repeats, {}, 0}};
    c.floor.options.args = {archive.file, archive.listing};
    return c;
}

double toMiB(long kib) {
    return static_cast<double>(kib) / 1024.0;
}

// The targets, each printed as met or MISSED once its table is out, and the
// figures that the docs quote, each under a stable key, for the file that
// VANTREL_BENCH_RESULTS names.
struct Targets {
    std::vector<std::string> lines;
    bool allMet = true;
    std::vector<std::pair<std::string, double>> figures;

    void record(const std::string& key, double value) { figures.emplace_back(key, value); }

    void check(const std::string& what, double value, double low, double high, const char* unit) {
        const bool met = value >= low && value <= high;
        allMet = allMet && met;
        std::array<char, 200> line{};
        if (low > 0) {
            std::snprintf(line.data(), line.size(), "  %-7s %s: %.2f%s (target: %g to %g)",
                          met ? "met" : "MISSED", what.c_str(), value, unit, low, high);
        } else {
            std::snprintf(line.data(), line.size(), "  %-7s %s: %.2f%s (target: at most %g%s)",
                          met ? "met" : "MISSED", what.c_str(), value, unit, high, unit);
        }
        lines.emplace_back(line.data());
    }

    void print() {
        for (const auto& line : lines) {
            std::printf("%s\n", line.c_str());
        }
        lines.clear();
    }
};

// The one-minute load average and the processors online, where Linux tells
// them: the figures hold for a quiet machine, and a busy one moves the ratios.
std::string machineLoad() {
    std::ifstream file("/proc/loadavg");
    std::string load;
    if (!(file >> load)) {
        return "unknown";
    }
    return load + " over the last minute, " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) +
           " processors";
}

// vantrel-list's forms beside the console on the same archive and output,
// run in turn so that each of them sees the same load. The text form prints
// the console's report; the JSON form writes more bytes and escapes every
// name; --banks writes a line for each bank, which must cost no more than
// the one line of --json.
constexpr double kMaxListTextVsConsole = 1.1;
constexpr double kMaxListJsonVsConsole = 1.5;
// To a file, every byte written costs the kernel's work too, and --banks
// writes about 30% more bytes than --json (each line repeats the FILE and
// counts its bank): there the target is its time per byte written.
constexpr double kMaxBanksVsJson = 1.0;
// Less memory than the console's is no fault.
constexpr double kNoLowerBound = 1e9;

// The bytes that subject writes, from one run into a file.
std::size_t outputBytes(const Subject& subject, const std::string& dir) {
    fixture::RunOptions options = subject.options;
    options.stdoutPath = dir + "/size.out";
    (void)fixture::runProgram(subject.program, subject.input, options);
    return std::filesystem::file_size(*options.stdoutPath);
}

void compareLister(const std::string& program, const std::string& lister, const std::string& dir,
                   const Archive& archive, const Output& output, Targets& targets) {
    fixture::RunOptions options;
    options.workDir = dir;
    options.stdoutPath = output.path;
    Subject console{program, archive.file + "\n", options, 1, {}, 0};
    Subject text{lister, "", options, 1, {}, 0};
    text.options.args = {archive.file};
    Subject json{lister, "", options, 1, {}, 0};
    json.options.args = {"--json", archive.file};
    Subject banks{lister, "", options, 1, {}, 0};
    banks.options.args = {"--banks", archive.file};
    const std::array<Subject*, 4> subjects{&console, &text, &json, &banks};
    for (int round = 0; round <= kRounds; ++round) {
        for (Subject* subject : subjects) {
            runOnce(*subject);
        }
        if (round == 0) {  // the warm-up
            for (Subject* subject : subjects) {
                subject->seconds.clear();
            }
        }
    }
    std::printf("\nvantrel-list beside vantrel: %d banks to %s\n", archive.banks,
                output.label.c_str());
    std::printf("%14s %9s %9s %10s\n", "", "median", "vs vantrel", "peak RSS");
    for (const Subject* subject : subjects) {
        std::printf("%14s %7.2fms %9.2fx %8.1fMiB\n",
                    subject == &console ? "vantrel"
                    : subject == &text  ? "list text"
                    : subject == &json  ? "list --json"
                                        : "list --banks",
                    median(subject->seconds) * 1e3, medianRatio(subject->seconds, console.seconds),
                    toMiB(subject->peakRssKiB));
    }
    const std::string where = std::to_string(archive.banks) + " banks to " + output.label;
    const std::string key = outputKey(output);
    targets.record("bench.list_text_vs_console." + key, medianRatio(text.seconds, console.seconds));
    targets.record("bench.list_json_vs_console." + key, medianRatio(json.seconds, console.seconds));
    targets.record("bench.list_banks_vs_json." + key, medianRatio(banks.seconds, json.seconds));
    targets.check("vantrel-list text vs vantrel, " + where,
                  medianRatio(text.seconds, console.seconds), 0, kMaxListTextVsConsole, "x");
    targets.check("vantrel-list --json vs vantrel, " + where,
                  medianRatio(json.seconds, console.seconds), 0, kMaxListJsonVsConsole, "x");
    const double banksVsJson = medianRatio(banks.seconds, json.seconds);
    if (output.path == "/dev/null") {
        targets.check("vantrel-list --banks vs --json, " + where, banksVsJson, 0, kMaxBanksVsJson,
                      "x");
    } else {
        const double bytes = static_cast<double>(outputBytes(banks, dir)) /
                             static_cast<double>(outputBytes(json, dir));
        std::printf("%14s %9.2fx the bytes of --json, %.2fx its time\n", "--banks", bytes,
                    banksVsJson);
        targets.record("bench.list_banks_vs_json_per_byte." + key, banksVsJson / bytes);
        targets.check("vantrel-list --banks vs --json per byte written, " + where,
                      banksVsJson / bytes, 0, kMaxBanksVsJson, "x");
    }
    // Both hold the same records as the console; the JSON form's block is
    // the only thing more.
    for (const Subject* subject : {&text, &json, &banks}) {
        targets.check(std::string(subject == &text   ? "text"
                                  : subject == &json ? "--json"
                                                     : "--banks") +
                          " peak memory beyond vantrel's, " + where,
                      toMiB(subject->peakRssKiB - console.peakRssKiB), -kNoLowerBound, 1, " MiB");
    }
    targets.print();
}

// The Python binding at 1,000,000 banks, each case run in turn so that each
// round sees the same load: opening an archive and taking its number of
// banks, by path and by file object, beside vantrel-list --json (the
// binding's own work should cost what the library's reading costs), and
// summing the banks' entries beside a plain pure-Python parse that keeps
// each bank as a tuple (tuple_parser.py), and beside the hand-written parser
// that keeps each as a dataclass (hand_parser.py); and one column of every
// bank (banks.column("entries")) beside the tuple parse, each timed inside
// one interpreter, since either alone takes less than the interpreter's
// start.
constexpr double kMaxPythonLenVsListJson = 1.5;
constexpr double kMaxPythonSumVsParser = 0.5;
constexpr double kMaxPythonColumnVsParser = 0.05;

// The interpreter timed: VANTREL_BENCH_PYTHON, or the one the build found,
// resolved past any wrapper script (a pyenv shim adds its own start-up).
std::string benchPython() {
    const char* given = std::getenv("VANTREL_BENCH_PYTHON");
    return given != nullptr && *given != '\0' ? given : VANTREL_BENCH_PYTHON;
}

std::string pythonVersion(const std::string& python) {
    fixture::RunOptions options;
    options.args = {"-c", "import sys; print(sys.version.split()[0], end='')"};
    return fixture::runProgram(python, "", options).out;
}

void comparePython(const std::string& lister, const std::string& dir, const Archive& archive,
                   Targets& targets) {
    const std::string python = benchPython();
    // The binding from the source tree, over the library built here.
    setenv("PYTHONPATH", VANTREL_PYTHON_DIR, 1);
    setenv("VANTREL_LIBRARY", VANTREL_LIBRARY_FILE, 1);
    fixture::RunOptions options;
    options.workDir = dir;
    options.stdoutPath = "/dev/null";
    const auto pythonRun = [&](const char* code) {
        Subject subject{python, "", options, 1, {}, 0};
        subject.options.args = {"-c", code, archive.file};
        return subject;
    };
    Subject json{lister, "", options, 1, {}, 0};
    json.options.args = {"--json", archive.file};
    Subject lenPath = pythonRun(
        "import sys, vantrel\n"
        "with vantrel.open(sys.argv[1]) as a: len(a.banks)");
    Subject lenFile = pythonRun(
        "import sys, vantrel\n"
        "with open(sys.argv[1], 'rb') as f, vantrel.open(f) as a: len(a.banks)");
    Subject sum = pythonRun(
        "import sys, vantrel\n"
        "with vantrel.open(sys.argv[1]) as a: print(sum(b.entries for b in a.banks))");
    Subject parser{python, "", options, 1, {}, 0};
    parser.options.args = {VANTREL_HAND_PARSER, archive.file};
    Subject tupleParser{python, "", options, 1, {}, 0};
    tupleParser.options.args = {VANTREL_TUPLE_PARSER, archive.file};
    // The column and the tuple parse in one interpreter: their seconds, and
    // whether they agree.
    fixture::RunOptions inProcess = options;
    inProcess.stdoutPath.reset();
    inProcess.args = {"-c",
                      "import os, sys, time, vantrel\n"
                      "sys.path.insert(0, os.path.dirname(sys.argv[2]))\n"
                      "import tuple_parser\n"
                      "with vantrel.open(sys.argv[1]) as a:\n"
                      "    start = time.perf_counter(); column = a.banks.column('entries')\n"
                      "    took = time.perf_counter() - start\n"
                      "start = time.perf_counter()\n"
                      "total = sum(bank[2] for bank in tuple_parser.read_banks(sys.argv[1]))\n"
                      "parsed = time.perf_counter() - start\n"
                      "sys.exit(sum(column) != total or print(took, parsed))",
                      archive.file, VANTREL_TUPLE_PARSER};
    std::vector<double> columnSeconds;
    std::vector<double> parseSeconds;

    // The sums must agree before any is timed.
    fixture::RunOptions captured = sum.options;
    captured.stdoutPath.reset();
    const std::string bySum = fixture::runProgram(python, "", captured).out;
    for (const Subject* peer : {&parser, &tupleParser}) {
        captured.args = peer->options.args;
        const std::string byParser = fixture::runProgram(python, "", captured).out;
        if (bySum.empty() || bySum != byParser) {
            std::fprintf(stderr, "the binding's sum (%s) is not the parser's (%s)\n", bySum.c_str(),
                         byParser.c_str());
            std::exit(1);
        }
    }
    const std::vector<Subject*> subjects{&json, &lenPath, &lenFile, &sum, &tupleParser, &parser};
    for (int round = 0; round <= kRounds; ++round) {
        for (Subject* subject : subjects) {
            runOnce(*subject);
        }
        const auto timed = fixture::runProgram(python, "", inProcess);
        char* end = nullptr;
        const double took = std::strtod(timed.out.c_str(), &end);
        const double parsed = std::strtod(end, &end);
        if (timed.status != 0 || took <= 0 || parsed <= 0) {
            std::fprintf(stderr, "the column is not the parser's entries: %s\n", timed.out.c_str());
            std::exit(1);
        }
        columnSeconds.push_back(took);
        parseSeconds.push_back(parsed);
        if (round == 0) {  // the warm-up, which also compiles the binding's bytecode
            for (Subject* subject : subjects) {
                subject->seconds.clear();
            }
            columnSeconds.clear();
            parseSeconds.clear();
        }
    }
    std::printf("\nthe Python binding: %d banks, output to /dev/null, %s (Python %s)\n",
                archive.banks, python.c_str(), pythonVersion(python).c_str());
    std::printf("%28s %9s %12s %10s\n", "", "median", "ratio", "peak RSS");
    const auto row = [](const char* label, const Subject& subject, double ratio,
                        const char* versus) {
        std::printf("%28s %7.2fms %6.2fx %-5s %8.1fMiB\n", label, median(subject.seconds) * 1e3,
                    ratio, versus, toMiB(subject.peakRssKiB));
    };
    row("vantrel-list --json", json, 1.0, "");
    row("open, len(banks), by path", lenPath, medianRatio(lenPath.seconds, json.seconds), "json");
    row("open, len(banks), by file", lenFile, medianRatio(lenFile.seconds, json.seconds), "json");
    row("sum of entries", sum, medianRatio(sum.seconds, tupleParser.seconds), "tuple");
    row("tuple-keeping parser", tupleParser, 1.0, "");
    row("dataclass-keeping parser", parser, medianRatio(parser.seconds, tupleParser.seconds),
        "tuple");
    std::printf("%28s %7.2fms %6.2fx %-5s (inside one interpreter)\n", "column(\"entries\")",
                median(columnSeconds) * 1e3, medianRatio(columnSeconds, parseSeconds), "tuple");
    std::printf("%28s %7.2fms %6.2fx %-5s (inside one interpreter)\n", "tuple parse",
                median(parseSeconds) * 1e3, 1.0, "");
    targets.record("python.list_json_ms", median(json.seconds) * 1e3);
    targets.record("python.open_path_ms", median(lenPath.seconds) * 1e3);
    targets.record("python.open_path_vs_json", medianRatio(lenPath.seconds, json.seconds));
    targets.record("python.open_file_ms", median(lenFile.seconds) * 1e3);
    targets.record("python.open_file_vs_json", medianRatio(lenFile.seconds, json.seconds));
    targets.record("python.sum_s", median(sum.seconds));
    targets.record("python.sum_vs_tuple", medianRatio(sum.seconds, tupleParser.seconds));
    targets.record("python.tuple_s", median(tupleParser.seconds));
    targets.record("python.dataclass_s", median(parser.seconds));
    targets.record("python.dataclass_vs_tuple", medianRatio(parser.seconds, tupleParser.seconds));
    targets.record("python.column_ms", median(columnSeconds) * 1e3);
    targets.record("python.column_vs_parse", medianRatio(columnSeconds, parseSeconds));
    const std::string where = std::to_string(archive.banks) + " banks";
    targets.check("Python open and len(banks) by path vs vantrel-list --json, " + where,
                  medianRatio(lenPath.seconds, json.seconds), 0, kMaxPythonLenVsListJson, "x");
    targets.check("Python sum of entries vs the tuple-keeping parser, " + where,
                  medianRatio(sum.seconds, tupleParser.seconds), 0, kMaxPythonSumVsParser, "x");
    targets.check("Python column(\"entries\") vs the tuple parse, " + where,
                  medianRatio(columnSeconds, parseSeconds), 0, kMaxPythonColumnVsParser, "x");
    targets.print();
}

// With VANTREL_BENCH_RESULTS=FILE, the figures are appended to FILE, one
// "KEY VALUE" a line, for tools/check_figures.py to hold the docs to.
bool writeResults(const std::vector<std::pair<std::string, double>>& figures) {
    const char* path = std::getenv("VANTREL_BENCH_RESULTS");
    if (path == nullptr || *path == '\0') {
        return true;
    }
    std::ofstream file(path, std::ios::app);
    for (const auto& [key, value] : figures) {
        std::array<char, 160> line{};
        std::snprintf(line.data(), line.size(), "%s %.6g\n", key.c_str(), value);
        file << line.data();
    }
    file.flush();
    if (!file) {
        std::fprintf(stderr, "vantrel-bench: cannot write the results to %s\n", path);
        return false;
    }
    return true;
}

}  // namespace

// vantrel-bench [PROGRAM]: PROGRAM (by default the vantrel built beside this)
// is the program timed, so that two builds can be compared. Each run starts in
// a scratch directory, so a relative PROGRAM is taken from here first.
int main(int argc, char** argv) {
    const std::string program =
        std::filesystem::absolute(argc > 1 ? argv[1] : VANTREL_EXE).lexically_normal();
    if (access(program.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "vantrel-bench: %s is not a program that can be run\n",
                     program.c_str());
        return 1;
    }
    const std::string floor = VANTREL_FLOOR_EXE;
    const fixture::TempDir scratch;
    const std::string& dir = scratch.path;

    // Users redirect listings to files; a memory-backed one keeps the disk out
    // of the figures: in /dev/shm, unless TMPDIR names the directory for
    // scratch files (TempDir takes TMPDIR when given no directory).
    const char* tmpdir = std::getenv("TMPDIR");
    const bool useShm =
        (tmpdir == nullptr || *tmpdir == '\0') && std::filesystem::is_directory("/dev/shm");
    const fixture::TempDir fileDir(useShm ? "/dev/shm" : "");
    const std::vector<Output> outputs{
        {"/dev/null", "/dev/null"},
        {useShm ? "a file in /dev/shm" : "a file in " + fileDir.path, fileDir.path + "/out.txt"}};

    const std::string loadBefore = machineLoad();
    std::vector<Archive> archives;
    archives.reserve(kSizes.size());
    for (const int banks : kSizes) {
        archives.push_back(prepare(program, dir, banks));
    }
    std::vector<Case> cases;
    cases.reserve(archives.size() * outputs.size());
    for (const auto& output : outputs) {
        for (const auto& archive : archives) {
            cases.push_back(makeCase(program, floor, dir, archive, output));
        }
    }

    // A warm-up each, then the rounds interleaved, so that a change in the
    // machine's speed during the benchmark touches every figure alike.
    for (auto& c : cases) {
        runOnce(c.vantrel);
        runOnce(c.floor);
        c.vantrel.seconds.clear();
        c.floor.seconds.clear();
    }
    for (int round = 0; round < kRounds; ++round) {
        for (auto& c : cases) {
            for (int repeat = 0; repeat < c.vantrel.repeats; ++repeat) {
                runOnce(c.vantrel);
                runOnce(c.floor);
            }
        }
    }

    std::printf(
        "%s: medians of %d interleaved rounds (%d runs a round up to 1,000 banks)\n"
        "floor: %s,\n"
        "  which reads the archive into the same records and writes as many bytes\n"
        "  as the listing to the same output, formatting nothing\n",
        program.c_str(), kRounds, kShortRepeats, floor.c_str());
    std::printf("machine load: %s before, %s after\n", loadBefore.c_str(), machineLoad().c_str());
    Targets targets;
    for (const auto& output : outputs) {
        std::printf("\nlisting to %s\n", output.label.c_str());
        std::printf("%9s %9s %9s %9s %9s %9s %9s %10s %8s %10s\n", "banks", "archive", "listing",
                    "median", "per bank", "floor", "vs floor", "peak RSS", "B/bank", "floor RSS");
        const Subject* empty = nullptr;
        double tenth = 0;
        for (std::size_t index = 0; index < cases.size(); ++index) {
            const auto& c = cases[index];
            if (c.output != &output) {
                continue;
            }
            const auto& archive = archives[index % archives.size()];
            const double seconds = median(c.vantrel.seconds);
            const double ratio = medianRatio(c.vantrel.seconds, c.floor.seconds);
            const std::string where = std::to_string(c.banks) + " banks to " + output.label;
            targets.record("bench.vs_floor." + std::to_string(c.banks) + "." + outputKey(output),
                           ratio);
            if (c.banks == 0) {
                empty = &c.vantrel;
                std::printf("%9d %8.2fM %8.2fM %7.2fms %9s %7.2fms %8.2fx %8.1fMiB %8s %7.1fMiB\n",
                            c.banks, static_cast<double>(archive.archiveBytes) / 1e6,
                            static_cast<double>(archive.listingBytes) / 1e6, seconds * 1e3, "-",
                            median(c.floor.seconds) * 1e3, ratio, toMiB(c.vantrel.peakRssKiB), "-",
                            toMiB(c.floor.peakRssKiB));
                targets.check(where + " vs floor", ratio, 0, kMaxVsFloorSmall, "x");
                continue;
            }
            const double bytesPerBank =
                static_cast<double>(c.vantrel.peakRssKiB - empty->peakRssKiB) * 1024.0 / c.banks;
            std::array<char, 16> perBank{};
            if (c.banks >= kMinBanksForMemory) {
                std::snprintf(perBank.data(), perBank.size(), "%.1f", bytesPerBank);
            } else {
                std::snprintf(perBank.data(), perBank.size(), "-");
            }
            std::printf("%9d %8.2fM %8.2fM %7.2fms %7.0fns %7.2fms %8.2fx %8.1fMiB %8s %7.1fMiB\n",
                        c.banks, static_cast<double>(archive.archiveBytes) / 1e6,
                        static_cast<double>(archive.listingBytes) / 1e6, seconds * 1e3,
                        seconds * 1e9 / c.banks, median(c.floor.seconds) * 1e3, ratio,
                        toMiB(c.vantrel.peakRssKiB), perBank.data(), toMiB(c.floor.peakRssKiB));
            if (c.banks == 1000) {
                targets.check(where + " vs floor", ratio, 0, kMaxVsFloorSmall, "x");
            } else if (c.banks == 100000) {
                tenth = seconds;
            } else {
                targets.check(where + " vs floor", ratio, 0, kMaxVsFloorLarge, "x");
                // Linear growth is 10x. Less is no fault (the smaller run's
                // start-up weighs more in it); more than 12x means some cost
                // grows faster than the banks.
                targets.record("bench.growth." + outputKey(output), seconds / tenth);
                targets.record("bench.bytes_per_bank." + outputKey(output), bytesPerBank);
                targets.check("growth 100,000 to 1,000,000 banks, to " + output.label,
                              seconds / tenth, 0, 12, "x");
                targets.check("peak memory per bank beyond the empty run, to " + output.label,
                              bytesPerBank, 0, 88, " B");
            }
        }
        targets.print();
    }
    for (const auto& output : outputs) {
        compareLister(program, VANTREL_LIST_EXE, dir, archives.back(), output, targets);
    }
    comparePython(VANTREL_LIST_EXE, dir, archives.back(), targets);
    std::printf("\n%s\n", targets.allMet ? "every target met" : "some targets MISSED (above)");
    return writeResults(targets.figures) ? 0 : 1;
}
