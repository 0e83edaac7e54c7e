"""Opening a C archive over each kind of source: a path, bytes in memory, or
a binary file object read by position or forward. Whatever the library
reads through is kept alive beside the archive until its table has been
read, after which the library reads nothing more."""

from __future__ import annotations

import ctypes
import io
import os
import time
import weakref
from ctypes import POINTER, Structure, byref, c_char, c_int, c_ssize_t, c_void_p

TYPE_CHECKING = False  # true for type checkers only: typing is not imported at run time

from ._library import lib, read_fn

if TYPE_CHECKING:
    from typing import Any, Callable, List, Optional, Tuple, Union

OK = 0  # VANTREL_OK


class _PyBuffer(Structure):
    """Py_buffer, the exporter's view of a bytes-like object."""

    _fields_ = [
        ("buf", c_void_p),
        ("obj", c_void_p),
        ("len", c_ssize_t),
        ("itemsize", c_ssize_t),
        ("readonly", c_int),
        ("ndim", c_int),
        ("format", ctypes.c_char_p),
        ("shape", c_void_p),
        ("strides", c_void_p),
        ("suboffsets", c_void_p),
        ("internal", c_void_p),
    ]


_get_buffer = ctypes.pythonapi.PyObject_GetBuffer
_get_buffer.argtypes = [ctypes.py_object, POINTER(_PyBuffer), c_int]
_get_buffer.restype = c_int
_release_buffer = ctypes.pythonapi.PyBuffer_Release
_release_buffer.argtypes = [POINTER(_PyBuffer)]
_release_buffer.restype = None
_PYBUF_SIMPLE = 0  # a contiguous block of bytes, read-only allowed


def _let_go_of(held: List[Any]) -> None:
    """Releases the buffer in held, and drops the callbacks held beside it."""
    buffer = held[0]
    held[:] = [None, ()]
    if buffer is not None:
        _release_buffer(byref(buffer))


def _release(pointer: int, held: List[Any]) -> None:
    # The archive first: it may read the buffer and call the callbacks held
    # until then.
    lib.vantrel_close(pointer)
    _let_go_of(held)


class Handle:
    """One open C archive, and the reader or the buffer it reads through."""

    __slots__ = ("pointer", "reader", "filename", "_held", "_finalizer", "__weakref__")

    def __init__(
        self,
        pointer: int,
        reader: "Optional[_Reader]",
        buffer: Optional[_PyBuffer],
        keep: Tuple[Any, ...],
        filename: Optional[Union[str, bytes]],
    ) -> None:
        self.pointer: Optional[int] = pointer
        self.reader = reader
        # The path the library opened, for the errors that concern it.
        self.filename = filename
        # What the library reads from until the table has been read: the
        # caller's buffer, held in place, and the callbacks.
        self._held: List[Any] = [buffer, keep]
        self._finalizer = weakref.finalize(self, _release, pointer, self._held)

    def take_failure(self) -> Optional[BaseException]:
        """What the file object raised during the last call, if anything."""
        return self.reader.take_failure() if self.reader is not None else None

    def call(
        self, function: Callable[..., int], *arguments: Any
    ) -> Tuple[int, Optional[BaseException], Optional[int]]:
        """function(pointer, *arguments) for the library's reading: its
        status, what the file object raised, and the system's reason."""
        ctypes.set_errno(0)
        status = function(self.pointer, *arguments)
        failure = self.take_failure()
        return status, failure, reason(self.reader, failure)

    def let_go(self) -> None:
        """Once the table has been read (or tried), the library reads nothing
        more and holds nothing of the caller's (it has closed the file it
        opened itself): the file object, the buffer held in place and the
        callbacks go, while the records stay."""
        if self.reader is not None:
            self.reader.file = None
        _let_go_of(self._held)

    def close(self) -> None:
        if self.reader is not None:
            self.reader.file = None
        self.pointer = None
        self._finalizer()


def _wait_readable(file: Any) -> None:
    """Waits until a non-blocking file has something to read."""
    try:
        import select

        descriptor = file.fileno()
        select.select([descriptor], [], [])
    except (AttributeError, OSError, ValueError, io.UnsupportedOperation):
        time.sleep(0.001)


class _Reader:
    """The read callback over a binary file object. By position, it reads
    from start + offset; as a stream, it takes what the file has now, at
    least one byte, so that a pipe is not waited on for bytes it has not
    got yet. Whatever the file raises is kept for the caller (see
    take_failure), and the library is told -1."""

    def __init__(self, file: Any, start: int, positional: bool) -> None:
        self.file: Any = file
        self.start = start
        self.positional = positional
        self.failure: Optional[BaseException] = None
        # The call that takes the most that is there without waiting for
        # more; open_source has made sure the file has one of them.
        methods = ("readinto", "read") if positional else ("readinto1", "read1", "readinto", "read")
        name = next(name for name in methods if callable(getattr(file, name, None)))
        self.method: Callable[..., Any] = getattr(file, name)
        self.into = name.startswith("readinto")

    def take_failure(self) -> Optional[BaseException]:
        failure, self.failure = self.failure, None
        return failure

    def __call__(self, _user: Any, offset: int, buffer: int, size: int) -> int:
        try:
            file = self.file
            if file is None:
                return -1
            if self.positional:
                file.seek(self.start + offset)
            view = memoryview((c_char * size).from_address(buffer)).cast("B")
            while True:
                try:
                    got = self.method(view) if self.into else self.method(size)
                except BlockingIOError:
                    got = None
                if got is not None:
                    break
                _wait_readable(file)
            if not self.into:
                data, got = got, len(got)
                if got <= size:
                    view[:got] = data
            if not 0 <= got <= size:
                raise ValueError("the file object read %d bytes when asked for %d" % (got, size))
            return int(got)
        except BaseException as error:  # noqa: B036 - nothing may be raised into C
            self.failure = error
            return -1


