// Runs a program (the real vantrel executable, mostly) with a given standard
// input and collects exactly what it writes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fixture {

struct RunResult {
    std::string out;      // every byte of standard output
    std::string err;      // every byte of standard error
    int status = -1;      // exit status, or 128 + signal number when killed
    double seconds = 0;   // wall time from start to exit
    long peakRssKiB = 0;  // the child's peak resident memory
};

struct RunOptions {
    std::vector<std::string> args;  // after the program's own name
    std::string workDir = ".";
    std::optional<std::uint64_t> addressSpaceLimit;  // bytes, applied to the child
    std::optional<std::string> stdoutPath;           // write stdout here instead of capturing
    int stdinFd = -1;            // read standard input from this descriptor instead of `input`
    int stdoutFd = -1;           // write standard output to this descriptor instead of capturing
    bool ignoreSigpipe = false;  // the program starts with SIGPIPE ignored, as a shell may leave it
};

RunResult runProgram(const std::string& program, const std::string& input,
                     const RunOptions& options = {});

// A program started on a fresh pseudo-terminal: its standard input, output
// and error are the terminal, and `terminal` is the side a user types on and
// reads the screen from. pid is -1 when it could not be started.
struct TerminalProgram {
    int terminal = -1;
    pid_t pid = -1;
};

struct TerminalOptions {
    std::vector<std::string> args;  // after the program's own name
    std::string workDir = ".";
    bool raw = false;  // no echo or line editing by the terminal, as a console program sets it
    // Set for the program alone; no value unsets the variable.
    std::vector<std::pair<std::string, std::optional<std::string>>> env;
};

TerminalProgram startOnTerminal(const std::string& program, const TerminalOptions& options = {});

// A fresh pseudo-terminal, neither side of it controlling this process: the
// side a program reads and writes as its terminal (`user`) and the side that
// types and reads the screen (`terminal`). Both are -1, and nothing is left
// open, when it could not be made.
struct TerminalPair {
    int terminal = -1;
    int user = -1;
};
TerminalPair openTerminalPair();

struct TempDir;

// The console program exe on an archive: bytes written as dir/a.big and
// that name typed at its prompt.
RunResult runConsoleOn(const std::string& exe, const TempDir& dir, const std::string& bytes);

// A fresh, empty directory under base (by default $TMPDIR, or /tmp), removed
// with all it holds when this goes out of scope.
struct TempDir {
    explicit TempDir(const std::string& base = "");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    TempDir(TempDir&&) = delete;
    TempDir& operator=(TempDir&&) = delete;

    std::string path;
};

}  // namespace fixture
