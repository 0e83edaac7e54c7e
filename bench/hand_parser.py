"""The peer of the benchmark's Python figures: the parser that a Python user
writes by hand for these archives, written plainly. It reads the whole file,
walks the bank table and keeps each bank as a dataclass, then prints the sum
of the banks' entries, as the binding's run beside it does:

    python3 hand_parser.py ARCHIVE
"""

import struct
import sys
from dataclasses import dataclass


@dataclass
class Bank:
    name: str
    id: int
    entries: int
    index_offset: int
    index_size: int
    block_size: int


def read_banks(path):
    with open(path, "rb") as file:
        data = file.read()
    if len(data) < 16 or data[:4] != b"BIGB":
        raise ValueError("not a BIGB archive")
    version, bank_address, unknown = struct.unpack_from("<3i", data, 4)
    (count,) = struct.unpack_from("<i", data, bank_address)
    banks = []
    position = bank_address + 4
    for _ in range(count):
        end = data.index(b"\0", position)
        name = data[position:end][:50].decode("utf-8", "replace")
        fields = struct.unpack_from("<5i", data, end + 2)
        banks.append(Bank(name, *fields))
        position = end + 22
    return banks


if __name__ == "__main__":
    print(sum(bank.entries for bank in read_banks(sys.argv[1])))
