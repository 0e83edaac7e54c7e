/*
 * Runs programs as child processes, either with a file as input and pipes for output, or on a
 * terminal of their own. runProgram forks, lets runChild set up the descriptors, limits and
 * directory, then reads both pipes to their end before it waits for the exit. startOnTerminal
 * returns while its program still runs and hands the terminal and process id to the caller. A
 * child that cannot be set up or started ends with status 127.
 */
#include "RunProgram.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "ArchiveBuilder.h"

namespace fixture {

namespace {

// Returns at end of file, which comes once every copy of the pipe's write end is closed. A read
// broken off by a signal is tried again; any other error ends the text as it stands.
std::string drain(int fd) {
    std::string text;
    std::array<char, 65536> chunk{};
    for (;;) {
        const auto got = read(fd, chunk.data(), chunk.size());
        if (got > 0) {
            text.append(chunk.data(), static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            return text;
        }
    }
}

// argv for execv: the program's own name, then args.
std::vector<char*> argvOf(const std::string& program, const std::vector<std::string>& args) {
    // The pointers lead into program and args, which must stay alive and unchanged while the
    // vector is used.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

[[noreturn]] void runChild(const std::string& program, const std::string& inputPath, int outFd,
                           int errFd, const RunOptions& options) {
    // Made before the limit on the address space, which this copy of the
    // parent may already pass.
    const auto argv = argvOf(program, options.args);
    const int in = options.stdinFd >= 0 ? options.stdinFd : open(inputPath.c_str(), O_RDONLY);
    // inputPath is opened before chdir, so a relative one still counts from the parent's
    // directory. A relative program is looked up after it, from workDir.
    if (in < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(outFd, STDOUT_FILENO) < 0 ||
        dup2(errFd, STDERR_FILENO) < 0 || chdir(options.workDir.c_str()) != 0) {
        // _exit, unlike exit, does not flush stdio buffers copied from the parent or run its exit
        // handlers.
        _exit(127);
    }
    if (options.ignoreSigpipe) {
        signal(SIGPIPE, SIG_IGN);  // an ignored signal stays ignored across exec
    }
    // Hard and soft limit alike, and kept across exec, so the program cannot raise it again
    // without privilege.
    if (options.addressSpaceLimit) {
        const rlimit limit{*options.addressSpaceLimit, *options.addressSpaceLimit};
        if (setrlimit(RLIMIT_AS, &limit) != 0) {
            _exit(127);
        }
    }
    execv(program.c_str(), argv.data());
    _exit(127);
}

}  // namespace

// A given base goes before TMPDIR, and TMPDIR before /tmp.
TempDir::TempDir(const std::string& base) {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string pattern = (!base.empty()       ? base
                           : tmpdir != nullptr ? tmpdir
                                               : "/tmp") +
                          std::string("/vantrel-test-XXXXXX");
    // mkdtemp writes the chosen name over the X's, so it needs a buffer of its own that ends in a
    // null byte.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path = name.data();
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The overload with an error code does not throw for a failed removal, which would end the
    // program from inside a destructor.
    std::filesystem::remove_all(path, ignored);
}

RunResult runProgram(const std::string& program, const std::string& input,
                     const RunOptions& options) {
    // Standard input comes from a file, so the child may stop reading it early.
    const TempDir inputDir;
    const std::string inputPath = inputDir.path + "/stdin";
    writeFile(inputPath, input);

    std::array<int, 2> outPipe{};
    std::array<int, 2> errPipe{};
    if (pipe(outPipe.data()) != 0 || pipe(errPipe.data()) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // If stdout goes to a descriptor or path of the caller's, nothing is written to outPipe, and
    // result.out stays empty.
    int outFd = options.stdoutFd >= 0 ? options.stdoutFd : outPipe[1];
    if (options.stdoutPath) {
        outFd = open(options.stdoutPath->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        runChild(program, inputPath, outFd, errPipe[1], options);
    }
    // The parent must drop its write ends before draining, or drain would never see the end of the
    // pipes.
    close(outPipe[1]);
    close(errPipe[1]);
    if (options.stdoutPath) {
        close(outFd);
    }
    if (child < 0) {
        // Without a child, wait4 below would wait for any other one.
        close(outPipe[0]);
        close(errPipe[0]);
        throw std::runtime_error("fork failed");
    }
    RunResult result;
    result.out = drain(outPipe[0]);  // stderr stays small, so its pipe cannot fill first
    result.err = drain(errPipe[0]);
    close(outPipe[0]);
    close(errPipe[0]);

    int wstatus = 0;
    rusage usage{};
    // Repeats only when a signal broke off the wait. wait4 also gives the resource use of this one
    // child.
    while (wait4(child, &wstatus, 0, &usage) < 0 && errno == EINTR) {
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.peakRssKiB = usage.ru_maxrss;
    // A program ended by a signal gets the shell's form of status: 128 + 9 = 137 for SIGKILL.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return result;
}

TerminalPair openTerminalPair() {
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0) {
        return {};
    }
    // The user side can be opened only after grantpt and unlockpt. O_NOCTTY on both sides keeps
    // the terminal from becoming the controlling one of the test itself.
    const int user = grantpt(terminal) == 0 && unlockpt(terminal) == 0
                         ? open(ptsname(terminal), O_RDWR | O_NOCTTY)
                         : -1;
    if (user < 0) {
        close(terminal);
        return {};
    }
    return {terminal, user};
}

// Saves the archive as a.big, runs the program in that directory and types the file's name at its
// prompt.
RunResult runConsoleOn(const std::string& exe, const TempDir& dir, const std::string& bytes) {
    writeFile(dir.path + "/a.big", bytes);
    RunOptions options;
    options.workDir = dir.path;
    return runProgram(exe, "a.big\n", options);
}

TerminalProgram startOnTerminal(const std::string& program, const TerminalOptions& options) {
    TerminalProgram started;
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) {
        if (terminal >= 0) {
            close(terminal);
        }
        return started;
    }
    // Copied at once, because ptsname returns a buffer that a later call may overwrite.
    const std::string userSide = ptsname(terminal);
    const auto argv = argvOf(program, options.args);
    const pid_t child = fork();
    if (child == 0) {
        // A session of its own, so that the terminal becomes its controlling one.
        setsid();
        // No O_NOCTTY here: a session leader without a terminal gets the first one it opens as its
        // controlling terminal.
        const int user = open(userSide.c_str(), O_RDWR);
        if (user < 0 || dup2(user, STDIN_FILENO) < 0 || dup2(user, STDOUT_FILENO) < 0 ||
            dup2(user, STDERR_FILENO) < 0 || chdir(options.workDir.c_str()) != 0) {
            _exit(127);
        }
        close(terminal);
        // Set before exec, so the program finds the terminal raw from its first read.
        if (options.raw) {
            termios mode{};
            if (tcgetattr(STDIN_FILENO, &mode) == 0) {
                cfmakeraw(&mode);
                tcsetattr(STDIN_FILENO, TCSANOW, &mode);
            }
        }
        // An entry without a value removes the variable from the child's environment; the parent's
        // stays as it is.
        for (const auto& [name, value] : options.env) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    if (child < 0) {
        close(terminal);
        return started;
    }
    // From here the caller owns both: it has to close the terminal and wait for the child.
    started.terminal = terminal;
    started.pid = child;
    return started;
}

}  // namespace fixture
