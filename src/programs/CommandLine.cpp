/*
 * Outside Windows, copies argv from index 1 on into strings, unchanged; an argc of 1 gives none.
 */
#include "CommandLine.h"

#if !defined(_WIN32)

std::vector<std::string> commandLine(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int index = 1; index < argc; ++index) {
        arguments.emplace_back(
            argv[index]);  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
    }
    return arguments;
}

#endif
