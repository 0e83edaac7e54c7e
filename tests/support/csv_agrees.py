"""Reads what vantrel-list --csv and vantrel-list --banks wrote for the same
FILEs and fails unless they agree on every field of every bank.

    csv_agrees.py CSV_FILE JSON_FILE

The CSV is read as RFC 4180 has it (Python's csv module, every record ending
in CR LF); a text that starts with =, +, -, @, a tab or a carriage return
stands behind an apostrophe. Prints "agree N" for N banks."""
import csv
import io
import json
import sys

HEADER = ["file", "bank", "name", "name_hex", "id", "entries", "index_offset",
          "index_size", "block_size"]
FORMULA = ("=", "+", "-", "@", "\t", "\r")


def fail(why):
    sys.exit("csv_agrees: " + why)


def guarded(text):
    return "'" + text if text.startswith(FORMULA) else text


def main():
    with open(sys.argv[1], "rb") as f:
        raw = f.read()
    with open(sys.argv[2], "rb") as f:
        lines = f.read().decode("utf-8").splitlines()
    if not raw.endswith(b"\r\n"):
        fail("the CSV does not end in CR LF")
    rows = list(csv.reader(io.StringIO(raw.decode("utf-8"), newline=""), strict=True))
    if rows[0] != HEADER:
        fail("header row %r" % rows[0])
    expected = []
    for line in lines:
        obj = json.loads(line)
        if "bank" not in obj:
            continue
        expected.append([guarded(obj["file"]), str(obj["bank"]), guarded(obj["name"]),
                         obj.get("name_hex", "")] +
                        [str(obj[key]) for key in HEADER[4:]])
    if rows[1:] != expected:
        for got, want in zip(rows[1:], expected):
            if got != want:
                fail("row %r, JSON %r" % (got, want))
        fail("%d rows for %d banks" % (len(rows) - 1, len(expected)))
    print("agree %d" % len(expected))


main()
