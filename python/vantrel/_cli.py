"""python3 -m vantrel [OPTION]... [--] FILE...: lists archives as vantrel-list
does, with the same output, the same lines on standard error (under this
program's own name) and the same exit status, for every option it takes.

The reports and the JSON lines are the library's, written through its write
callbacks; what this module adds is what vantrel-list adds around them: the
command line, the headings, one line on standard error for each failure,
and standard output in whole lines.
"""

from __future__ import annotations

import ctypes
import errno
import os
import stat
import sys
from ctypes import byref, c_void_p

TYPE_CHECKING = False  # true for type checkers only: typing is not imported at run time

from . import _library
from ._archive import file_name_bytes
from ._library import (
    JSON_HEADER,
    JSON_PER_BANK,
    JSON_WHOLE,
    NAMES_SCREEN_BYTES,
    NAMES_SCREEN_UTF8,
    NAMES_STORED,
    NAMES_STORED_CRLF,
    SIZE_MAX,
    lib,
    write_fn,
)

if TYPE_CHECKING:
    from typing import Any, Callable, Dict, List, Optional, Sequence, Tuple, Union

OK = 0  # VANTREL_OK
IO_ERROR = _library.status_value("io")
OUT_OF_MEMORY = _library.status_value("out_of_memory")

USAGE = """\
Usage: {program} [OPTION]... [--] FILE...
List the header and the bank table of each BIGB archive FILE.
With FILE -, read the archive from standard input.

  -j, --json         one JSON object per FILE, on one line each
      --banks        JSON: a line for the header, then one line per bank
      --no-banks     JSON: the header and bank_count, without the banks
      --csv          CSV: a header row, then one row per bank of each FILE
  -v, --headings     always print a heading ==> FILE <== before a report
  -q, --no-headings  never print headings
  -h, --help         show this help and exit
  -V, --version      show the version and exit

Exit status: 0 when every FILE was listed, 1 when any could not be
listed or the output could not be written, 2 for a wrong command line.
"""

HINT = "Try '{program} --help' for more information.\n"

# The most of the system's reason that a message carries.
MOST_OF_A_REASON = 256


def program_name() -> str:
    """How this program is started: "python3 -m vantrel", say."""
    interpreter = os.path.splitext(os.path.basename(sys.executable))[0]
    return "%s -m vantrel" % (interpreter or "python3")


# The command line, read as GNU programs read theirs: options anywhere
# before "--", short ones alone or together (-jv), and long ones by any
# prefix that names one alone (--js).

HEADINGS_WHEN_SEVERAL, HEADINGS_ALWAYS, HEADINGS_NEVER = range(3)

# In the order of their names, as a list of possibilities shows them.
LONG_OPTIONS = (
    (b"banks", "banks"),
    (b"csv", "csv"),
    (b"headings", "headings"),
    (b"help", "help"),
    (b"json", "json"),
    (b"no-banks", "no-banks"),
    (b"no-headings", "no-headings"),
    (b"version", "version"),
)

SHORT_OPTIONS = {
    ord("h"): "help",
    ord("j"): "json",
    ord("q"): "no-headings",
    ord("v"): "headings",
    ord("V"): "version",
}


class Options:
    """What the command line asks for. wrong is what is wrong with it, as
    the line that says it (b"missing FILE operand"), each option's bytes as
    given; empty when nothing is."""

    def __init__(self) -> None:
        self.json = False
        self.csv = False  # the last of --csv and the JSON options counts
        self.layout = JSON_WHOLE
        self.headings = HEADINGS_WHEN_SEVERAL
        self.help = False
        self.version = False
        self.files: List[bytes] = []
        self.wrong = b""

    def apply(self, option: str) -> bool:
        """Applies option; returns False once the reading must stop (--help,
        --version)."""
        if option == "json":
            self.json, self.csv = True, False
        elif option == "csv":
            self.json, self.csv = False, True
        elif option in ("banks", "no-banks"):
            # Both are forms of the JSON.
            self.json, self.csv = True, False
            self.layout = JSON_PER_BANK if option == "banks" else JSON_HEADER
        elif option == "headings":
            self.headings = HEADINGS_ALWAYS
        elif option == "no-headings":
            self.headings = HEADINGS_NEVER
        elif option == "help":
            self.help = True
            return False
        else:
            self.version = True
            return False
        return True

    def read_long(self, given: bytes) -> bool:
        """A long option, "--" taken off: its exact name, or a prefix of one
        name alone. Returns False, having said what is wrong, or once reading
        stops."""
        name = given.split(b"=", 1)[0]
        found: Optional[Tuple[bytes, str]] = None
        possibilities = b""
        matches = 0
        for option in LONG_OPTIONS:
            if option[0] == name:
                found, matches = option, 1
                break
            if option[0].startswith(name):
                found = option
                matches += 1
                possibilities += b" '--" + option[0] + b"'"
        if found is None:
            self.wrong = b"unrecognized option '--" + given + b"'"
            return False
        if matches > 1:
            self.wrong = b"option '--" + given + b"' is ambiguous; possibilities:" + possibilities
            return False
        if len(name) < len(given):
            self.wrong = b"option '--" + found[0] + b"' doesn't allow an argument"
            return False
        return self.apply(found[1])

    def read_short(self, letters: bytes) -> bool:
        """Short options, "-" taken off, one letter each."""
        for letter in letters:
            option = SHORT_OPTIONS.get(letter)
            if option is None:
                self.wrong = b"invalid option -- '" + bytes([letter]) + b"'"
                return False
            if not self.apply(option):
                return False
        return True


