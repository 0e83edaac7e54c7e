#include "ScreenNames.h"

#include <array>
#include <cstdio>

namespace fixture {

std::string shownWithoutUtf8(const std::string& stored) {
    std::string shown;
    for (const char c : stored) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            shown += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7f) {
            shown += c;
        } else {
            std::array<char, 5> escape{};
            std::snprintf(escape.data(), escape.size(), "\\x%02x", byte);
            shown += escape.data();
        }
    }
    return shown;
}

const std::vector<ScreenName>& screenNames() {
    static const std::vector<ScreenName> names = {
        {"\x1b[31mRED\x07\rOVER", R"(\x1b[31mRED\x07\x0dOVER)", R"(\x1b[31mRED\x07\x0dOVER)"},
        {"tab\there\nline\x01\x1f\x7f end", R"(tab\x09here\x0aline\x01\x1f\x7f end)",
         R"(tab\x09here\x0aline\x01\x1f\x7f end)"},
        {"csi\xc2\x9b"
         "31m",
         R"(csi\xc2\x9b31m)", R"(csi\xc2\x9b31m)"},
        {"raw\x9b"
         "2J",
         R"(raw\x9b2J)", R"(raw\x9b2J)"},
        {"up\xc2\x8d", R"(up\xc2\x8d)", R"(up\xc2\x8d)"},
        {"abc\xe2\x80\xae"
         "gib.exe",
         R"(abc\xe2\x80\xaegib.exe)", R"(abc\xe2\x80\xaegib.exe)"},
        {"zero\xe2\x80\x8bwidth", R"(zero\xe2\x80\x8bwidth)", R"(zero\xe2\x80\x8bwidth)"},
        {"\xef\xbb\xbf"
         "bom",
         R"(\xef\xbb\xbfbom)", R"(\xef\xbb\xbfbom)"},
        {"bad\xff\xfe", R"(bad\xff\xfe)", R"(bad\xff\xfe)"},
        // U+FFFD itself, stored, beside a byte that is not UTF-8.
        {"repl\xef\xbf\xbd\xff", "repl\xef\xbf\xbd\\xff", R"(repl\xef\xbf\xbd\xff)"},
        {"caf\xc3\xa9", "caf\xc3\xa9", R"(caf\xc3\xa9)"},
        {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
         R"(\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e)"},
        {"smile\xf0\x9f\x98\x80", "smile\xf0\x9f\x98\x80", R"(smile\xf0\x9f\x98\x80)"},
        {R"(dir\x41\name)", R"(dir\\x41\\name)", R"(dir\\x41\\name)"},
        // The edges of each hidden range, and the characters just outside.
        {"\xc2\x9f\xc2\xa0|\xe2\x80\x8a\xe2\x80\x8f\xe2\x80\x90|\xe2\x80\xa9\xe2\x80\xaa"
         "\xe2\x80\xaf|\xe2\x81\x9f\xe2\x81\xa4\xe2\x81\xa5\xe2\x81\xa6\xe2\x81\xa9\xe2\x81\xaa",
         "\\xc2\\x9f\xc2\xa0|\xe2\x80\x8a\\xe2\\x80\\x8f\xe2\x80\x90|\xe2\x80\xa9\\xe2\\x80\\xaa"
         "\xe2\x80\xaf|"
         "\xe2\x81\x9f\\xe2\\x81\\xa4\xe2\x81\xa5\\xe2\\x81\\xa6\\xe2\\x81\\xa9\xe2\x81\xaa",
         ""},
        // The last character there is, and the first bytes past it.
        {"\xf4\x8f\xbf\xbf|\xf4\x90\x80\x80", "\xf4\x8f\xbf\xbf|\\xf4\\x90\\x80\\x80", ""},
        // Cut at byte 50 inside a two-byte character: its first byte is left.
        {std::string(49, 'a') + "\xc3\xa9", std::string(49, 'a') + R"(\xc3)",
         std::string(49, 'a') + R"(\xc3)"},
        {std::string(50, '\x1b'),
         [] {
             std::string all;
             for (int i = 0; i < 50; ++i) {
                 all += "\\x1b";
             }
             return all;
         }(),
         ""},
    };
    return names;
}

}  // namespace fixture
