#!/usr/bin/env python3
"""Writes src/HiddenCharacters.inc: the ranges of code points that the screen
rule shows as escapes, from the Unicode Character Database of one version.

The set is every character of general category Cc (controls), Cf (format
characters), Zl and Zp (the line and paragraph separators, U+2028 and
U+2029), and every code point with the property Default_Ignorable_Code_Point,
merged into sorted, disjoint ranges.

    tools/hidden_characters.py [UCD-DIR] > src/HiddenCharacters.inc

UCD-DIR holds UnicodeData.txt and DerivedCoreProperties.txt of Unicode
15.0.0 (Debian's unicode-data package puts them in /usr/share/unicode, the
default). Any other version is refused, so that the table says which one it
follows.
"""
import sys

VERSION = "15.0.0"
CATEGORIES = {"Cc", "Cf", "Zl", "Zp"}


def code_points(field):
    """The range a data file's first field names: "0600..0605" or "00AD"."""
    first, _, last = field.strip().partition("..")
    return int(first, 16), int(last or first, 16)


def from_unicode_data(path):
    """Ranges of the wanted categories. A range of the file (First>, Last>)
    stands on two lines; none of the wanted categories has one, but they are
    read as ranges all the same."""
    ranges = []
    start = None
    with open(path, encoding="utf-8") as data:
        for line in data:
            fields = line.split(";")
            code = int(fields[0], 16)
            name, category = fields[1], fields[2]
            if name.endswith(", First>"):
                start = code
                continue
            first = start if name.endswith(", Last>") else code
            start = None
            if category in CATEGORIES:
                ranges.append((first, code))
    return ranges


def from_derived_properties(path):
    ranges = []
    with open(path, encoding="utf-8") as data:
        heading = data.readline()
        if heading.strip() != "# DerivedCoreProperties-%s.txt" % VERSION:
            sys.exit("hidden_characters: %s is not of Unicode %s: %s" % (path, VERSION, heading))
        for line in data:
            line = line.split("#", 1)[0]
            if not line.strip():
                continue
            field, prop = line.split(";")
            if prop.strip() == "Default_Ignorable_Code_Point":
                ranges.append(code_points(field))
    return ranges


def merged(ranges):
    out = []
    for first, last in sorted(ranges):
        if out and first <= out[-1][1] + 1:
            out[-1] = (out[-1][0], max(out[-1][1], last))
        else:
            out.append((first, last))
    return out


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"
    ranges = merged(from_unicode_data(folder + "/UnicodeData.txt") +
                    from_derived_properties(folder + "/DerivedCoreProperties.txt"))
    print("// Written by tools/hidden_characters.py from the Unicode Character Database")
    print("// %s: general categories Cc, Cf, Zl and Zp, and Default_Ignorable_Code_Point," % VERSION)
    print("// merged into sorted, disjoint ranges. Do not edit; run the script again.")
    for first, last in ranges:
        print("{0x%04X, 0x%04X}," % (first, last))


main()
