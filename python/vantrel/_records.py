"""The records an archive is read into, and the one error every failure
raises: the C API's records, codes and messages, as Python values."""

from __future__ import annotations

import enum
import os
from collections import namedtuple

TYPE_CHECKING = False  # true for type checkers only: typing is not imported at run time

from . import _library

if TYPE_CHECKING:
    from typing import NamedTuple, Optional, Tuple, Union

# The fields of the records, in order. Records are named tuples: the
# cheapest record Python makes, a million of them at a time (see _table.py).
HEADER_FIELDS = ("signature", "version", "bank_address", "unknown")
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

_HEADER_DOC = """The archive's 16-byte header, every integer as stored (32-bit
signed): Header(signature, version, bank_address, unknown)."""

_BANK_DOC = """One bank of the table, in table order: Bank(name, name_bytes, id,
entries, index_offset, index_size, block_size, offset, stored_name_size).

name_bytes is the kept name (at most 50 bytes) exactly as stored; name is
those bytes as UTF-8, each byte that is not part of a valid UTF-8 sequence
as U+FFFD, as vantrel-list --json writes it. offset is where the bank's
entry starts in the archive, and stored_name_size the length of its name as
stored, before the cut to 50 bytes."""

if TYPE_CHECKING:

    class Header(NamedTuple):
        signature: bytes
        version: int
        bank_address: int
        unknown: int

    class Bank(NamedTuple):
        name: str
        name_bytes: bytes
        id: int
        entries: int
        index_offset: int
        index_size: int
        block_size: int
        offset: int
        stored_name_size: int

else:
    Header = namedtuple("Header", HEADER_FIELDS, module="vantrel")
    Header.__doc__ = _HEADER_DOC
    Bank = namedtuple("Bank", BANK_FIELDS, module="vantrel")
    Bank.__doc__ = _BANK_DOC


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
    also str(error)), the header when the bank table failed after it was
    read, and, as OSError has them, the system's reason (errno, and
    strerror, its text as the console prints it) and the file's name (the
    path that was opened), each None where there is none."""

    code: Status
    message: str
    header: Optional[Header]
    errno: Optional[int]
    strerror: Optional[str]
    filename: Optional[Union[str, bytes]]

    def __init__(
        self,
        code: Status,
        message: str,
        header: Optional[Header] = None,
        errno: Optional[int] = None,
        filename: Optional[Union[str, bytes]] = None,
    ) -> None:
        super().__init__(message)
        self.code = Status(code)
        self.message = message
        self.header = header
        self.errno = errno or None
        self.strerror = os.strerror(errno) if errno else None
        self.filename = filename

    def __str__(self) -> str:
        return self.message

    def __reduce__(self) -> Tuple[type, Tuple[object, ...]]:
        return (type(self), (self.code, self.message, self.header, self.errno, self.filename))


def error_for(
    status: int,
    header: Optional[Header] = None,
    errno: Optional[int] = None,
    filename: Optional[Union[str, bytes]] = None,
) -> VantrelError:
    """The error for a status the library returned, with the system's
    reason for it (0 or None for none) and the name of the file it
    concerns."""
    return VantrelError(
        Status(_library.status_name(status)),
        _library.status_message(status),
        header,
        errno,
        filename,
    )


def argument_error() -> VantrelError:
    """The error for a call the archive is not ready for (closed, say): what
    the library says of a null archive."""
    return error_for(_library.lib.vantrel_read_banks(None))
