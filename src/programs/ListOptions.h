// vantrel-list's command line, read as GNU programs read theirs: options
// anywhere before "--", short ones alone or together (-jv), and long ones
// by any prefix that names one alone (--js).
#pragma once

#include <string>
#include <vector>

#include "vantrel/vantrel.h"

enum class Headings { kWhenSeveral, kAlways, kNever };

struct ListOptions {
    bool json = false;
    bool csv = false;  // --csv; the last of --csv and the JSON options counts
    vantrel_json_layout layout = VANTREL_JSON_WHOLE;  // --banks and --no-banks
    Headings headings = Headings::kWhenSeveral;
    bool help = false;
    bool version = false;
    std::vector<std::string> files;  // "-" is standard input
    // What is wrong with the command line, as the line that says it ("missing
    // FILE operand", "unrecognized option '--x'"); empty when nothing is.
    // Each option's text stands in it as given.
    std::string wrong;
};

// Reads the arguments after the program's name, in order, as far as the
// first --help or --version (which answers whatever follows it) or the first
// wrong option.
ListOptions readListOptions(const std::vector<std::string>& arguments);
