"""python3 -m vantrel [--json] [--] FILE...: lists archives as vantrel-list
does, with the same output, the same lines on standard error (under this
program's own name) and the same exit status."""

from __future__ import annotations

import ctypes
import os
import sys

TYPE_CHECKING = False  # true for type checkers only: typing is not imported at run time

from . import _library
from ._archive import file_name_bytes
from ._library import (
    NAMES_SCREEN_BYTES,
    NAMES_SCREEN_UTF8,
    NAMES_STORED,
    NAMES_STORED_CRLF,
    SIZE_MAX,
    lib,
    write_fn,
)
from ._sources import OK, Handle, open_source

if TYPE_CHECKING:
    from typing import Any, BinaryIO, Callable, Dict, List, Optional, Tuple

USAGE = """\
Usage: {program} [--json] [--] FILE...
List the header and the bank table of each BIGB archive FILE.
With FILE -, read the archive from standard input.

  --json     one JSON object per FILE, on one line each
  --help     show this help and exit
  --version  show the version and exit

Exit status: 0 when every FILE was listed, 1 when any could not be
listed or the output could not be written, 2 for a wrong command line.
"""


def program_name() -> str:
    """How this program is started: "python3 -m vantrel", say."""
    interpreter = os.path.splitext(os.path.basename(sys.executable))[0]
    return "%s -m vantrel" % (interpreter or "python3")


# What the host decides for the program: whether a stream is a terminal, how
# names show there, and how text and exact bytes are written to it. On
# Windows a console is written as characters, and report text to a pipe or
# a file has CR LF line ends; elsewhere every byte goes as it is.
_WINDOWS = os.name == "nt"


def is_terminal(stream: BinaryIO) -> bool:
    try:
        return stream.isatty()
    except (AttributeError, OSError, ValueError):
        return False


def _names_utf8(locale: str) -> bool:
    """Whether a locale name ("en_US.UTF-8", "C.utf8") names UTF-8."""
    if "." not in locale:
        return False
    charset = locale.split(".", 1)[1].split("@", 1)[0]
    return charset.replace("-", "").replace("_", "").lower() == "utf8"


_LOCALE_VARIABLES = ("LC_ALL", "LC_CTYPE", "LANG")


def _started_locale() -> Dict[str, str]:
    """The locale variables the program was started with. The interpreter
    sets LC_CTYPE itself when it finds the C locale (PEP 538), which the
    environment as it was at the start, in /proc/self/environ on Linux, does
    not show; elsewhere the environment is taken as it is."""
    try:
        with open("/proc/self/environ", "rb") as started:
            entries = started.read().split(b"\0")
    except OSError:
        return {name: os.environ[name] for name in _LOCALE_VARIABLES if name in os.environ}
    found = {}
    for entry in entries:
        name, _, value = entry.partition(b"=")
        if name.decode("ascii", "replace") in _LOCALE_VARIABLES:
            found[name.decode("ascii")] = os.fsdecode(value)
    return found


def name_form(stream: BinaryIO) -> int:
    """Names go to a pipe or a file as stored; at a terminal, in their screen
    form, for a screen that takes UTF-8 where the locale says so (the first
    of LC_ALL, LC_CTYPE and LANG that is set)."""
    if not is_terminal(stream):
        return NAMES_STORED
    if _WINDOWS:
        return NAMES_SCREEN_UTF8
    locale = _started_locale()
    for variable in _LOCALE_VARIABLES:
        value = locale.get(variable)
        if value:
            return NAMES_SCREEN_UTF8 if _names_utf8(value) else NAMES_SCREEN_BYTES
    return NAMES_SCREEN_BYTES


def _write(stream: BinaryIO, data: bytes) -> bool:
    try:
        stream.write(data)
        return True
    except OSError:
        return False


def write_text(stream: BinaryIO, data: bytes) -> bool:
    """Writes report text (UTF-8) to stream."""
    if _WINDOWS:
        if is_terminal(stream):
            return _write_console(stream, data)
        data = data.replace(b"\n", b"\r\n")
    return _write(stream, data)


def write_bytes(stream: BinaryIO, data: bytes) -> bool:
    """Writes data to stream: at a Windows console as report text, elsewhere
    exactly as given."""
    if _WINDOWS and is_terminal(stream):
        return _write_console(stream, data)
    return _write(stream, data)


def _write_console(stream: BinaryIO, data: bytes) -> bool:
    # The text stream over a console writes characters, whatever its code page.
    text_stream = sys.stdout if stream is sys.stdout.buffer else sys.stderr
    try:
        stream.flush()
        text_stream.write(data.decode("utf-8", "replace"))
        text_stream.flush()
        return True
    except OSError:
        return False


def flush(stream: BinaryIO) -> bool:
    try:
        stream.flush()
        return True
    except OSError:
        return False


class _Writer:
    """A write callback over one of the writers above. A failure to write is
    the library's VANTREL_ERROR_IO; anything else raised is raised again
    once the library has returned."""

    def __init__(self, write: Callable[[BinaryIO, bytes], bool], stream: BinaryIO) -> None:
        self.write = write
        self.stream = stream
        self.failure: Optional[BaseException] = None
        self.callback = write_fn(self._call)

    def _call(self, _user: Any, data: Any, size: int) -> int:
        try:
            return 0 if self.write(self.stream, data[:size]) else 1
        except BaseException as error:  # noqa: B036 - nothing may be raised into C
            self.failure = error
            return 1

    def done(self, status: int) -> int:
        if self.failure is not None:
            raise self.failure
        return status


