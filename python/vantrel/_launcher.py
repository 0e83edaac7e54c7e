"""python3 -m vantrel, and the wheel's vantrel-list command: the real
vantrel-list, run with the same arguments. On POSIX systems the interpreter
becomes that program (exec), so that its status, its streams and the signals
it meets are the program's own; on Windows it runs as a child whose exit code
is passed on."""

from __future__ import annotations

import os
import signal
import sys

TYPE_CHECKING = False  # true for type checkers only: typing is not imported at run time

if TYPE_CHECKING:
    from typing import List, NoReturn, Optional

PROGRAM = "vantrel-list.exe" if os.name == "nt" else "vantrel-list"

NOT_FOUND = (
    "python3 -m vantrel: vantrel-list not found: install the vantrel wheel "
    "(pip install vantrel-VERSION-py3-none-linux_x86_64.whl) or the vantrel package "
    "(apt install vantrel), or put vantrel-list on PATH\n"
)


def _runnable(path: str) -> bool:
    return os.path.isfile(path) and os.access(path, os.X_OK)


def _loaded_library() -> Optional[str]:
    """The path of the library the package loaded, when it was loaded by
    path (VANTREL_LIBRARY, or the package's own folder); None when the
    system found it by name, or none loaded."""
    try:
        from ._library import loaded_from
    except ImportError:
        return None
    return loaded_from if os.path.dirname(loaded_from) else None


def _is_this_script(path: str) -> bool:
    """Whether path is the script running now: the wheel's vantrel-list
    command, which is on PATH itself."""
    try:
        return os.path.samefile(path, sys.argv[0])
    except (OSError, IndexError, TypeError, ValueError):
        return False


def find_program() -> Optional[str]:
    """vantrel-list: the one shipped inside the package, else the one beside
    the library the package loaded, else the first on PATH that is not this
    very script."""
    places = [os.path.dirname(os.path.abspath(__file__))]
    library = _loaded_library()
    if library is not None:
        places.append(os.path.dirname(os.path.abspath(library)))
    for place in places:
        candidate = os.path.join(place, PROGRAM)
        if _runnable(candidate):
            return candidate
    for place in os.get_exec_path():
        candidate = os.path.join(place, PROGRAM)
        if _runnable(candidate) and not _is_this_script(candidate):
            return candidate
    return None


def _run_child(command: List[str]) -> int:
    """Windows: the program as a child, Ctrl-C left to it (the console
    gives it to both), and its exit code."""
    import subprocess

    child = subprocess.Popen(command)
    while True:
        try:
            return child.wait()
        except KeyboardInterrupt:
            continue


def main() -> NoReturn:
    program = find_program()
    if program is None:
        sys.stderr.write(NOT_FOUND)
        sys.stderr.flush()
        sys.exit(2)
    command = [program, *sys.argv[1:]]
    if os.name == "nt":
        sys.exit(_run_child(command))
    # The interpreter ignores SIGPIPE and SIGXFSZ as it starts; the program
    # gets them at their defaults, as every program that Python starts does
    # (subprocess's restore_signals). What the interpreter does with SIGINT
    # ends at exec; a SIGINT the caller ignored stays ignored.
    for name in ("SIGPIPE", "SIGXFSZ"):
        if hasattr(signal, name):
            signal.signal(getattr(signal, name), signal.SIG_DFL)
    sys.stdout.flush()
    sys.stderr.flush()
    # Arguments go back to the bytes they were given as (os.fsencode undoes
    # the interpreter's decoding, undecodable bytes included).
    os.execv(program, [os.fsencode(argument) for argument in command])