def read_options(arguments: Sequence[bytes]) -> Options:
    """Reads the arguments after the program's name, in order, as far as the
    first --help or --version (which answers whatever follows it) or the
    first wrong option."""
    options = Options()
    files_only = False
    for given in arguments:
        if files_only or given == b"-" or not given.startswith(b"-"):
            options.files.append(given)
        elif given == b"--":
            files_only = True
        elif not (
            options.read_long(given[2:]) if given.startswith(b"--") else options.read_short(given[1:])
        ):
            return options
    if not options.files:
        options.wrong = b"missing FILE operand"
    return options


# What the host decides for the program: whether a descriptor is a terminal
# or a pipe, how names show there, and how bytes reach it. On Windows a
# console is written as characters, and report text to a pipe or a file has
# CR LF line ends; elsewhere every byte goes as it is.
_WINDOWS = os.name == "nt"

# The most bytes a pipe takes in one piece, whatever else writes to it at
# the same time (PIPE_BUF); and the buffer elsewhere, as large as the
# library's pieces.
PIPE_AT_ONCE = 4096
BUFFER_SIZE = 64 * 1024

STDIN, STDOUT, STDERR = 0, 1, 2


def is_terminal(fd: int) -> bool:
    try:
        return os.isatty(fd)
    except OSError:
        return False


def is_pipe(fd: int) -> bool:
    """Whether fd writes to a pipe (or a socket)."""
    try:
        mode = os.fstat(fd).st_mode
    except OSError:
        return False
    return stat.S_ISFIFO(mode) or stat.S_ISSOCK(mode)


def names_utf8(locale: bytes) -> bool:
    """Whether a locale name names UTF-8, in any common spelling: its
    character set, after the dot ("en_US.UTF-8", "C.utf8") or the whole name
    when it has none ("UTF-8", the form macOS sets), with any modifier
    ("@euro") taken off, is UTF-8 in either case, with or without a '-' or
    '_' before the 8."""
    dot = locale.find(b".")
    charset = locale if dot < 0 else locale[dot + 1 :]
    return charset.split(b"@", 1)[0].lower() in (b"utf8", b"utf-8", b"utf_8")


_LOCALE_VARIABLES = (b"LC_ALL", b"LC_CTYPE", b"LANG")


def _started_locale() -> Dict[bytes, bytes]:
    """The locale variables the program was started with, the first of each
    name as getenv finds it. The interpreter sets LC_CTYPE itself when it
    finds the C locale (PEP 538), which the environment as it was at the
    start, in /proc/self/environ on Linux, does not show; elsewhere the
    environment is taken as it is."""
    try:
        with open("/proc/self/environ", "rb") as started:
            entries = started.read().split(b"\0")
    except OSError:
        environment = {os.fsencode(name): os.fsencode(value) for name, value in os.environ.items()}
        return {name: environment[name] for name in _LOCALE_VARIABLES if name in environment}
    found: Dict[bytes, bytes] = {}
    for entry in entries:
        name, _, value = entry.partition(b"=")
        if name in _LOCALE_VARIABLES and name not in found:
            found[name] = value
    return found


def name_form(fd: int) -> int:
    """Names go to a pipe or a file as stored. A terminal shows UTF-8 where
    its locale says so: the first of LC_ALL, LC_CTYPE and LANG that is set
    (not empty) names UTF-8. A Windows console is written as characters, so
    it shows every character."""
    if not is_terminal(fd):
        return NAMES_STORED
    if _WINDOWS:
        return NAMES_SCREEN_UTF8
    locale = _started_locale()
    for variable in _LOCALE_VARIABLES:
        value = locale.get(variable)
        if value:
            return NAMES_SCREEN_UTF8 if names_utf8(value) else NAMES_SCREEN_BYTES
    return NAMES_SCREEN_BYTES


