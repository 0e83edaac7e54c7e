"""Reads vantrel-list --json output on standard input and prints what a
script gets from it, one line per value, so that a test can compare it with
the archive's plan: each string as the hex of its exact bytes (from its _hex
member when present, else from the string as UTF-8). Fails when the output
is not JSON Lines, a member is missing or out of order, or any control or
format character that reorders or hides text stands raw in it."""
import json
import sys

HIDDEN = [(0x00, 0x1F), (0x7F, 0x9F), (0x200B, 0x200F), (0x202A, 0x202E),
          (0x2060, 0x2064), (0x2066, 0x2069), (0xFEFF, 0xFEFF)]
LISTED = ["file", "signature", "version", "bank_address", "unknown", "banks"]
BANK = ["name", "id", "entries", "index_offset", "index_size", "block_size"]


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


def main():
    raw = sys.stdin.buffer.read()
    text = raw.decode("utf-8")  # the output itself is always UTF-8
    for char in text:
        if char != "\n" and any(low <= ord(char) <= high for low, high in HIDDEN):
            fail("raw U+%04X in the output" % ord(char))
    if not text.endswith("\n"):
        fail("the last line does not end")
    for line in text[:-1].split("\n"):
        obj = json.loads(line)
        print("file " + exact(obj, "file").hex())
        if "error" in obj:
            if without_hex(obj.keys()) != ["file", "error"]:
                fail("members of a failure: %s" % list(obj.keys()))
            print("error " + obj["error"])
            continue
        if without_hex(obj.keys()) != LISTED:
            fail("members of an archive: %s" % list(obj.keys()))
        print("header %s %d %d %d" % (obj["signature"], obj["version"], obj["bank_address"],
                                      obj["unknown"]))
        for bank in obj["banks"]:
            if without_hex(bank.keys()) != BANK:
                fail("members of a bank: %s" % list(bank.keys()))
            print("bank %s %d %d %d %d %d" % (exact(bank, "name").hex(), bank["id"],
                                              bank["entries"], bank["index_offset"],
                                              bank["index_size"], bank["block_size"]))


main()
