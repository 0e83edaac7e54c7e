/*
 * Turns the arguments into one ListOptions in a single pass from left to right. Each argument is
 * kept as a file name or matched against a table, one for long names and one for short letters,
 * and both lead to the same apply step. A false return ends the pass at once, for help and version
 * as for a wrong option; the fields of the result tell these apart. What was set before the stop
 * stays set.
 */
#include "ListOptions.h"

#include <array>
#include <string_view>

namespace {

enum class Option { kJson, kCsv, kBanks, kNoBanks, kHeadings, kNoHeadings, kHelp, kVersion };

struct LongOption {
    std::string_view name;
    Option option;
};

// In the order of their names, as a list of possibilities shows them.
constexpr std::array<LongOption, 8> kLongOptions{{
    {"banks", Option::kBanks},
    {"csv", Option::kCsv},
    {"headings", Option::kHeadings},
    {"help", Option::kHelp},
    {"json", Option::kJson},
    {"no-banks", Option::kNoBanks},
    {"no-headings", Option::kNoHeadings},
    {"version", Option::kVersion},
}};

struct ShortOption {
    char letter;
    Option option;
};

constexpr std::array<ShortOption, 5> kShortOptions{{
    {'h', Option::kHelp},
    {'j', Option::kJson},
    {'q', Option::kNoHeadings},
    {'v', Option::kHeadings},
    {'V', Option::kVersion},
}};

// Applies option; returns false once the reading must stop (--help,
// --version).
bool apply(Option option, ListOptions& options) {
    // json and csv are never both true, since a case that sets one clears the other. Neither
    // --json nor --csv touches layout, so "--banks --json" keeps VANTREL_JSON_PER_BANK.
    switch (option) {
        case Option::kJson:
            options.json = true;
            options.csv = false;
            return true;
        case Option::kCsv:
            options.csv = true;
            options.json = false;
            return true;
        case Option::kBanks:
        case Option::kNoBanks:
            // Both are forms of the JSON.
            options.json = true;
            options.csv = false;
            options.layout = option == Option::kBanks ? VANTREL_JSON_PER_BANK : VANTREL_JSON_HEADER;
            return true;
        case Option::kHeadings:
            options.headings = Headings::kAlways;
            return true;
        case Option::kNoHeadings:
            options.headings = Headings::kNever;
            return true;
        case Option::kHelp:
            options.help = true;
            return false;
        case Option::kVersion:
            options.version = true;
            return false;
    }
    return false;
}

// A long option, "--" taken off: its exact name, or a prefix of one name
// alone. Returns false, having said what is wrong, or once reading stops.
bool readLong(std::string_view given, ListOptions& options) {
    // The part from '=' on is left out of the matching only; given keeps it for the messages.
    // Without '=', find returns npos and name is the whole of given.
    const std::string_view name = given.substr(0, given.find('='));
    const LongOption* found = nullptr;
    std::string possibilities;
    int matches = 0;
    for (const LongOption& option : kLongOptions) {
        // An exact name wins over prefix matches counted before it, so a name that begins another
        // one can still be chosen.
        if (option.name == name) {
            found = &option;
            matches = 1;
            break;
        }
        // "js" begins json alone, one match; "h" begins headings and help, two; the empty name of
        // "--=x" begins all eight.
        if (option.name.starts_with(name)) {
            found = &option;
            ++matches;
            possibilities.append(" '--").append(option.name).append("'");
        }
    }
    if (matches == 0) {
        options.wrong = "unrecognized option '--" + std::string(given) + "'";
        return false;
    }
    if (matches > 1) {
        options.wrong =
            "option '--" + std::string(given) + "' is ambiguous; possibilities:" + possibilities;
        return false;
    }
    // Tested after the matching, so that the message can give the full name: "--js=1" is reported
    // as '--json'.
    if (name.size() < given.size()) {
        options.wrong = "option '--" + std::string(found->name) + "' doesn't allow an argument";
        return false;
    }
    return apply(found->option, options);
}

// Short options, "-" taken off, one letter each.
bool readShort(std::string_view letters, ListOptions& options) {
    for (const char letter : letters) {
        const ShortOption* found = nullptr;
        for (const ShortOption& option : kShortOptions) {
            if (option.letter == letter) {
                found = &option;
            }
        }
        if (found == nullptr) {
            options.wrong = std::string("invalid option -- '") + letter + "'";
            return false;
        }
        // In "-jhx", j sets json, h stops the reading, and x is never looked at.
        if (!apply(found->option, options)) {
            return false;
        }
    }
    return true;
}

}  // namespace

ListOptions readListOptions(const std::vector<std::string>& arguments) {
    ListOptions options;
    bool filesOnly = false;
    for (const std::string& argument : arguments) {
        const std::string_view given = argument;
        // A lone "-" has to be caught here: readShort would get no letters and drop it without a
        // word. After "--", even "--help" is a file name.
        if (filesOnly || given == "-" || !given.starts_with('-')) {
            options.files.push_back(argument);
            continue;
        }
        if (given == "--") {
            filesOnly = true;
            continue;
        }
        const bool goOn = given.starts_with("--") ? readLong(given.substr(2), options)
                                                  : readShort(given.substr(1), options);
        if (!goOn) {
            return options;
        }
    }
    // Reached only when nothing stopped the pass, so --help needs no FILE.
    if (options.files.empty()) {
        options.wrong = "missing FILE operand";
    }
    return options;
}
