// The programs' command line.
#pragma once

#include <string>
#include <vector>

// The program's arguments after its name. On Windows they are taken from the
// wide command line, as the characters given, and passed on as UTF-8; an
// argument whose last part (after the last \, / or :) holds * or ? is
// replaced by the names of the files (not folders) in its folder that match
// that part, the folder written as given, in the order of their UTF-8 bytes.
// There * stands for any characters, ? for one, and letters match in either
// case, as Windows compares names. An argument that matches nothing stays as
// given, and so cannot be opened. CommandLineWindows.cpp holds that half.
std::vector<std::string> commandLine(int argc, char** argv);
