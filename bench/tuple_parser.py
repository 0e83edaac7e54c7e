"""The benchmark's other peer for the Python figures: the plain pure-Python
parse that keeps each bank as a tuple (name, id, entries, index_offset,
index_size, block_size), the cheapest record Python has. It reads the whole
file, walks the bank table and prints the sum of the banks' entries, as the
binding's run beside it does:

    python3 tuple_parser.py ARCHIVE
"""

import struct
import sys


def read_banks(path):
    with open(path, "rb") as file:
        data = file.read()
    if len(data) < 16 or data[:4] != b"BIGB":
        raise ValueError("not a BIGB archive")
    (bank_address,) = struct.unpack_from("<i", data, 8)
    (count,) = struct.unpack_from("<i", data, bank_address)
    fields = struct.Struct("<5i").unpack_from
    banks = []
    position = bank_address + 4
    for _ in range(count):
        end = data.index(b"\0", position)
        name = data[position:end][:50].decode("utf-8", "replace")
        banks.append((name, *fields(data, end + 2)))
        position = end + 22
    return banks


if __name__ == "__main__":
    print(sum(bank[2] for bank in read_banks(sys.argv[1])))
