"""The bank table as a Python sequence. The library holds the table; the
sequence makes Banks from it when they are asked for, copying a chunk of
records out of the library at a time, so that opening a table of a million
banks costs what the library's own reading costs. A Bank is not kept once
made: it is an immutable named tuple, and holding a million of them would
cost every program that walks a table the memory, and the collector's time,
of all of them at once. column() gives one field of every bank without
making any.

When the archive is closed, the sequence keeps the library's table alive
where that holds nothing of the caller's (bytes, a file object, which is let
go); otherwise (a file the library opened, a buffer it would hold in place)
it copies the table's names and fields out first, so that every bank can
still be had."""

from __future__ import annotations

import array
import codecs
import ctypes
import gc
from collections.abc import Sequence
from itertools import chain, repeat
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
# And where each entry stands, from a record of its own: two 64-bit integers.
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

# A Bank from a tuple of its fields, without the Python-level __new__ of a
# named tuple.
_new_bank: Callable[[type, Tuple[Any, ...]], Bank] = tuple.__new__  # type: ignore[assignment]


def _decode_names(names: List[bytes]) -> List[str]:
    # One decode for the chunk: no name holds a NUL.
    return b"\0".join(names).decode("utf-8", _REPLACE_EACH_BYTE).split("\0")


def _make_banks(names: List[bytes], ints: memoryview, entries: memoryview) -> List[Bank]:
    """Banks from their names, the records whose integers ints holds and
    the records of their entries in entries, a whole chunk at a time, field
    by field; the collector waits meanwhile, since every object it would look
    at is new."""
    count = len(names)
    end = count * _BANK_INTS
    columns: List[Any] = (
        [_decode_names(names), names]
        + [ints[at:end:_BANK_INTS] for at in _FIELDS_AT]
        + [entries[at : count * _ENTRY_INTS : _ENTRY_INTS] for at in _ENTRY_AT]
    )
    collecting = gc.isenabled()
    gc.disable()
    try:
        return list(map(_new_bank, repeat(Bank, count), zip(*columns)))
    finally:
        if collecting:
            gc.enable()


class Banks(Sequence[Bank]):
    """The banks of an archive's table, in table order: a sequence of Bank
    (len, indexing, slices, iteration), and column() for one field of every
    bank. A Bank is made from the table when it is asked for; being an
    immutable record, it stays valid whatever becomes of the archive and of
    the sequence."""

    __slots__ = ("_count", "_handle", "_buffer", "_pointers", "_ints", "_entries", "_entry_ints", "_lock")

    def __init__(self, handle: Optional[Handle] = None, count: int = 0) -> None:
        self._count = count
        self._handle = handle if count else None
        # The chunk the library copies into, and views of its names and fields.
        self._buffer: Any = None
        self._pointers: Any = None
        self._ints: Any = None
        self._entries: Any = None  # the chunk of the entries' records, and its view
        self._entry_ints: Any = None
        self._lock = allocate_lock()

    def __len__(self) -> int:
        return self._count

    def _copy(self, first: int, count: int) -> None:
        """Copies the records of banks first to first + count - 1 (count at
        most CHUNK) into the chunk. The lock is held."""
        handle = self._handle
        assert handle is not None and handle.pointer is not None
        if self._buffer is None:
            self._buffer = (vantrel_bank * CHUNK)()
            self._pointers = (ctypes.c_char_p * (CHUNK * _BANK_POINTERS)).from_buffer(self._buffer)
            self._ints = memoryview(self._buffer).cast("B").cast("i")
        lib.vantrel_archive_banks(handle.pointer, first, count, ctypes.addressof(self._buffer))

    def _copy_entries(self, first: int, count: int) -> None:
        """Copies where the entries of banks first to first + count - 1 stand
        (count at most CHUNK) into the entries' chunk. The lock is held."""
        handle = self._handle
        assert handle is not None and handle.pointer is not None
        if self._entries is None:
            self._entries = (vantrel_bank_entry * CHUNK)()
            self._entry_ints = memoryview(self._entries).cast("B").cast("q")
        lib.vantrel_archive_bank_entries(handle.pointer, first, count, ctypes.addressof(self._entries))

    def _names(self, count: int) -> List[bytes]:
        """The names of the first count records in the chunk."""
        return list(self._pointers[_NAME_AT : count * _BANK_POINTERS : _BANK_POINTERS])

    def _make(self, first: int, count: int) -> List[Bank]:
        """Banks first to first + count - 1, count at most CHUNK."""
        with self._lock:
            self._copy(first, count)
            self._copy_entries(first, count)
            return _make_banks(self._names(count), self._ints, self._entry_ints)

    def column(self, field: str) -> Union["array.array[int]", List[str], List[bytes]]:
        """One field of every bank, in table order, made at once without
        making any Bank: an array.array('i') of a field of the table
        ("entries", say), an array.array('q') of "offset" and
        "stored_name_size", a list for "name" and "name_bytes"."""
        if field not in BANK_FIELDS:
            raise ValueError("a bank has no field %r (its fields: %s)" % (field, ", ".join(BANK_FIELDS)))
        at = BANK_FIELDS.index(field)
        with self._lock:
            if at < 2:
                names: List[bytes] = []
                for first in range(0, self._count, CHUNK):
                    count = min(CHUNK, self._count - first)
                    self._copy(first, count)
                    names += self._names(count)
                return _decode_names(names) if field == "name" and names else names
            if at >= 7:
                places = array.array("q")
                start = _ENTRY_AT[at - 7]
                for first in range(0, self._count, CHUNK):
                    count = min(CHUNK, self._count - first)
                    self._copy_entries(first, count)
                    places.frombytes(
                        self._entry_ints[start : count * _ENTRY_INTS : _ENTRY_INTS].tobytes()
                    )
                return places
            values = array.array("i")
            start = _FIELDS_AT[at - 2]
            for first in range(0, self._count, CHUNK):
                count = min(CHUNK, self._count - first)
                self._copy(first, count)
                values.frombytes(self._ints[start : count * _BANK_INTS : _BANK_INTS].tobytes())
            return values

    def _detach(self) -> None:
        """Called as the archive is closed: the sequence keeps the library's
        table, which holds nothing of the caller's once it has been read, and
        the C archive lives on until this sequence is dropped too."""
        with self._lock:
            self._buffer = self._pointers = self._ints = None
            self._entries = self._entry_ints = None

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
        # Chunk after chunk, with no Python frame between a bank and its
        # caller.
        firsts = range(0, self._count, CHUNK)
        counts = [CHUNK] * (len(firsts) - 1) + [self._count - firsts[-1]] if self._count else []
        return chain.from_iterable(map(self._make, firsts, counts))

    def __repr__(self) -> str:
        return "<vantrel.Banks: %d bank%s>" % (self._count, "" if self._count == 1 else "s")
