#include "RunProgram.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "ArchiveBuilder.h"

namespace fixture {

namespace {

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

[[noreturn]] void runChild(const std::string& program, const std::string& inputPath, int outFd,
                           int errFd, const RunOptions& options) {
    const int in = options.stdinFd >= 0 ? options.stdinFd : open(inputPath.c_str(), O_RDONLY);
    if (in < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(outFd, STDOUT_FILENO) < 0 ||
        dup2(errFd, STDERR_FILENO) < 0 || chdir(options.workDir.c_str()) != 0) {
        _exit(127);
    }
    if (options.addressSpaceLimit) {
        const rlimit limit{*options.addressSpaceLimit, *options.addressSpaceLimit};
        if (setrlimit(RLIMIT_AS, &limit) != 0) {
            _exit(127);
        }
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& arg : options.args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

}  // namespace

TempDir::TempDir(const std::string& base) {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string pattern = (!base.empty()       ? base
                           : tmpdir != nullptr ? tmpdir
                                               : "/tmp") +
                          std::string("/vantrel-test-XXXXXX");
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path = name.data();
}

TempDir::~TempDir() {
    std::error_code ignored;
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
    int outFd = outPipe[1];
    if (options.stdoutPath) {
        outFd = open(options.stdoutPath->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        runChild(program, inputPath, outFd, errPipe[1], options);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    if (options.stdoutPath) {
        close(outFd);
    }
    RunResult result;
    result.out = drain(outPipe[0]);  // stderr stays small, so its pipe cannot fill first
    result.err = drain(errPipe[0]);
    close(outPipe[0]);
    close(errPipe[0]);

    int wstatus = 0;
    rusage usage{};
    while (wait4(child, &wstatus, 0, &usage) < 0 && errno == EINTR) {
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.peakRssKiB = usage.ru_maxrss;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return result;
}

}  // namespace fixture