def listing_form(fd: int) -> int:
    """The form of a listing's names to fd: their screen form at a terminal,
    else as stored, with the listing's own line ends as the host writes
    report text."""
    form = name_form(fd)
    if form != NAMES_STORED:
        return form
    return NAMES_STORED_CRLF if _WINDOWS else NAMES_STORED


def write_all(fd: int, data: Union[bytes, bytearray, memoryview]) -> int:
    """Writes data to fd, past any buffer of the interpreter's, in as few
    system calls as the system takes them. At a Windows console the bytes
    are UTF-8 and are written as their characters. Returns 0, or the errno
    of the write that failed (EIO when the system gave none)."""
    if _WINDOWS and is_terminal(fd):
        return _write_console(fd, bytes(data))
    view = memoryview(data)
    while view:
        try:
            wrote = os.write(fd, view)
        except OSError as error:
            return error.errno or errno.EIO
        if wrote <= 0:
            return errno.EIO
        view = view[wrote:]
    return 0


def _write_console(fd: int, data: bytes) -> int:
    # The text stream over a console writes characters, whatever its code page.
    stream = sys.stdout if fd == STDOUT else sys.stderr
    try:
        stream.write(data.decode("utf-8", "replace"))
        stream.flush()
    except (AttributeError, OSError) as error:
        return getattr(error, "errno", None) or errno.EIO
    return 0


def write_message(data: bytes) -> None:
    """Writes a message to standard error: report text, with CR LF line ends
    to a Windows pipe or file."""
    if _WINDOWS and not is_terminal(STDERR):
        data = data.replace(b"\n", b"\r\n")
    write_all(STDERR, data)


def system_reason(error: int) -> Optional[bytes]:
    """The system's text for the errno value error ("No such file or
    directory"); None for 0, when the system gave no reason."""
    return os.strerror(error).encode("utf-8", "replace") if error else None


class Output:
    """Standard output in whole lines: what is written is gathered and handed
    to the system in as few writes as the buffer allows, each starting at a
    line start and ending at a line end. A line that fits in the buffer goes
    out in one write, with as many whole lines before it as fit; a longer
    one goes out in as few writes as its pieces take. To a pipe the buffer
    holds PIPE_BUF bytes, the most that a pipe takes in one piece, so that
    the lines of programs writing one pipe at once (xargs -P) never mix."""

    def __init__(self, fd: int) -> None:
        self.fd = fd
        self.capacity = PIPE_AT_ONCE if is_pipe(fd) else BUFFER_SIZE
        self.held = bytearray()
        self.long_line = False  # inside a line longer than the buffer, part of which is out
        self.crlf = _WINDOWS and not is_terminal(fd)  # report text's line ends as CR LF
        self.error = 0  # the errno of the first write that failed
        self.failed = False  # a write failed: nothing more is written

    def _send(self, data: Union[bytes, bytearray, memoryview]) -> None:
        if self.failed or not data:
            return
        self.error = write_all(self.fd, data)
        self.failed = self.error != 0

    def _send_held(self) -> None:
        self._send(self.held)
        del self.held[:]

    def put_bytes(self, data: bytes) -> None:
        """Adds data exactly as given."""
        view = memoryview(data)
        at, size = 0, len(data)
        while at < size and not self.failed:
            if self.long_line:
                # The rest of a long line goes straight out, to its end.
                end = data.find(b"\n", at)
                self.long_line = end < 0
                part = size if end < 0 else end + 1
                self._send(view[at:part])
                at = part
                continue
            room = self.capacity - len(self.held)
            if size - at <= room:
                # Whole lines that fill half the buffer or more need no copy.
                if not self.held and data[-1] == 0x0A and 2 * (size - at) >= self.capacity:
                    self._send(view[at:])
                else:
                    self.held += view[at:]
                return
            # Not all of it fits: the whole lines that do go out with what is held.
            end = data.rfind(b"\n", at, at + room)
            if end >= 0:
                if self.held:
                    self.held += view[at : end + 1]
                    self._send_held()
                else:
                    self._send(view[at : end + 1])
                at = end + 1
                continue
            # No line of data ends within the room. Whole lines held go out,
            # and the start of the line they end before moves to the
            # buffer's start.
            held_end = self.held.rfind(b"\n")
            if held_end >= 0:
                self._send(bytes(self.held[: held_end + 1]))
                del self.held[: held_end + 1]
                continue
            # The line that stands at the buffer's start does not fit in it.
            self._send_held()
            self.long_line = True

    def put_text(self, text: bytes) -> None:
        """Adds report text, whose line ends are the host's own."""
        self.put_bytes(text.replace(b"\n", b"\r\n") if self.crlf else text)

    def flush(self) -> bool:
        """Writes out what is held. Returns False once any write has failed."""
        self._send_held()
        return not self.failed


