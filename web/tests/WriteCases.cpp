// Writes the archives the page's browser tests and the npm package's tests
// list, into one folder, with a table of them, cases.tsv: "FILE\tCASE" per
// line. The files have short names so that the console program, which takes
// at most 28 characters of a name, can list each of them as it stands for the
// reports the page and the package must match. screen_names.tsv gives, for
// each bank of the case "hostile_names", its stored name and its screen form
// at a screen that takes UTF-8, both in hex: "STORED\tSHOWN" per line.
//   vantrel-web-cases DIR
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "ArchiveBuilder.h"
#include "Corpus.h"
#include "ScreenNames.h"

namespace {

using fixture::ArchiveSpec;
using fixture::BankSpec;

// Names that hold line breaks, text of the report itself, control bytes and
// bytes 0x80 to 0xFF, in the order the tests expect them shown.
ArchiveSpec trickyNames() {
    ArchiveSpec plan;
    const std::vector<std::string> names = {
        "plain",
        "line\nbreak",
        "\nBank ID: 5",
        "x\nBank ID: 1\tNumEntries: 2\nIndex Offset: 3\nBlock",
        "\nBank Information:\n\nBank Name: inner",
        std::string("\x01\x1f\x7f\t\r", 5),
        std::string("caf\xc3\xa9 \xe2\x80\xae") + "evil",  // U+202E turns the text around
        "\x80\xfe\xff\xc3",
        "back\\slash",
        "",
        std::string(48, 'z') + "\n\nBank ID: 9\tNumEntries: 9",  // 73 bytes, of which 50 are shown
    };
    std::int32_t id = 100;
    for (const auto& name : names) {
        plan.banks.push_back({name, id, id + 1, id + 2, id + 3, id + 4});
        id -= 7;
    }
    return plan;
}

// Every field at the ends of its range and around zero, with the header's
// own values negative.
ArchiveSpec extremeValues() {
    constexpr std::int32_t kMin = INT32_MIN;
    constexpr std::int32_t kMax = INT32_MAX;
    ArchiveSpec plan;
    plan.version = kMin;
    plan.unknown = -1;
    plan.banks = {
        {"lowest", kMin, kMin, kMin, kMin, kMin},
        {"highest", kMax, kMax, kMax, kMax, kMax},
        {"minus_one", -1, -1, -1, -1, -1},
        {"zero", 0, 0, 0, 0, 0},
        {"mixed", kMin + 1, kMax - 1, -123456789, 987654321, -2},
        {"each_differs", 11, -22, 33, -44, 55},
    };
    return plan;
}

// Three banks whose names are empty, between two that are not.
ArchiveSpec emptyNames() {
    ArchiveSpec plan;
    plan.banks = {{"first", 1, 2, 3, 4, 5},
                  {"", 6, 7, 8, 9, 10},
                  {"", 11, 12, 13, 14, 15},
                  {"", 16, 17, 18, 19, 20},
                  {"last", 21, 22, 23, 24, 25}};
    return plan;
}

std::string hex(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        std::array<char, 3> digits{};
        std::snprintf(digits.data(), digits.size(), "%02x", static_cast<unsigned char>(c));
        out += digits.data();
    }
    return out;
}

ArchiveSpec manyBanks(int count) {
    ArchiveSpec plan;
    plan.banks.reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) {
        // IDs run down while the names run up, so that sorting shows.
        plan.banks.push_back({"bank_" + std::to_string(index), count - index, index % 1000,
                              index * 16, 0, (index * 7919) % 65536});
    }
    return plan;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: vantrel-web-cases DIR\n", stderr);
        return 2;
    }
    try {
        const std::string dir = argv[1];
        std::string table;
        int number = 0;
        const auto add = [&](const std::string& name, const std::string& bytes) {
            std::array<char, 16> file{};
            std::snprintf(file.data(), file.size(), "c%03d.big", number++);
            fixture::writeFile(dir + "/" + file.data(), bytes);
            table += std::string(file.data()) + "\t" + name + "\n";
        };
        add("sample", fixture::buildArchive(fixture::sampleSpec()));
        add("tricky_names", fixture::buildArchive(trickyNames()));
        add("empty_table", fixture::buildArchive({}));
        add("extreme_values", fixture::buildArchive(extremeValues()));
        add("empty_names", fixture::buildArchive(emptyNames()));
        add("banks_100000", fixture::buildArchive(manyBanks(100000)));
        // Past the rows the scroll bar can reach one by one.
        add("banks_700000", fixture::buildArchive(manyBanks(700000)));
        for (const auto& archive : fixture::damagedArchives()) {
            add("damaged/" + archive.name, archive.bytes);
        }
        for (const auto& archive : fixture::intactArchives()) {
            add("intact/" + archive.name, archive.bytes);
        }
        // The names that could drive or deceive a screen, one a bank.
        ArchiveSpec hostile;
        std::string shown;
        for (const auto& name : fixture::screenNames()) {
            hostile.banks.push_back({name.stored, 1, 2, 3, 4, 5});
            shown += hex(name.stored) + "\t" + hex(name.utf8) + "\n";
        }
        add("hostile_names", fixture::buildArchive(hostile));
        fixture::writeFile(dir + "/screen_names.tsv", shown);
        fixture::writeFile(dir + "/cases.tsv", table);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vantrel-web-cases: %s\n", error.what());
        return 1;
    }
    return 0;
}
