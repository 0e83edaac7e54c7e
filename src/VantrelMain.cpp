// vantrel: asks for the name of one archive, checks it and lists its header
// and bank table. It takes no arguments; vantrel-list serves scripts.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>

#include "ConsoleWait.h"
#include "Platform.h"
#include "Vantrel.h"

namespace {

constexpr const char* kPrompt = "Welcome to Vantrel! Please enter a filename: ";
// At most 28 characters of the typed line become the name.
constexpr std::size_t kFileNameField = 30;
constexpr int kFileNameLimit = 29;  // characters read, terminator included

}  // namespace

int main() {
    std::fputs(kPrompt, stdout);
    std::fflush(stdout);

    // No line at all reads as an empty name, which cannot be opened.
    std::array<char, kFileNameField> fileName{};
    if (readLine(fileName.data(), kFileNameLimit, stdin) == nullptr) {
        fileName[0] = '\0';
    }
    std::fputc('\n', stdout);
    std::replace(fileName.begin(), fileName.end(), '\n', '\0');

    ARCHIVE archive;
    return waitIfLoneConsole(
        inspect(FilePtr(openTypedName(fileName.data())), archive, stdout).status);
}