def shown(name: bytes, stream: BinaryIO) -> bytes:
    """name as stream shows names: in its screen form at a terminal."""
    out = ctypes.create_string_buffer(4 * len(name) + 1)
    size = lib.vantrel_screen_name(name, len(name), name_form(stream), out)
    return out.raw[:size]


def _listing_output(stream: BinaryIO) -> Tuple[int, Callable[[BinaryIO, bytes], bool]]:
    """The name form of a listing to stream, and the writer that takes it."""
    form = name_form(stream)
    if form != NAMES_STORED:
        return form, write_text
    return (NAMES_STORED_CRLF if _WINDOWS else NAMES_STORED), write_bytes


def _opened(file: str) -> Tuple[int, Optional[Handle]]:
    status, handle, failure = open_source(sys.stdin.buffer if file == "-" else file)
    if failure is not None and not isinstance(failure, Exception):
        raise failure
    return status, handle


def _read_banks(handle: Handle) -> int:
    status = lib.vantrel_read_banks(handle.pointer)
    failure = handle.take_failure()
    if failure is not None and not isinstance(failure, Exception):
        raise failure
    return int(status)


def list_one(file: str, json: bool, several: bool, first: bool) -> bool:
    """Lists one FILE; returns False when it could not be listed or written."""
    out, err = sys.stdout.buffer, sys.stderr.buffer
    name = file_name_bytes(file)
    written = True
    if not json and several:
        heading = (b"==> " if first else b"\n==> ") + shown(name, out) + b" <==\n"
        written = write_text(out, heading)
    status, handle = _opened(file)
    try:
        if json:
            if handle is not None:
                status = _read_banks(handle)
            writer = _Writer(write_bytes, out)
            if handle is not None:
                wrote = lib.vantrel_write_json(handle.pointer, name, len(name), writer.callback, None)
            else:
                wrote = lib.vantrel_write_json_error(name, len(name), status, writer.callback, None)
            wrote = writer.done(wrote)
            written = wrote == OK and written
            if wrote == _library.status_value("out_of_memory") and status == OK:
                status = wrote
        else:
            if handle is not None:
                writer = _Writer(write_text, out)
                wrote = writer.done(lib.vantrel_write_header(handle.pointer, writer.callback, None))
                written = wrote == OK and written
                written = flush(out) and written
                status = _read_banks(handle)
            if handle is not None and status == OK:
                form, write = _listing_output(out)
                writer = _Writer(write, out)
                listed = writer.done(
                    lib.vantrel_write_banks(handle.pointer, 0, SIZE_MAX, form, writer.callback, None)
                )
                if listed == _library.status_value("io"):
                    written = False
                else:
                    status = listed
            if status != OK:
                # With several reports, each ends its last line, as a
                # message does not.
                message = _library.status_message(status) + ("\n" if several else "")
                written = write_text(out, message.encode("utf-8")) and written
    finally:
        if handle is not None:
            handle.close()
    if status != OK:
        line = b"%s: %s: %s\n" % (
            program_name().encode("utf-8"),
            shown(name, err),
            _library.status_message(status).encode("utf-8"),
        )
        flush(out)
        write_text(err, line)
        flush(err)
    return status == OK and written


def _parse(arguments: List[str]) -> Tuple[bool, bool, bool, bool, List[str]]:
    """Options may stand anywhere before "--"; everything after it is a FILE,
    and so is "-" (standard input)."""
    json = help_ = version = wrong = False
    files: List[str] = []
    files_only = False
    for argument in arguments:
        if files_only or argument == "-" or not argument.startswith("-"):
            files.append(argument)
        elif argument == "--":
            files_only = True
        elif argument == "--json":
            json = True
        elif argument == "--help":
            help_ = True
        elif argument == "--version":
            version = True
        else:
            wrong = True
    return json, help_, version, wrong, files


def main(arguments: Optional[List[str]] = None) -> int:
    out, err = sys.stdout.buffer, sys.stderr.buffer
    listed = True
    try:
        json, help_, version, wrong, files = _parse(
            sys.argv[1:] if arguments is None else arguments
        )
        usage = USAGE.format(program=program_name()).encode("utf-8")
        if wrong or (not files and not help_ and not version):
            write_text(err, usage)
            flush(err)
            return 2
        if help_ or version:
            text = usage if help_ else ("%s %s\n" % (program_name(), _library.version())).encode()
            return 0 if write_text(out, text) and flush(out) else _lost(1)
        several = len(files) > 1
        for index, file in enumerate(files):
            listed = list_one(file, json, several, index == 0) and listed
    except MemoryError:
        # Memory ran out outside the library, which reports its own.
        message = _library.status_message(_library.status_value("out_of_memory"))
        write_text(err, ("%s: %s\n" % (program_name(), message)).encode("utf-8"))
        flush(err)
        listed = False
    if not flush(out):
        return _lost(1)
    return 0 if listed else 1


def _lost(status: int) -> int:
    """Standard output could not take what was written: what is still held
    for it goes to the null device, so that the interpreter's last flush
    neither fails nor changes the exit status."""
    try:
        null = os.open(os.devnull, os.O_WRONLY)
        os.dup2(null, sys.stdout.fileno())
        os.close(null)
    except (OSError, ValueError):
        pass
    return status
