"""Builds archives byte by byte for the Python tests, the mutant trials and
the autopkgtest, in the words of the C++ builder (ArchiveBuilder.h): an
ArchiveSpec of BankSpecs, built by build_archive.

A bank may be given as a BankSpec or as a plain tuple of its fields in the
same order: (name, id, num_entries, index_start, index_size, block_size)."""

import struct
from dataclasses import dataclass, field
from typing import NamedTuple, Optional, Sequence, Tuple, Union


class BankSpec(NamedTuple):
    name: bytes
    id: int = 0
    num_entries: int = 0
    index_start: int = 0
    index_size: int = 0
    block_size: int = 0
    skipped: bytes = b"\0"  # the byte stored after the name's terminator


BankLike = Union[BankSpec, Tuple]


@dataclass
class ArchiveSpec:
    banks: Sequence[BankLike] = ()
    signature: bytes = b"BIGB"
    version: int = 1
    unknown: int = 0
    gap: int = 0  # bytes between the header and the bank table
    bnk_addr: Optional[int] = None  # default: right after the gap
    count: Optional[int] = None  # default: the number of banks
    gap_byte: bytes = field(default=b"\0")  # what the gap is filled with


def table_offset(plan: ArchiveSpec) -> int:
    """Where the bank table starts when bnk_addr is not overridden."""
    return 16 + plan.gap


def bank_bytes(bank: BankLike) -> bytes:
    """One stored bank: the name, its terminator, the skipped byte and five
    32-bit fields."""
    bank = BankSpec(*bank)
    return (
        bank.name
        + b"\0"
        + bank.skipped
        + struct.pack(
            "<5i", bank.id, bank.num_entries, bank.index_start, bank.index_size, bank.block_size
        )
    )


def build_archive(plan: ArchiveSpec) -> bytes:
    """The whole archive: header, gap, bank table."""
    address = table_offset(plan) if plan.bnk_addr is None else plan.bnk_addr
    count = len(plan.banks) if plan.count is None else plan.count
    return b"".join(
        [
            plan.signature,
            struct.pack("<3i", plan.version, address, plan.unknown),
            plan.gap_byte * plan.gap,
            struct.pack("<i", count),
        ]
        + [bank_bytes(bank) for bank in plan.banks]
    )


def archive(banks: Sequence[BankLike] = (), **fields) -> bytes:
    """build_archive(ArchiveSpec(banks, **fields))."""
    return build_archive(ArchiveSpec(banks, **fields))


def sample_spec() -> ArchiveSpec:
    """The small archive shipped under examples/."""
    return ArchiveSpec(
        [
            BankSpec(b"music", 1, 12, 128, 96, 2048),
            BankSpec(b"sound_effects", 2, 240, 224, 1920, 4096),
            BankSpec(b"voices", 3, 38, 2144, 304, 1024),
        ],
        version=2,
        unknown=7,
    )
