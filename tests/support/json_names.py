"""Reads vantrel-list --json output on standard input and prints what a
script gets from it, one line per value, so that a test can compare it with
the archive's plan: each string as the hex of its exact bytes (from its _hex
member when present, else from the string as UTF-8).

    json_names.py HIDDEN [--ascii]

HIDDEN lists the characters that must never stand raw, as ranges of hex
code points: "0-1f,7f-9f,...". With --ascii, no byte above 0x7F may stand
in the output either. Fails when the output is not JSON Lines, a member is
missing or out of order, or a hidden character stands raw in it."""
import json
import re
import sys

HEADER = ["file", "signature", "version", "bank_address", "unknown"]
LISTED = HEADER + ["bank_count", "banks"]
COUNTED = HEADER + ["bank_count"]
BANK = ["name", "id", "entries", "index_offset", "index_size", "block_size"]
BANK_LINE = ["file", "bank"] + BANK


def fail(why):
    sys.exit("json_names: " + why)


def exact(obj, key):
    """The exact bytes of obj[key], and whether obj says they are not UTF-8."""
    hex_key = key + "_hex"
    if hex_key in obj:
        stored = bytes.fromhex(obj[hex_key])
        try:
            stored.decode("utf-8")
            fail(key + "_hex given for valid UTF-8")
        except UnicodeDecodeError:
            pass
        return stored
    return obj[key].encode("utf-8")


def without_hex(keys):
    return [key for key in keys if not key.endswith("_hex")]


def print_header(obj):
    print("header %s %d %d %d" % (obj["signature"], obj["version"], obj["bank_address"],
                                  obj["unknown"]))


def print_bank(bank):
    print("bank %s %d %d %d %d %d" % (exact(bank, "name").hex(), bank["id"], bank["entries"],
                                      bank["index_offset"], bank["index_size"],
                                      bank["block_size"]))


def main():
    hidden = [tuple(int(end, 16) for end in part.split("-")) for part in sys.argv[1].split(",")]
    ascii_only = "--ascii" in sys.argv[2:]
    raw = sys.stdin.buffer.read()
    if ascii_only and any(byte > 0x7F for byte in raw):
        fail("a byte above 0x7F in the output")
    text = raw.decode("utf-8")  # the output itself is always UTF-8
    pattern = re.compile("[%s]" % "".join("\\U%08x-\\U%08x" % pair for pair in hidden))
    for found in pattern.finditer(text.replace("\n", "")):
        fail("raw U+%04X in the output" % ord(found.group()))
    if not text.endswith("\n"):
        fail("the last line does not end")
    for line in text[:-1].split("\n"):
        obj = json.loads(line)
        keys = without_hex(obj.keys())
        print("file " + exact(obj, "file").hex())
        if "error" in obj:
            header = keys[1:5] == HEADER[1:]
            wanted = ["file"] + (HEADER[1:] if header else []) + ["error", "code"]
            if keys not in (wanted, wanted + ["reason"]):
                fail("members of a failure: %s" % list(obj.keys()))
            if header:
                print_header(obj)
            print("error " + obj["error"])
            print("code " + obj["code"])
            if "reason" in obj:
                print("reason " + obj["reason"])
        elif "bank" in obj:
            if keys != BANK_LINE:
                fail("members of a bank's line: %s" % list(obj.keys()))
            print("line %d" % obj["bank"])
            print_bank(obj)
        elif keys == COUNTED:
            print_header(obj)
            print("count %d" % obj["bank_count"])
        else:
            if keys != LISTED:
                fail("members of an archive: %s" % list(obj.keys()))
            print_header(obj)
            print("count %d" % obj["bank_count"])
            if obj["bank_count"] != len(obj["banks"]):
                fail("bank_count is not the number of banks")
            for bank in obj["banks"]:
                if without_hex(bank.keys()) != BANK:
                    fail("members of a bank: %s" % list(bank.keys()))
                print_bank(bank)


main()
