"""The bank table as a Python sequence. The library holds the table; the
sequence makes Banks from it when they are asked for, copying a chunk of
records out of the library at a time, so that opening a table of a million
banks costs what the library's own reading costs. A Bank is not kept once
made: it is a frozen record, and holding a million of them would cost every
program that walks a table the memory, and the collector's time, of all of
them at once.

When the archive is closed, the sequence keeps the library's table alive
where that holds nothing of the caller's (bytes, a file object, which is let
go); otherwise (a file the library opened, a buffer it would hold in place)
it copies the table's names and fields out first, so that every bank can
still be had."""

from __future__ import annotations

import codecs
import ctypes
import gc
from collections import deque
from collections.abc import Sequence
from itertools import repeat
from _thread import allocate_lock

TYPE_CHECKING = False  # true for type checkers only: typing is not imported at run time

from ._library import lib, vantrel_bank, vantrel_bank_entry
from ._records import BANK_FIELDS, Bank
from ._sources import Handle

if TYPE_CHECKING:
    from typing import Any, Callable, Iterator, List, Optional, Tuple, Union, overload

# Banks copied and made at a time.
CHUNK = 4096

_BANK_SIZE = ctypes.sizeof(vantrel_bank)
_POINTER_SIZE = ctypes.sizeof(ctypes.c_char_p)
_INT_SIZE = ctypes.sizeof(ctypes.c_int32)
if _BANK_SIZE % _POINTER_SIZE or _BANK_SIZE % _INT_SIZE or ctypes.sizeof(ctypes.c_int) != _INT_SIZE:
    raise ImportError("vantrel: this platform's vantrel_bank is laid out unlike any the binding knows")
# A bank's place in its record, in pointers for the name and in 32-bit
# integers for the fields, from the record's declaration.
_BANK_POINTERS = _BANK_SIZE // _POINTER_SIZE
_NAME_AT = vantrel_bank.name.offset // _POINTER_SIZE
_BANK_INTS = _BANK_SIZE // _INT_SIZE
_FIELDS_AT = [getattr(vantrel_bank, field).offset // _INT_SIZE for field in BANK_FIELDS[2:7]]
# And where each entry stands, from its own record: two 64-bit integers.
_ENTRY_INTS = ctypes.sizeof(vantrel_bank_entry) // 8
_ENTRY_AT = [getattr(vantrel_bank_entry, field).offset // 8 for field in BANK_FIELDS[7:]]

# Each byte that starts no valid UTF-8 sequence becomes one U+FFFD, as the
# library's JSON writes it.
_REPLACE_EACH_BYTE = "vantrel-replace-each-byte"


def _replace_each_byte(error: UnicodeError) -> Tuple[str, int]:
    if not isinstance(error, UnicodeDecodeError):
        raise error
    return "\ufffd" * (error.end - error.start), error.end


codecs.register_error(_REPLACE_EACH_BYTE, _replace_each_byte)

_new: Callable[[type], Any] = object.__new__
# The slots' own setters, which a frozen dataclass's __setattr__ does not
# stand in front of.
_SETTERS: List[Callable[[Bank, Any], None]] = [Bank.__dict__[field].__set__ for field in BANK_FIELDS]


def _decode_names(names: List[bytes]) -> List[str]:
    # One decode for the chunk: no name holds a NUL.
    return b"\0".join(names).decode("utf-8", _REPLACE_EACH_BYTE).split("\0")


def _make_banks(names: List[bytes], ints: memoryview, base: int, entries: memoryview) -> List[Bank]:
    """Banks from their names, the records whose integers start at base in
    ints, and their entries' records in entries. Each Bank is made without __init__, its slots filled field by
    field, a whole chunk at a time; the collector waits meanwhile, since
    every object it would look at is new."""
    count = len(names)
    end = base + count * _BANK_INTS
    columns: List[Any] = [_decode_names(names), names] + [
        ints[base + at : end : _BANK_INTS] for at in _FIELDS_AT
    ] + [entries[at : count * _ENTRY_INTS : _ENTRY_INTS] for at in _ENTRY_AT]
    collecting = gc.isenabled()
    gc.disable()
    try:
        banks: List[Bank] = list(map(_new, repeat(Bank, count)))
        for setter, column in zip(_SETTERS, columns):
            deque(map(setter, banks, column), 0)
    finally:
        if collecting:
            gc.enable()
    return banks


class Banks(Sequence[Bank]):
    """The banks of an archive's table, in table order: a sequence of Bank
    (len, indexing, slices, iteration). A Bank is made from the table when
    it is asked for; being a frozen record, it stays valid whatever becomes
    of the archive and of the sequence."""

    __slots__ = ("_count", "_handle", "_buffer", "_pointers", "_ints", "_entries", "_lock")

    def __init__(self, handle: Optional[Handle] = None, count: int = 0) -> None:
        self._count = count
        self._handle = handle if count else None
        # The chunk the library copies into, and views of its names and fields.
        self._buffer: Any = None
        self._pointers: Any = None
        self._ints: Any = None
        self._entries: Any = None
        self._lock = allocate_lock()

    def __len__(self) -> int:
        return self._count

    def _make(self, first: int, count: int) -> List[Bank]:
        """Banks first to first + count - 1, count at most CHUNK."""
        with self._lock:
            handle = self._handle
            assert handle is not None and handle.pointer is not None
            if self._buffer is None:
                self._buffer = (vantrel_bank * CHUNK)()
                self._pointers = (ctypes.c_char_p * (CHUNK * _BANK_POINTERS)).from_buffer(
                    self._buffer
                )
                self._ints = memoryview(self._buffer).cast("B").cast("i")
                self._entries = (vantrel_bank_entry * CHUNK)()
            lib.vantrel_archive_banks(handle.pointer, first, count, ctypes.addressof(self._buffer))
            lib.vantrel_archive_bank_entries(
                handle.pointer, first, count, ctypes.addressof(self._entries)
            )
            names = self._pointers[_NAME_AT : count * _BANK_POINTERS : _BANK_POINTERS]
            entries = memoryview(self._entries).cast("B").cast("q")
            return _make_banks(names, self._ints, 0, entries)

    def _detach(self) -> None:
        """Called as the archive is closed: the sequence keeps the library's
        table, which holds nothing of the caller's once it has been read, and
        the C archive lives on until this sequence is dropped too."""
        with self._lock:
            self._buffer = self._pointers = self._ints = self._entries = None

    if TYPE_CHECKING:

        @overload
        def __getitem__(self, index: int) -> Bank: ...

        @overload
        def __getitem__(self, index: slice) -> List[Bank]: ...

    def __getitem__(self, index: Union[int, slice]) -> Union[Bank, List[Bank]]:
        if isinstance(index, slice):
            start, stop, step = index.indices(self._count)
            if step != 1:
                return [self[at] for at in range(start, stop, step)]
            banks: List[Bank] = []
            for first in range(start, stop, CHUNK):
                banks += self._make(first, min(CHUNK, stop - first))
            return banks
        try:
            at = index.__index__()
        except AttributeError:
            raise TypeError(
                "bank indices must be integers or slices, not %s" % type(index).__name__
            ) from None
        if at < 0:
            at += self._count
        if not 0 <= at < self._count:
            raise IndexError("bank index out of range")
        return self._make(at, 1)[0]

    def __iter__(self) -> Iterator[Bank]:
        for first in range(0, self._count, CHUNK):
            yield from self._make(first, min(CHUNK, self._count - first))

    def __repr__(self) -> str:
        return "<vantrel.Banks: %d bank%s>" % (self._count, "" if self._count == 1 else "s")
