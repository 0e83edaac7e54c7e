// Where each bank's entry stands, and the CSV form, through the C API:
// offsets checked against the archive's own bytes for every way of reading
// it, and the CSV's fields byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ArchiveBuilder.h"
#include "Devices.h"
#include "RunProgram.h"
#include "vantrel/vantrel.h"
#include "vantrel/vantrel.hpp"

// Found by argument-dependent lookup, as the record is a C one.
bool operator==(const vantrel_bank_entry& a, const vantrel_bank_entry& b) {
    // Both members take part, so a right offset with a wrong name size still fails. The vector
    // comparisons further down rest on this operator, since a C struct brings none of its own.
    return a.offset == b.offset && a.stored_name_size == b.stored_name_size;
}

// GoogleTest picks this overload to print an entry when a comparison fails; without it the message
// would show the struct's raw bytes. It stands beside the global type, outside the unnamed
// namespace, so that the lookup finds it.
void PrintTo(const vantrel_bank_entry& entry, std::ostream* os) {
    *os << "{" << entry.offset << ", " << entry.stored_name_size << "}";
}

namespace {

using namespace std::string_literals;

// Empty, short and cut names, on both sides of every 64th entry, and one
// longer than a read-ahead window.
fixture::ArchiveSpec placesPlan() {
    fixture::ArchiveSpec plan;
    plan.gap = 100;
    for (std::int32_t index = 0; index < 300; ++index) {
        std::string name = "bank_" + std::to_string(index);
        if (index == 0 || index == 200) {
            // With a stored size of 0, the entry's offset is that of its terminator, and the next
            // entry follows 22 bytes on.
            name.clear();
        } else if (index % 97 == 5 || index == 63 || index == 64 || index == 128) {
            // The remainder test picks 5, 102, 199 and 296. The length grows with the index (bank
            // 5 has 56 bytes, bank 63 has 114), and each is past the 50 bytes a bank keeps, so the
            // stored size and the kept size differ.
            name = std::string(51 + static_cast<std::size_t>(index), 'L');
        } else if (index == 150) {
            name = std::string(70000, 'W');
        } else if (index == 65) {
            // Exactly 50 bytes, the longest name that is kept whole, right after the cut one of
            // bank 64.
            name = std::string(50, 'F');
        }
        // The id is the index, so that the test can tell from the archive's bytes which bank it
        // has landed on.
        plan.banks.push_back({name, index, 1, 2, 3, 4, static_cast<char>('a' + index % 26)});
    }
    return plan;
}

std::vector<vantrel_bank_entry> entriesOf(vantrel_archive* archive, std::size_t first,
                                          std::size_t count) {
    std::vector<vantrel_bank_entry> entries(count);
    // The call runs before resize does, while the buffer still has room for count entries; the
    // number it returns then trims the tail it did not fill. Where nothing is copied, the result
    // is empty.
    entries.resize(vantrel_archive_bank_entries(archive, first, count, entries.data()));
    return entries;
}

// Each entry's offset and stored name size, read from any source, is where
// the archive holds that name and its fields; so is every range of them.
TEST(Entries, StandWhereTheArchiveHoldsThem) {
    const auto plan = placesPlan();
    const std::string bytes = fixture::buildArchive(plan);
    std::vector<vantrel_bank_entry> expected;
    // A bank count of 4 bytes opens the table, so the first name starts just after it.
    auto at = static_cast<std::int64_t>(fixture::tableOffset(plan) + 4);
    for (const auto& bank : plan.banks) {
        const auto size = static_cast<std::int64_t>(bank.name.size());
        expected.push_back({at, size});
        // Past its name an entry holds a terminator, one more byte and five 32-bit fields: 1 + 1 +
        // 20 = 22. So bank 1 stands 22 bytes after the nameless bank 0, and bank 2 stands 28 after
        // bank 1, whose name is the 6 bytes of bank_1.
        at += size + 22;
    }
    // The last entry ends the archive. A sum that lands on its size confirms the expected offsets
    // before the library is held to them.
    ASSERT_EQ(static_cast<std::size_t>(at), bytes.size());

    const fixture::TempDir dir;
    const std::string path = dir.path + "/in.big";
    // The descriptor stands 8 bytes in: offsets count from there.
    fixture::writeFile(path, "8 bytes!" + bytes);
    struct Way {
        const char* label;
        std::function<vantrel_status(vantrel_archive**)> open;
    };
    // Short pieces make names and fields straddle reads, which must not shift the offsets.
    fixture::Device positional{bytes};
    positional.piece = 7;
    fixture::Device stream{bytes};
    stream.piece = 3;
    // Kept out here because the lambda opens it, while the archive may read from it until the loop
    // has closed that archive.
    int fd = -1;
    const std::vector<Way> ways = {
        {"memory",
         [&](vantrel_archive** a) { return vantrel_open_memory(bytes.data(), bytes.size(), a); }},
        {"reader in pieces of 7",
         [&](vantrel_archive** a) { return fixture::openDevice(positional, true, a); }},
        {"stream in pieces of 3",
         [&](vantrel_archive** a) { return fixture::openDevice(stream, false, a); }},
        {"descriptor",
         [&](vantrel_archive** a) {
             fd = open(path.c_str(), O_RDONLY);
             lseek(fd, 8, SEEK_SET);
             return vantrel_open_fd(fd, a);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.label);
        vantrel_archive* archive = nullptr;
        ASSERT_EQ(way.open(&archive), VANTREL_OK);
        ASSERT_EQ(vantrel_read_banks(archive), VANTREL_OK);
        // Asks for 5 entries more than there are, so the comparison also shows that the count is
        // held to the table's end.
        const auto all = entriesOf(archive, 0, plan.banks.size() + 5);
        EXPECT_EQ(all, expected);
        // The name's bytes and the id stand there in the file.
        std::vector<vantrel_bank> banks(plan.banks.size());
        vantrel_archive_banks(archive, 0, banks.size(), banks.data());
        // Bound by both sizes, as a failed EXPECT_EQ above does not stop the test and a shorter
        // list must not be read past its end.
        for (std::size_t index = 0; index < all.size() && index < banks.size(); ++index) {
            const auto offset = static_cast<std::size_t>(all[index].offset);
            const auto size = static_cast<std::size_t>(all[index].stored_name_size);
            // name_size is the kept length and may be less than the stored one: for bank 150 this
            // compares 50 bytes of the 70000.
            EXPECT_EQ(bytes.substr(offset, banks[index].name_size), banks[index].name) << index;
            // The stored size, not the kept one, leads to the terminator. For a cut name the kept
            // size would land inside the name.
            EXPECT_EQ(bytes[offset + size], '\0') << index;
            // The id starts 2 bytes past the name, lowest byte first, so this byte is the index
            // modulo 256: 43 for bank 299.
            EXPECT_EQ(static_cast<std::uint8_t>(bytes[offset + size + 2]), index % 256) << index;
        }
        struct Range {
            std::size_t first;
            std::size_t count;
        };
        // Starts and ends around multiples of 64: 63+2 crosses one, 64+1 starts on one, and
        // 127+130 crosses 128, 192 and 256. Bank 151 follows the 70000-byte name, and 299+5 runs
        // past the end.
        for (const Range range : {Range{0, 1}, Range{63, 2}, Range{64, 1}, Range{65, 70},
                                  Range{127, 130}, Range{151, 1}, Range{299, 5}}) {
            const auto some = entriesOf(archive, range.first, range.count);
            // The expected slice is cut at the table's end: 299 + 5 is 304, held to 300, which
            // leaves one entry.
            const auto end = std::min(range.first + range.count, expected.size());
            EXPECT_EQ(some, std::vector<vantrel_bank_entry>(
                                expected.begin() + static_cast<std::ptrdiff_t>(range.first),
                                expected.begin() + static_cast<std::ptrdiff_t>(end)))
                << range.first << "+" << range.count;
        }
        // 300 is the first index past the table.
        EXPECT_TRUE(entriesOf(archive, 300, 1).empty());
        // Here first + count wraps round to 0, so a bounds check by that sum would let the range
        // through.
        EXPECT_TRUE(entriesOf(archive, SIZE_MAX, 1).empty());
        vantrel_close(archive);
    }
    close(fd);
}

// No entries before the table is read, after it failed, or for a null
// archive; a null out copies nothing.
TEST(Entries, NoneWithoutATable) {
    fixture::ArchiveSpec damaged;
    // The count promises three banks where one is stored, so reading the table fails part of the
    // way.
    damaged.count = 3;
    damaged.banks = {{"only", 1, 2, 3, 4, 5}};
    const std::string bytes = fixture::buildArchive(damaged);
    vantrel_archive* archive = nullptr;
    ASSERT_EQ(vantrel_open_memory(bytes.data(), bytes.size(), &archive), VANTREL_OK);
    // The sevens are a marker: the check at the end shows that none of the calls in between wrote
    // to the entry.
    vantrel_bank_entry entry{7, 7};
    EXPECT_EQ(vantrel_archive_bank_entries(archive, 0, 1, &entry), 0U);
    EXPECT_EQ(vantrel_read_banks(archive), VANTREL_ERROR_TABLE_TRUNCATED);
    EXPECT_EQ(vantrel_archive_bank_entries(archive, 0, 1, &entry), 0U);
    EXPECT_EQ(vantrel_archive_bank_entries(archive, 0, 1, nullptr), 0U);
    EXPECT_EQ(vantrel_archive_bank_entries(nullptr, 0, 1, &entry), 0U);
    EXPECT_EQ(entry.offset, 7);
    vantrel_close(archive);
}

// Gives the rows alone, without the header row. The checks are EXPECT because GoogleTest's ASSERT
// returns from the function without a value, which one that returns a string cannot do.
std::string csvOf(const std::string& bytes, const std::string& file, vantrel_name_form form) {
    vantrel_archive* archive = nullptr;
    std::string csv;
    EXPECT_EQ(vantrel_open_memory(bytes.data(), bytes.size(), &archive), VANTREL_OK);
    EXPECT_EQ(vantrel_read_banks(archive), VANTREL_OK);
    EXPECT_EQ(vantrel_write_csv(archive, file.data(), file.size(), form, fixture::appendTo, &csv),
              VANTREL_OK);
    vantrel_close(archive);
    return csv;
}

// How a stored text stands in its field, and the name's hex.
struct FieldCase {
    // The name before it is cut to the 50 bytes a bank keeps.
    std::string stored;
    vantrel_name_form form;
    // The whole field as written, with its enclosing quotes where it has them.
    std::string field;
    // Lower-case hex of the kept bytes, empty where those are valid UTF-8, whatever the form.
    std::string hex;
};

// Repeats a text of several characters, such as the hex pair 79, where std::string's own fill
// constructor takes a single one.
std::string repeated(const std::string& text, std::size_t times) {
    std::string all;
    for (std::size_t time = 0; time < times; ++time) {
        all += text;
    }
    return all;
}

std::vector<FieldCase> fieldCases() {
    constexpr auto kStored = VANTREL_NAMES_STORED;
    constexpr auto kUtf8 = VANTREL_NAMES_SCREEN_UTF8;
    constexpr auto kBytes = VANTREL_NAMES_SCREEN_BYTES;
    // The apostrophe comes first and the quoting after: ="" becomes '="", then its quotes are
    // doubled and the whole is enclosed. The stored text decides on the apostrophe, so a tab gets
    // one even where the screen form shows it as \x09. A cut can break a character: 49 y and a
    // two-byte é keep only the byte c3, which gives U+FFFD and a hex field.
    return {
        {"plain", kStored, "plain", ""},
        {"", kStored, "", ""},
        {"a,b", kStored, "\"a,b\"", ""},
        {R"(say "hi")", kStored, R"("say ""hi""")", ""},
        {R"(")", kStored, R"("""")", ""},
        {"line\r\nbreak", kStored, "\"line\r\nbreak\"", ""},
        {"a'b", kStored, "a'b", ""},
        // What a spreadsheet would run: an apostrophe before it.
        {"=1+2", kStored, "'=1+2", ""},
        {"+x", kStored, "'+x", ""},
        {"-1", kStored, "'-1", ""},
        {"@sum", kStored, "'@sum", ""},
        {"\tx", kStored, "'\tx", ""},
        {"\rx", kStored, "\"'\rx\"", ""},
        {"=a,b", kStored, "\"'=a,b\"", ""},
        {R"(="")", kStored, R"("'=""""")", ""},
        {" =x", kStored, " =x", ""},
        {"x=", kStored, "x=", ""},
        // Not UTF-8: U+FFFD for each byte that starts no character, and the
        // bytes in hex.
        {"caf\xe9", kStored, "caf\xef\xbf\xbd", "636166e9"},
        {"=\xff\xfe", kStored, "'=\xef\xbf\xbd\xef\xbf\xbd", "3dfffe"},
        {"\xed\xa0\x80", kStored, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", "eda080"},
        {"caf\xc3\xa9 \xf0\x9f\x98\x80", kStored, "caf\xc3\xa9 \xf0\x9f\x98\x80", ""},
        // To a file, characters as they are.
        {"esc\x1b[2J", kStored, "esc\x1b[2J", ""},
        {"bell\x07", VANTREL_NAMES_STORED_CRLF, "bell\x07", ""},
        {std::string(70, 'x'), kStored, std::string(50, 'x'), ""},
        {std::string(49, 'y') + "\xc3\xa9", kStored, std::string(49, 'y') + "\xef\xbf\xbd",
         repeated("79", 49) + "c3"},
        // On a screen, the screen form: nothing raw that drives it.
        {"esc\x1b[2J\\", kUtf8, R"(esc\x1b[2J\\)", ""},
        {"line\r\n", kUtf8, "line\\x0d\\x0a", ""},
        {"caf\xc3\xa9", kUtf8, "caf\xc3\xa9", ""},
        {"caf\xc3\xa9", kBytes, "caf\\xc3\\xa9", ""},
        {"caf\xe9", kUtf8, "caf\\xe9", "636166e9"},
        {"x\x80", kBytes, R"(x\x80)", "7880"},
        {"\x80", kUtf8, R"(\x80)", "80"},
        {R"(=a,")", kBytes, R"("'=a,""")", ""},
        {"\tx", kUtf8, "'\\x09x", ""},
    };
}

// Every name as its field and hex, in one archive: each row as RFC 4180
// has it, CR LF after each.
TEST(Csv, NamesStandInTheirFields) {
    for (const auto form : {VANTREL_NAMES_STORED, VANTREL_NAMES_STORED_CRLF,
                            VANTREL_NAMES_SCREEN_UTF8, VANTREL_NAMES_SCREEN_BYTES}) {
        fixture::ArchiveSpec plan;
        std::string expected;
        for (const FieldCase& c : fieldCases()) {
            if (c.form != form) {
                continue;
            }
            // The bank's number within this form's archive, not the case's place in the list,
            // since cases of other forms are skipped.
            const auto index = static_cast<std::int32_t>(plan.banks.size());
            // Negative and extreme values show that numbers are written bare: a name of -1 gets an
            // apostrophe, an entries value of -1 does not.
            plan.banks.push_back({c.stored, index, -index, INT32_MIN, INT32_MAX, 4096});
            expected += "a.big," + std::to_string(index) + "," + c.field + "," + c.hex + "," +
                        std::to_string(index) + "," + std::to_string(-index) +
                        ",-2147483648,2147483647,4096\r\n";
        }
        EXPECT_EQ(csvOf(fixture::buildArchive(plan), "a.big", form), expected) << form;
    }
}

// The file's field follows the same rules as the names', and starts every
// row; the header row is written alone, once.
TEST(Csv, TheFileStartsEveryRow) {
    fixture::ArchiveSpec plan;
    plan.banks = {{"one", 1, 2, 3, 4, 5}, {"two", 6, 7, 8, 9, 10}};
    const std::string bytes = fixture::buildArchive(plan);
    struct FileCase {
        std::string file;
        vantrel_name_form form;
        std::string field;
    };
    // The file has no hex column, so a byte that is not UTF-8 shows as U+FFFD alone. Its name is
    // not cut at 50 bytes either, as the long one shows. A line feed needs quotes when raw, but
    // none once the screen form has escaped it.
    for (const FileCase& c : std::vector<FileCase>{
             {"a.big", VANTREL_NAMES_STORED, "a.big"},
             {"", VANTREL_NAMES_STORED, ""},
             {"=x,y.big", VANTREL_NAMES_STORED, "\"'=x,y.big\""},
             {"dir/b\xff.big", VANTREL_NAMES_STORED, "dir/b\xef\xbf\xbd.big"},
             {"new\nline.big", VANTREL_NAMES_STORED, "\"new\nline.big\""},
             {"new\nline.big", VANTREL_NAMES_SCREEN_UTF8, "new\\x0aline.big"},
             {std::string(100000, 'f'), VANTREL_NAMES_STORED, std::string(100000, 'f')},
         }) {
        // The two commas after each name enclose the empty name_hex.
        EXPECT_EQ(csvOf(bytes, c.file, c.form),
                  c.field + ",0,one,,1,2,3,4,5\r\n" + c.field + ",1,two,,6,7,8,9,10\r\n")
            << c.file.substr(0, 20);
    }
    std::string header;
    EXPECT_EQ(vantrel_write_csv_header(fixture::appendTo, &header), VANTREL_OK);
    EXPECT_EQ(header, "file,bank,name,name_hex,id,entries,index_offset,index_size,block_size\r\n");
    // An archive without banks gives no text at all, not even a header row.
    EXPECT_EQ(
        csvOf(fixture::buildArchive(fixture::ArchiveSpec{}), "empty.big", VANTREL_NAMES_STORED),
        "");
}

// Counts its calls in the int that user points to, and refuses each one: any value but 0 is a
// failure.
int failingWrite(void* user, const char* /*data*/, std::size_t /*size*/) {
    ++*static_cast<int*>(user);
    return 1;
}

// Rows only for a table that was read whole; a failed write stops them.
TEST(Csv, RowsOnlyForATableReadWhole) {
    fixture::ArchiveSpec damaged;
    damaged.count = 3;
    damaged.banks = {{"only", 1, 2, 3, 4, 5}};
    const std::string bad = fixture::buildArchive(damaged);
    fixture::ArchiveSpec many;
    // At 57 bytes or more a row, the table makes over 280,000 bytes of CSV, so a writer that went
    // on after a failure would have plenty left to send.
    for (int index = 0; index < 5000; ++index) {
        many.banks.push_back({std::string(40, 'n'), index, 0, 0, 0, 0});
    }
    const std::string good = fixture::buildArchive(many);

    vantrel_archive* archive = nullptr;
    std::string csv;
    ASSERT_EQ(vantrel_open_memory(bad.data(), bad.size(), &archive), VANTREL_OK);
    EXPECT_EQ(vantrel_write_csv(archive, "f", 1, VANTREL_NAMES_STORED, fixture::appendTo, &csv),
              VANTREL_ERROR_ARGUMENT);
    EXPECT_EQ(vantrel_read_banks(archive), VANTREL_ERROR_TABLE_TRUNCATED);
    // A failed table is refused like an unread one; the JSON writer gives an error object in that
    // case.
    EXPECT_EQ(vantrel_write_csv(archive, "f", 1, VANTREL_NAMES_STORED, fixture::appendTo, &csv),
              VANTREL_ERROR_ARGUMENT);
    vantrel_close(archive);
    EXPECT_EQ(csv, "");

    ASSERT_EQ(vantrel_open_memory(good.data(), good.size(), &archive), VANTREL_OK);
    ASSERT_EQ(vantrel_read_banks(archive), VANTREL_OK);
    EXPECT_EQ(vantrel_write_csv(nullptr, "f", 1, VANTREL_NAMES_STORED, fixture::appendTo, &csv),
              VANTREL_ERROR_ARGUMENT);
    EXPECT_EQ(vantrel_write_csv(archive, nullptr, 1, VANTREL_NAMES_STORED, fixture::appendTo, &csv),
              VANTREL_ERROR_ARGUMENT);
    EXPECT_EQ(vantrel_write_csv(archive, "f", 1, VANTREL_NAMES_STORED, nullptr, &csv),
              VANTREL_ERROR_ARGUMENT);
    EXPECT_EQ(vantrel_write_csv_header(nullptr, &csv), VANTREL_ERROR_ARGUMENT);
    EXPECT_EQ(csv, "");
    // A null file is taken when its size is 0, and stands as an empty first field.
    EXPECT_EQ(vantrel_write_csv(archive, nullptr, 0, VANTREL_NAMES_STORED, fixture::appendTo, &csv),
              VANTREL_OK);
    EXPECT_EQ(csv.substr(0, 3), ",0,");
    int writes = 0;
    EXPECT_EQ(vantrel_write_csv(archive, "f", 1, VANTREL_NAMES_STORED, failingWrite, &writes),
              VANTREL_ERROR_IO);
    // One call shows that nothing more was sent after the refusal.
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(vantrel_write_csv_header(failingWrite, &writes), VANTREL_ERROR_IO);
    vantrel_close(archive);
}

// The C++ header's CSV is what vantrel-list --csv prints for one FILE.
TEST(Csv, FromCpp) {
    const auto plan = placesPlan();
    const std::string bytes = fixture::buildArchive(plan);
    const auto archive = vantrel::Archive::open(bytes.data(), bytes.size());
    // The C++ call puts the header row before the rows, which the C API writes by separate calls.
    EXPECT_EQ(archive.csv("x.big"),
              "file,bank,name,name_hex,id,entries,index_offset,index_size,block_size\r\n" +
                  csvOf(bytes, "x.big", VANTREL_NAMES_STORED));
    const auto entries = archive.entries();
    ASSERT_EQ(entries.size(), plan.banks.size());
    EXPECT_EQ(entries.back().stored_name_size,
              static_cast<std::int64_t>(plan.banks.back().name.size()));
}

}  // namespace