def _reader_for(file: Any) -> Tuple[_Reader, int]:
    """The reader over file and the size to open it with: by position from
    where it stands, when it can seek and tells a size; as a stream (-1)
    otherwise."""
    if isinstance(file, io.TextIOBase):
        raise TypeError("vantrel reads a binary file object, not a text one (open it with 'rb')")
    seekable = getattr(file, "seekable", None)
    if seekable is not None:
        can_seek = bool(seekable())
    else:
        can_seek = hasattr(file, "seek") and hasattr(file, "tell")
    if can_seek:
        try:
            start = file.tell()
            file.seek(0, io.SEEK_END)
            end = file.tell()
            file.seek(start)
        except OSError:
            can_seek = False
        else:
            # As for a file by name: a size of 0 (procfs, some FUSE file
            # systems) tells nothing, and is read as a stream.
            if end - start > 0:
                return _Reader(file, start, True), end - start
    return _Reader(file, 0, False), -1


def _path_bytes(path: Any) -> bytes:
    """The path as the library takes it: bytes on POSIX systems, UTF-8 on
    Windows. A name no file can have (one holding NUL, or not UTF-8 on
    Windows) is given as the empty name, which nothing opens."""
    path = os.fspath(path)
    if isinstance(path, str):
        try:
            path = path.encode("utf-8") if os.name == "nt" else os.fsencode(path)
        except UnicodeError:
            return b""
    return b"" if b"\0" in path else bytes(path)


def _is_bytes_like(source: Any) -> bool:
    try:
        memoryview(source).release()
    except TypeError:
        return False
    return True


def _export(source: Any) -> _PyBuffer:
    """A view of source's bytes that the exporter holds in place (a
    bytearray cannot be resized, an mmap not closed) until it is released.
    A view that is not contiguous is copied first."""
    with memoryview(source) as view:
        if not view.c_contiguous:
            source = view.tobytes()
    buffer = _PyBuffer()
    _get_buffer(source, byref(buffer), _PYBUF_SIMPLE)
    return buffer


def reason(reader: Optional[_Reader], failure: Optional[BaseException]) -> Optional[int]:
    """The system's reason for a call's failure: the errno of what a file
    object raised, or the one the library left."""
    if reader is not None:
        return failure.errno if isinstance(failure, OSError) else None
    return ctypes.get_errno() or None


def _readable(source: Any) -> bool:
    return any(callable(getattr(source, name, None)) for name in ("read", "readinto"))


class Opened:
    """What open_source came to: the status, the handle when it opened, what
    a file object raised, the system's reason and the path opened."""

    __slots__ = ("status", "handle", "failure", "errno", "filename")

    def __init__(
        self,
        status: int,
        handle: Optional[Handle],
        failure: Optional[BaseException],
        errno: Optional[int],
        filename: Optional[Union[str, bytes]],
    ) -> None:
        self.status = status
        self.handle = handle
        self.failure = failure
        self.errno = errno
        self.filename = filename


def open_source(source: Any) -> Opened:
    """Opens source and reads its header."""
    pointer = c_void_p()
    reader = None
    buffer = None
    filename = None
    keep: Tuple[Any, ...] = ()
    ctypes.set_errno(0)
    if isinstance(source, (str, os.PathLike)):
        filename = os.fspath(source)
        status = lib.vantrel_open_file(_path_bytes(source), byref(pointer))
    elif _is_bytes_like(source):
        buffer = _export(source)
        status = lib.vantrel_open_memory(buffer.buf, buffer.len, byref(pointer))
    elif _readable(source):
        reader, size = _reader_for(source)
        callback = read_fn(reader)
        keep = (callback,)
        status = lib.vantrel_open_reader(callback, size, None, byref(pointer))
    else:
        raise TypeError(
            "vantrel opens a path, bytes-like data or a binary file object "
            "(one with read or readinto), not %s: %.80r" % (type(source).__name__, source)
        )
    failure = reader.take_failure() if reader is not None else None
    errno = reason(reader, failure) if status != OK else None
    if status != OK:
        if buffer is not None:
            _release_buffer(byref(buffer))
        return Opened(status, None, failure, errno, filename)
    assert pointer.value is not None  # set by every opening that succeeds
    return Opened(status, Handle(pointer.value, reader, buffer, keep, filename), failure, None, filename)
