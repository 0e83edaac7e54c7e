#include "CsvReport.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "ScreenText.h"

namespace vantrel::core {

namespace {

constexpr std::string_view kHeaderRow =
    "file,bank,name,name_hex,id,entries,index_offset,index_size,block_size\r\n";

// The most a byte of a text takes in a field: four in its screen form
// (\xhh), three as U+FFFD, two as a doubled quote; and around it the
// apostrophe, the two quotes and the comma after it.
constexpr std::size_t kCsvPerByte = kScreenBytesPerByte;
constexpr std::size_t kFieldExtra = 4;

constexpr std::size_t fieldRoom(std::size_t size) {
    return kCsvPerByte * size + kFieldExtra;
}

// One row beside its start: the name's field, its hex, and the bank's number
// and five others of at most 11 characters, with their commas and the CR LF.
constexpr std::size_t kRowCapacity =
    fieldRoom(kMaxNameChars) + 2 * kMaxNameChars + std::size_t{6} * 12 + 2;

constexpr std::string_view kHex = "0123456789abcdef";

bool isScreenForm(vantrel_name_form form) {
    return form == VANTREL_NAMES_SCREEN_UTF8 || form == VANTREL_NAMES_SCREEN_BYTES;
}

// text as UTF-8, each byte that starts no valid sequence as U+FFFD, written
// to out (room for 3 bytes a byte). Returns the end; sets valid to whether
// text was valid UTF-8 throughout.
char* putUtf8(std::string_view text, char* out, bool& valid) {
    valid = true;
    for (std::size_t next = 0; next < text.size();) {
        if (static_cast<std::uint8_t>(text[next]) < 0x80U) {
            *out++ = text[next++];
            continue;
        }
        const Utf8Char decoded = decodeUtf8(text.substr(next));
        if (decoded.length == 0) {
            valid = false;
            constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
            out = std::copy(kReplacement.begin(), kReplacement.end(), out);
            ++next;
        } else {
            out =
                std::copy_n(text.begin() + static_cast<std::ptrdiff_t>(next), decoded.length, out);
            next += decoded.length;
        }
    }
    return out;
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t next = 0; next < text.size();) {
        const std::size_t length = static_cast<std::uint8_t>(text[next]) < 0x80U
                                       ? 1
                                       : decodeUtf8(text.substr(next)).length;
        if (length == 0) {
            return false;
        }
        next += length;
    }
    return true;
}

// What a spreadsheet would take for the start of a formula.
bool startsLikeAFormula(std::string_view stored) {
    return !stored.empty() &&
           std::string_view("=+-@\t\r").find(stored.front()) != std::string_view::npos;
}

// The field of a text whose stored bytes are stored, its characters
// already in shown (as form writes them), written to out (fieldRoom of the
// stored size, the comma excepted).
char* putField(std::string_view stored, std::string_view shown, char* out) {
    const bool quoted = shown.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quoted) {
        *out++ = '"';
    }
    if (startsLikeAFormula(stored)) {
        *out++ = '\'';
    }
    for (const char c : shown) {
        if (c == '"') {
            *out++ = '"';
        }
        *out++ = c;
    }
    if (quoted) {
        *out++ = '"';
    }
    return out;
}

// text's characters as form writes them into shown (room for kCsvPerByte a
// byte); returns their end, and sets valid as putUtf8 does.
char* putShown(std::string_view text, vantrel_name_form form, char* shown, bool& valid) {
    if (isScreenForm(form)) {
        valid = isValidUtf8(text);
        return putScreenName(text, form == VANTREL_NAMES_SCREEN_UTF8, shown);
    }
    return putUtf8(text, shown, valid);
}

void putBankRow(TextBlock& csv, std::string_view rowStart, std::int32_t index, const BNKHEAD& bank,
                vantrel_name_form form) {
    putText(csv, rowStart);
    putNumber(csv, index);
    putText(csv, ",");
    const std::string_view name = bank.bnkName;
    std::array<char, kCsvPerByte * kMaxNameChars> shown{};
    bool valid = true;
    const char* const shownEnd = putShown(name, form, shown.data(), valid);
    char* out = csv.text.get() + csv.size;
    out = putField(
        name, std::string_view(shown.data(), static_cast<std::size_t>(shownEnd - shown.data())),
        out);
    *out++ = ',';
    if (!valid) {
        for (const char c : name) {
            const auto byte = static_cast<std::uint8_t>(c);
            *out++ = kHex[byte >> 4U];
            *out++ = kHex[byte & 0xFU];
        }
    }
    csv.size = static_cast<std::size_t>(out - csv.text.get());
    for (const std::int32_t field :
         {bank.id, bank.numEntries, bank.indexStart, bank.indexSize, bank.blockSize}) {
        putText(csv, ",");
        putNumber(csv, field);
    }
    putText(csv, "\r\n");
}

}  // namespace

bool printCsvHeader(const Sink& out) {
    return out.write(out.user, kHeaderRow.data(), kHeaderRow.size()) == 0;
}

bool printCsv(std::string_view file, const ARCHIVE& archive, vantrel_name_form form,
              const Sink& out) {
    // Every row starts with the file's field and its comma, made once.
    const Block<char> shown = newBlock<char>(kCsvPerByte * file.size());
    TextBlock rowStart = openTextBlock(Sink{}, fieldRoom(file.size()));
    bool valid = true;
    const char* const shownEnd = putShown(file, form, shown.get(), valid);
    char* const startEnd = putField(
        file, std::string_view(shown.get(), static_cast<std::size_t>(shownEnd - shown.get())),
        rowStart.text.get());
    rowStart.size = static_cast<std::size_t>(startEnd - rowStart.text.get());
    putText(rowStart, ",");
    const std::string_view start(rowStart.text.get(), rowStart.size);

    const std::size_t rowRoom = start.size() + kRowCapacity;
    TextBlock csv = openTextBlock(out, std::max(kTextBlockSize, rowRoom));
    std::int32_t index = 0;
    for (const BNKHEAD& bank : archive.table) {
        makeRoom(csv, rowRoom);
        putBankRow(csv, start, index++, bank, form);
        if (csv.failed) {
            break;
        }
    }
    flushText(csv);
    return !csv.failed;
}

}  // namespace vantrel::core
