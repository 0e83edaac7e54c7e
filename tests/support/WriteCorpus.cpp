// Writes the tests' archives and the name rules' table into a directory, for
// the tests in other languages (the Python binding's, the npm package's and
// the page's):
//   vantrel-corpus DIR
//
//   DIR/intact/NAME.big    every intact archive of the corpus, by its name;
//   DIR/damaged/NAME.big   every damaged one, named for its defect;
//   DIR/names.big          the names of screen_names.tsv, one a bank, in
//                          order, their fields counting up from the bank's
//                          place (the case "hostile_names").
//   DIR/cNNN.big           every case, the corpus's included, under a short
//                          name, so that the console program, which takes at
//                          most 28 characters of a name, lists each as it
//                          stands;
//   DIR/cases.tsv          one line a case, two columns:
//                            FILE  the cNNN.big that holds it;
//                            CASE  its name: "intact/NAME" and
//                                  "damaged/NAME" for the corpus's,
//                                  "hostile_names", and the others below.
//   DIR/screen_names.tsv   the table every name rule is checked against,
//                          one line a name, four columns, each the hex of
//                          the bytes (lower case, two digits a byte; empty
//                          for no bytes):
//                            STORED  the name as the archive stores it; a
//                                    bank keeps its first 50 bytes, and the
//                                    forms are of those;
//                            UTF8    its form on a screen that takes UTF-8;
//                            BYTES   its form on a screen that does not;
//                            JSON    the text a JSON reader gets from its
//                                    "name", as UTF-8: each byte that starts
//                                    no valid UTF-8 sequence becomes one
//                                    U+FFFD.
//                          Through a pipe or into a file a name is its
//                          stored bytes.
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ArchiveBuilder.h"
#include "Corpus.h"
#include "Expected.h"
#include "ScreenNames.h"

namespace {

using fixture::ArchiveSpec;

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

std::string nameTable() {
    std::string table;
    for (const auto& name : fixture::screenNames()) {
        table += fixture::hexOf(name.stored) + "\t" + fixture::hexOf(name.utf8) + "\t" +
                 fixture::hexOf(name.bytes) + "\t" + fixture::hexOf(name.json) + "\n";
    }
    return table;
}

void writeCorpus(const std::filesystem::path& dir) {
    std::string cases;
    int number = 0;
    const auto add = [&](const std::string& name, const std::string& bytes) {
        std::array<char, 16> file{};
        std::snprintf(file.data(), file.size(), "c%03d.big", number++);
        fixture::writeFile((dir / file.data()).string(), bytes);
        cases += std::string(file.data()) + "\t" + name + "\n";
    };
    std::filesystem::create_directories(dir);
    add("sample", fixture::buildArchive(fixture::sampleSpec()));
    add("tricky_names", fixture::buildArchive(trickyNames()));
    add("empty_table", fixture::buildArchive({}));
    add("extreme_values", fixture::buildArchive(extremeValues()));
    add("empty_names", fixture::buildArchive(emptyNames()));
    add("banks_100000", fixture::buildArchive(manyBanks(100000)));
    // Past the rows the page's scroll bar can reach one by one.
    add("banks_700000", fixture::buildArchive(manyBanks(700000)));
    for (const auto& [kind, archives] : {std::pair{"damaged", fixture::damagedArchives()},
                                         std::pair{"intact", fixture::intactArchives()}}) {
        std::filesystem::create_directories(dir / kind);
        for (const auto& archive : archives) {
            fixture::writeFile((dir / kind / (archive.name + ".big")).string(), archive.bytes);
            add(std::string(kind) + "/" + archive.name, archive.bytes);
        }
    }
    const std::string hostile = fixture::buildArchive(fixture::hostileNames());
    fixture::writeFile((dir / "names.big").string(), hostile);
    add("hostile_names", hostile);
    fixture::writeFile((dir / "screen_names.tsv").string(), nameTable());
    fixture::writeFile((dir / "cases.tsv").string(), cases);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: vantrel-corpus DIR\n", stderr);
        return 2;
    }
    try {
        writeCorpus(argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vantrel-corpus: %s\n", error.what());
        return 1;
    }
    return 0;
}
