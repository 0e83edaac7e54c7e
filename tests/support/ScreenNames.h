// The screen rule's table of names: what a stored name shows as at a
// terminal that takes UTF-8, and at one that does not.
#pragma once

#include <string>
#include <vector>

namespace fixture {

// A name on a screen: every character it holds, and every byte that could
// drive or deceive the terminal (controls, C1 controls, bidi and zero-width
// characters, bytes that are not UTF-8) as an inert \xhh, a backslash
// doubled. Where the locale is not UTF-8, every byte from 0x80 up is escaped
// too, since such a terminal takes 0x80 to 0x9F as controls even inside a
// UTF-8 character. Through a pipe every name stays exactly as stored.
struct ScreenName {
    std::string stored;
    std::string utf8;   // at a UTF-8 terminal
    std::string bytes;  // at a terminal whose locale is not UTF-8; empty: see below
};

// Where the locale is not UTF-8, only printable ASCII shows as itself.
std::string shownWithoutUtf8(const std::string& stored);

const std::vector<ScreenName>& screenNames();

}  // namespace fixture