class Writers:
    """The library's write callbacks over an Output: one for exact bytes and
    one for report text. A failed write is the library's VANTREL_ERROR_IO;
    anything else raised is raised again once the library has returned."""

    def __init__(self, out: Output) -> None:
        self.out = out
        self.failure: Optional[BaseException] = None
        self.bytes = write_fn(lambda _user, data, size: self._call(out.put_bytes, data, size))
        self.text = write_fn(lambda _user, data, size: self._call(out.put_text, data, size))

    def _call(self, put: Callable[[bytes], None], data: Any, size: int) -> int:
        try:
            put(ctypes.string_at(data, size))
            return 1 if self.out.failed else 0
        except BaseException as error:  # noqa: B036 - nothing may be raised into C
            self.failure = error
            return 1

    def done(self, status: int) -> int:
        failure, self.failure = self.failure, None
        if failure is not None:
            raise failure
        return int(status)


def shown(name: bytes, form: int) -> bytes:
    """name as it shows in form."""
    out = ctypes.create_string_buffer(4 * len(name) + 1)
    size = lib.vantrel_screen_name(name, len(name), form, out)
    return out.raw[:size]


class Run:
    """What the run shares."""

    def __init__(self, options: Options) -> None:
        self.options = options
        self.program = program_name().encode("utf-8")
        self.error_form = name_form(STDERR)  # of names on standard error
        self.out = Output(STDOUT)
        self.writers = Writers(self.out)
        self.out_form = NAMES_STORED  # of names and JSON on standard output
        self.list_form = NAMES_STORED  # of the listing's names
        self.headings = False
        self.heading_written = False  # the empty line goes before each later one
        self.input_read = False  # standard input has been listed
        self.listed = True  # every FILE so far

    def say(self, line: bytes) -> None:
        """Writes "PROGRAM: " and line on standard error."""
        write_message(self.program + b": " + line)

    def say_failure(self, file: bytes, status: int, reason: Optional[bytes]) -> None:
        """Says that FILE could not be listed, once what standard output
        holds has gone out, so that at a terminal it stands where it
        happened; after a write error, nothing more is said but that."""
        if not self.out.flush():
            return
        line = shown(file, self.error_form) + b": " + _library.status_message(status).encode("utf-8")
        if reason is not None:
            line += b" (" + reason[:MOST_OF_A_REASON] + b")"
        self.say(line + b"\n")

    def write_error(self) -> int:
        """Says that standard output could not be written, and gives the
        status."""
        reason = system_reason(self.out.error) or b""
        self.say(b"write error: " + reason[:MOST_OF_A_REASON] + b"\n")
        return 1

    def put_heading(self, file: bytes) -> None:
        if not self.headings:
            return
        self.out.put_text(b"\n==> " if self.heading_written else b"==> ")
        self.out.put_text(b"standard input" if file == b"-" else shown(file, self.out_form))
        self.out.put_text(b" <==\n")
        self.heading_written = True

    def open(self, file: bytes) -> Tuple[int, Optional[int], int]:
        """Opens FILE: the status, the archive when it opened, and the
        system's reason (an errno value, 0 for none) for a failure. Standard
        input is read once, from where it stands: a later "-" finds nothing
        left, which opens as an empty archive does."""
        archive = c_void_p()
        if file == b"-" and self.input_read:
            status = lib.vantrel_open_memory(None, 0, byref(archive))
        elif file == b"-":
            self.input_read = True
            status = lib.vantrel_open_fd(STDIN, byref(archive))
        else:
            status = lib.vantrel_open_file(file, byref(archive))
        reason = ctypes.get_errno()
        return int(status), archive.value, reason

    def list_text(self, file: bytes, archive: int) -> Tuple[int, int]:
        """The text form: the heading, the header's lines at once, then the
        listing. Returns the status the FILE came to, and the reason."""
        self.put_heading(file)
        self.writers.done(lib.vantrel_write_header(archive, self.writers.text, None))
        # From a pipe the table may come much later, or its writer may wait
        # to see the header first: show the header now.
        self.out.flush()
        status = int(lib.vantrel_read_banks(archive))
        reason = ctypes.get_errno()
        if status == OK:
            wrote = self.writers.done(
                lib.vantrel_write_banks(archive, 0, SIZE_MAX, self.list_form, self.writers.bytes, None)
            )
            # A write that failed is the run's write error, not the FILE's.
            status = OK if wrote == IO_ERROR else wrote
            if status != OK:
                # Memory ran out for the listing: the system gave no reason,
                # and errno holds none of this failure's.
                reason = 0
        return status, reason

    def list_json(
        self, file: bytes, status: int, archive: Optional[int], reason: int
    ) -> Tuple[int, int]:
        """The JSON form: the FILE's lines, or its error object."""
        writers = self.writers
        if status == OK:
            status = int(lib.vantrel_read_banks(archive))
            reason = ctypes.get_errno()
        if status == OK:
            wrote = lib.vantrel_write_json_as(
                archive, file, len(file), self.options.layout, self.out_form, writers.bytes, None
            )
        else:
            wrote = lib.vantrel_write_json_error(
                archive, file, len(file), status, system_reason(reason), self.out_form,
                writers.bytes, None,
            )
        if writers.done(wrote) == OUT_OF_MEMORY and status == OK:
            status = int(wrote)
            reason = 0
            # The error object takes far less memory than the listing.
            writers.done(
                lib.vantrel_write_json_error(
                    archive, file, len(file), status, None, self.out_form, writers.bytes, None
                )
            )
        return status, reason

    def list_csv(self, file: bytes, archive: int) -> Tuple[int, int]:
        """The CSV form: the FILE's rows. A FILE that fails has none."""
        status = int(lib.vantrel_read_banks(archive))
        reason = ctypes.get_errno()
        if status == OK:
            wrote = self.writers.done(
                lib.vantrel_write_csv(archive, file, len(file), self.out_form, self.writers.bytes, None)
            )
            # A write that failed is the run's write error, not the FILE's.
            status = OK if wrote == IO_ERROR else wrote
            if status != OK:
                reason = 0
        return status, reason

    def list_one(self, file: bytes) -> None:
        """Lists one FILE. Its failure is its own: the others are still
        listed."""
        archive: Optional[int] = None
        try:
            status, archive, reason = self.open(file)
            if self.options.json:
                status, reason = self.list_json(file, status, archive, reason)
            elif status == OK and self.options.csv:
                assert archive is not None
                status, reason = self.list_csv(file, archive)
            elif status == OK:
                assert archive is not None
                status, reason = self.list_text(file, archive)
        except MemoryError:
            status, reason = OUT_OF_MEMORY, 0
        finally:
            lib.vantrel_close(archive)
        if self.out.failed:
            return  # the run's write error, said once
        if status != OK:
            self.listed = False
            self.say_failure(file, status, system_reason(reason))


