// vantrel-wine-check EXE: runs the Windows build EXE under Wine on the cases
// below, each beside the native program on the same archive, and checks that
// both exit alike and that the .exe prints the native text with every line
// break a CR LF. When a sample.big lies beside EXE, as in the Windows zip,
// EXE also lists it from its own folder, as a user who unzipped it would.
// Exits 1 when any case differs or Wine is missing.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ArchiveBuilder.h"
#include "Corpus.h"
#include "RunProgram.h"

namespace {

struct File {
    std::string name;
    std::string bytes;
};

struct WineCase {
    std::string label;
    std::vector<File> files;
    std::string typed;           // the native program's standard input
    std::string typedOnWindows;  // the .exe's, as a Windows console gives it
};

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
    return {std::move(label), std::move(files), name + "\n", name + "\r\n"};
}

// A file over 2 GiB, mostly a hole, whose bank table lies at tableAt.
void writeSparse(const std::string& path, std::int32_t tableAt) {
    fixture::ArchiveSpec plan;
    plan.bnkAddr = tableAt;
    plan.banks = {{"beyond", 1, 2, 3, 4, 5}, {"two\x1Agig", 6, 7, 8, 9, 10}};
    const std::string bytes = fixture::buildArchive(plan);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), 16);
    file.seekp(tableAt);
    file.write(bytes.data() + 16, static_cast<std::streamsize>(bytes.size() - 16));
    file.close();
    std::filesystem::resize_file(path, std::uintmax_t{3} << 30);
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
    const fixture::TempDir big;
    writeSparse(big.path + "/near.big", 16);
    writeSparse(big.path + "/far.big", 2147000000);

    int checked = 0;
    int failed = 0;
    const auto check = [&](const std::string& label, const std::string& dir,
                           const std::string& typed, const std::string& typedOnWindows) {
        fixture::RunOptions options;
        options.workDir = dir;
        const auto native = fixture::runProgram(VANTREL_EXE, typed, options);
        options.args = {exe};
        const auto windows = fixture::runProgram(*wine, typedOnWindows, options);
        const std::string expected = withCrLf(native.out);
        const bool same = windows.status == native.status && windows.out == expected;
        ++checked;
        std::printf("%s %s (status %d, %.1f s)\n", same ? "ok  " : "FAIL", label.c_str(),
                    native.status, windows.seconds);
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
    };
    for (const auto& c : all) {
        const fixture::TempDir dir;
        for (const auto& file : c.files) {
            fixture::writeFile(dir.path + "/" + file.name, file.bytes);
        }
        check(c.label, dir.path, c.typed, c.typedOnWindows);
    }
    // Past 2 GiB, where a Windows long is too small for the file's size.
    check("over_2_gib_table_near", big.path, "near.big\n", "near.big\r\n");
    check("over_2_gib_table_far", big.path, "far.big\n", "far.big\r\n");
    const auto folder = std::filesystem::path(exe).parent_path();
    if (std::filesystem::exists(folder / "sample.big")) {
        check("sample_beside_the_exe", folder.string(), "sample.big\n", "sample.big\r\n");
    }

    if (server && boot) {
        fixture::RunOptions kill;
        kill.args = {"-k"};
        (void)fixture::runProgram(*server, "", kill);
    }
    std::printf("wine check: %d cases alike, %d different\n", checked - failed, failed);
    return failed == 0 ? 0 : 1;
}
