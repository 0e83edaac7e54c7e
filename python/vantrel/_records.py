"""The records an archive is read into, and the one error every failure
raises: the C API's records, codes and messages, as Python values."""

from __future__ import annotations

import enum
from dataclasses import dataclass

TYPE_CHECKING = False  # true for type checkers only: typing is not imported at run time

from . import _library

if TYPE_CHECKING:
    from typing import Optional, Tuple


@dataclass(frozen=True)
class Header:
    """The archive's 16-byte header, every integer as stored (32-bit
    signed)."""

    signature: bytes
    version: int
    bank_address: int
    unknown: int


# The fields of a Bank, in order: a bank is made from these by the table
# reader without calling __init__ (see _table.py), so they stand in slots.
BANK_FIELDS = (
    "name",
    "name_bytes",
    "id",
    "entries",
    "index_offset",
    "index_size",
    "block_size",
    "offset",
    "stored_name_size",
)


@dataclass(frozen=True)
class Bank:
    """One bank of the table, in table order.

    name_bytes is the kept name (at most 50 bytes) exactly as stored; name is
    those bytes as UTF-8, each byte that is not part of a valid UTF-8
    sequence as U+FFFD, as vantrel-list --json writes it. offset is where
    the bank's entry starts in the archive, and stored_name_size the length
    of its name as stored, before the cut to 50 bytes.
    """

    __slots__ = BANK_FIELDS

    name: str
    name_bytes: bytes
    id: int
    entries: int
    index_offset: int
    index_size: int
    block_size: int
    offset: int
    stored_name_size: int

    # Frozen dataclasses with slots pickle through their fields.
    def __getstate__(self) -> Tuple[object, ...]:
        return tuple(getattr(self, field) for field in BANK_FIELDS)

    def __setstate__(self, state: Tuple[object, ...]) -> None:
        for field, value in zip(BANK_FIELDS, state):
            object.__setattr__(self, field, value)


class Status(str, enum.Enum):
    """Why a call failed: the C API's stable code names."""

    OPEN = "open"
    IO = "io"
    NOT_BIGB = "not_bigb"
    BAD_TABLE_ADDRESS = "bad_table_address"
    TABLE_TRUNCATED = "table_truncated"
    OUT_OF_MEMORY = "out_of_memory"
    ARGUMENT = "argument"

    def __str__(self) -> str:
        return self.value


class VantrelError(Exception):
    """A failure of the reader: its code, the console's message (which is
    also str(error)) and, when the bank table failed after the header was
    read, the header."""

    code: Status
    message: str
    header: Optional[Header]

    def __init__(self, code: Status, message: str, header: Optional[Header] = None) -> None:
        super().__init__(message)
        self.code = Status(code)
        self.message = message
        self.header = header

    def __str__(self) -> str:
        return self.message

    def __reduce__(self) -> Tuple[type, Tuple[Status, str, Optional[Header]]]:
        return (type(self), (self.code, self.message, self.header))


def error_for(status: int, header: Optional[Header] = None) -> VantrelError:
    """The error for a status the library returned."""
    return VantrelError(
        Status(_library.status_name(status)), _library.status_message(status), header
    )


def argument_error() -> VantrelError:
    """The error for a call the archive is not ready for (closed, say): what
    the library says of a null archive."""
    return error_for(_library.lib.vantrel_read_banks(None))
