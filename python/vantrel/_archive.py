"""vantrel.open, vantrel.open_header and the Archive they return."""

from __future__ import annotations

import ctypes
import os
from _thread import allocate_lock

TYPE_CHECKING = False  # true for type checkers only: typing is not imported at run time

from ._library import NAMES_STORED, SIZE_MAX, lib, write_fn
from ._records import Header, argument_error, error_for
from ._sources import OK, Handle, open_source
from ._table import Banks

if TYPE_CHECKING:
    from typing import Any, BinaryIO, Callable, List, Optional, Union

    # What vantrel.open takes: a path, bytes-like data, or a binary file object.
    Source = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]", bytearray, memoryview, BinaryIO, Any]


def _raise_for(status: int, failure: Optional[BaseException], header: Optional[Header]) -> None:
    """Raises what a call came to: what the file object raised, when that is
    not an error of its own (KeyboardInterrupt, say); else VantrelError,
    caused by what the file object raised, if it did."""
    if failure is not None and not isinstance(failure, Exception):
        raise failure
    if status != OK:
        raise error_for(status, header) from failure


class Collector:
    """A write callback that gathers what the library writes."""

    def __init__(self) -> None:
        self.pieces: List[bytes] = []
        self.failure: Optional[BaseException] = None
        self.callback = write_fn(self._write)

    def _write(self, _user: Any, data: Any, size: int) -> int:
        try:
            self.pieces.append(data[:size])
            return 0
        except BaseException as error:  # noqa: B036 - nothing may be raised into C
            self.failure = error
            return 1

    def result(self, status: int) -> bytes:
        if self.failure is not None:
            raise self.failure
        if status != OK:
            raise error_for(status)
        return b"".join(self.pieces)


def file_name_bytes(file: Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]) -> bytes:
    """A file's name as vantrel-list takes it from its command line: bytes on
    POSIX systems, UTF-8 on Windows."""
    name = os.fspath(file)
    if isinstance(name, str):
        return name.encode("utf-8", "surrogatepass") if os.name == "nt" else os.fsencode(name)
    return name


class Archive:
    """An open archive: its header, and its bank table once read.

    A context manager: the archive is closed at the end of the with block.
    The header and the banks stay to be had after close(); report() and
    json() need the archive open.
    """

    def __init__(self, handle: Handle) -> None:
        self._handle: Optional[Handle] = handle
        self._lock = allocate_lock()
        raw = lib.vantrel_archive_header(handle.pointer).contents
        signature = ctypes.string_at(ctypes.addressof(raw), len(raw.signature))
        self.header = Header(signature, raw.version, raw.bank_address, raw.unknown)
        self._banks = Banks()
        self._table_read = False

    @property
    def banks(self) -> Banks:
        """The bank table, in table order; empty until it has been read."""
        return self._banks

    @property
    def closed(self) -> bool:
        return self._handle is None

    def _open_handle(self) -> Handle:
        handle = self._handle
        if handle is None:
            raise argument_error()
        return handle

    def read_banks(self) -> None:
        """Reads the bank table, if it has not been read yet. A damaged table
        raises VantrelError with the header, and leaves .banks empty; a
        second call raises the same again."""
        with self._lock:
            handle = self._open_handle()
            status = lib.vantrel_read_banks(handle.pointer)
            failure = handle.take_failure()
            # The library reads nothing more: the source may go now.
            handle.let_go()
            _raise_for(status, failure, self.header)
            if not self._table_read:
                self._table_read = True
                self._banks = Banks(handle, lib.vantrel_archive_bank_count(handle.pointer))

    def _collect(self, call: Callable[[Handle, Any], int]) -> bytes:
        with self._lock:
            handle = self._open_handle()
            collector = Collector()
            return collector.result(call(handle, collector.callback))

    def report(self) -> bytes:
        """The console's report: the two header lines, the trace line and
        every bank's block, names as stored."""

        def write(handle: Handle, callback: Any) -> int:
            status = lib.vantrel_write_header(handle.pointer, callback, None)
            if status == OK:
                status = lib.vantrel_write_banks(
                    handle.pointer, 0, SIZE_MAX, NAMES_STORED, callback, None
                )
            return int(status)

        return self._collect(write)

    def json(self, file: Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]) -> str:
        """The line that vantrel-list --json FILE prints for this archive,
        file being the FILE it names, with its line feed: the archive's
        records, or the error object when its table could not be read."""
        name = file_name_bytes(file)
        text = self._collect(
            lambda handle, callback: int(
                lib.vantrel_write_json(handle.pointer, name, len(name), callback, None)
            )
        )
        return text.decode("utf-8")

    def csv(
        self, file: Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"], header: bool = True
    ) -> str:
        """The CSV that vantrel-list --csv FILE prints for this archive, file
        being the FILE it names: the header row (unless header is False, for
        the rows of a further archive in the same table), then a row for each
        bank, each ending in CR LF. The table must have been read without
        failure."""
        name = file_name_bytes(file)

        def write(handle: Handle, callback: Any) -> int:
            status = lib.vantrel_write_csv_header(callback, None) if header else OK
            if status == OK:
                status = lib.vantrel_write_csv(
                    handle.pointer, name, len(name), NAMES_STORED, callback, None
                )
            return int(status)

        return self._collect(write).decode("utf-8")

    def close(self) -> None:
        """Closes the archive and lets go of its source. The header and every
        bank stay to be had."""
        with self._lock:
            handle, self._handle = self._handle, None
            if handle is None:
                return
            # A table that has been read holds nothing of the caller's: the
            # banks keep it, and the archive lives on until they go too.
            if len(self._banks) > 0:
                self._banks._detach()
            else:
                handle.close()

    def __enter__(self) -> "Archive":
        return self

    def __exit__(self, *exc_info: Any) -> None:
        self.close()

    def __repr__(self) -> str:
        state = "closed" if self.closed else "open"
        return "<vantrel.Archive %s, version %d, %d banks>" % (
            state,
            self.header.version,
            len(self._banks),
        )


def open_header(source: Source) -> Archive:
    """Opens source and reads and checks its header only: the Archive's
    .banks stays empty until read_banks() reads the table.

    source is a path (str, bytes-returning os.PathLike, or os.PathLike), or
    bytes-like data (bytes, bytearray, memoryview, mmap: not copied, and
    held in place until the table has been read or the archive closed), or
    a binary file object: one
    that can seek is read by position from where it stands, one that cannot
    (a pipe, sys.stdin.buffer) is read forward.
    """
    status, handle, failure = open_source(source)
    _raise_for(status, failure, None)
    assert handle is not None
    try:
        return Archive(handle)
    except BaseException:
        handle.close()
        raise


def open(source: Source) -> Archive:  # noqa: A001 - the name the API gives it
    """Opens source, as open_header does, and reads its bank table. A
    damaged table raises VantrelError with the header."""
    archive = open_header(source)
    try:
        archive.read_banks()
    except BaseException:
        archive.close()
        raise
    return archive