def run(arguments: Sequence[bytes]) -> int:
    options = read_options(arguments)
    program = program_name()
    if not options.help and not options.version and options.wrong:
        message = program.encode("utf-8") + b": " + shown(options.wrong, name_form(STDERR)) + b"\n"
        write_message(message + HINT.format(program=program).encode("utf-8"))
        return 2

    listing = Run(options)
    out = listing.out
    if options.help or options.version:
        text = USAGE.format(program=program) if options.help else "%s %s\n" % (program, _library.version())
        out.put_text(text.encode("utf-8"))
        return 0 if out.flush() else listing.write_error()
    listing.out_form = name_form(STDOUT)
    listing.list_form = listing_form(STDOUT)
    listing.headings = options.headings == HEADINGS_ALWAYS or (
        options.headings == HEADINGS_WHEN_SEVERAL and len(options.files) > 1
    )
    if options.csv:
        # One header row for the whole run, whatever its FILEs come to.
        listing.writers.done(lib.vantrel_write_csv_header(listing.writers.bytes, None))
    for file in options.files:
        listing.list_one(file)
        if out.failed:
            break
    if not out.flush():
        return listing.write_error()
    return 0 if listing.listed else 1


def main(arguments: Optional[Sequence[Union[str, bytes]]] = None) -> int:
    """Runs the program over arguments (by default the command line's), each
    taken as the bytes it was given as; returns the exit status."""
    given = sys.argv[1:] if arguments is None else arguments
    try:
        return run([file_name_bytes(argument) for argument in given])
    except MemoryError:
        # Memory ran out before any FILE: for the arguments, or the buffers.
        message = _library.status_message(OUT_OF_MEMORY)
        write_message(("%s: %s\n" % (program_name(), message)).encode("utf-8"))
        return 1
