#!/usr/bin/env python3
"""library_docs.py HEADER DOC: checks that DOC quotes the C API's declarations
word for word as HEADER has them.

A declaration is a statement that begins with VANTREL_API (a function) or
typedef (a callback, an enum, a struct), from that word to its semicolon,
comments dropped and runs of white space read as one space. Every one that a
```c block of DOC holds must be the header's, and every function and callback
of the header must stand in DOC. Prints each difference; exits 1 if any.
"""
import re
import sys


def declarations(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    found = []
    for match in re.finditer(r"\b(?:VANTREL_API|typedef)\b(?:[^;{]*\{[^}]*\})?[^;]*;", text):
        found.append(" ".join(match.group(0).split()))
    return found


def name_of(declaration):
    """The name a declaration declares: the function's, the callback's, or
    the type's."""
    pointer = re.search(r"\(\s*\*\s*(\w+)\s*\)", declaration)
    if pointer:
        return pointer.group(1)
    call = re.search(r"(\w+)\s*\(", declaration)
    if call and declaration.startswith("VANTREL_API"):
        return call.group(1)
    return re.findall(r"(\w+)\s*;$", declaration)[0]


def main():
    header_path, doc_path = sys.argv[1], sys.argv[2]
    with open(header_path, encoding="utf-8") as header_file:
        header_text = header_file.read()
    # The header's own declarations, past the macro that defines VANTREL_API.
    header = declarations(header_text[header_text.index('extern "C"'):])
    with open(doc_path, encoding="utf-8") as doc_file:
        blocks = re.findall(r"^```c\n(.*?)^```", doc_file.read(), flags=re.S | re.M)
    quoted = [d for block in blocks for d in declarations(block)]
    wrong = False
    by_name = {name_of(d): d for d in header}
    for declaration in quoted:
        if declaration not in header:
            wrong = True
            expected = by_name.get(name_of(declaration), "nothing of that name")
            print(f"{doc_path} quotes\n  {declaration}\nwhere {header_path} has\n  {expected}")
    for declaration in header:
        if not declaration.startswith("typedef enum") and \
                not declaration.startswith("typedef struct") and declaration not in quoted:
            wrong = True
            print(f"{doc_path} does not quote\n  {declaration}")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
