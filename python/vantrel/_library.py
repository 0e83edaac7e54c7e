"""libvantrel, loaded with ctypes: the C API's records, callbacks and
functions as include/vantrel/vantrel.h declares them.

This module is the binding's one copy of the C header. The status values are
not copied: the library names each one (vantrel_status_name) and gives its
message (vantrel_status_message).
"""

from __future__ import annotations

import ctypes
import os
import sys
from ctypes import (
    CFUNCTYPE,
    POINTER,
    Structure,
    c_char,
    c_char_p,
    c_int,
    c_int32,
    c_int64,
    c_size_t,
    c_void_p,
)

TYPE_CHECKING = False  # true for type checkers only: typing is not imported at run time

if TYPE_CHECKING:
    from typing import List

# The major version of the C API this binding is written for. Within it, a
# newer library serves an older binding.
API_MAJOR = 1


class vantrel_header(Structure):
    _fields_ = [
        ("signature", c_char * 4),
        ("version", c_int32),
        ("bank_address", c_int32),
        ("unknown", c_int32),
    ]


class vantrel_bank(Structure):
    _fields_ = [
        ("name", c_char_p),
        ("name_size", c_size_t),
        ("id", c_int32),
        ("entries", c_int32),
        ("index_offset", c_int32),
        ("index_size", c_int32),
        ("block_size", c_int32),
    ]


class vantrel_bank_entry(Structure):
    _fields_ = [
        ("offset", c_int64),
        ("stored_name_size", c_int64),
    ]


# vantrel_name_form
NAMES_STORED = 0
NAMES_SCREEN_UTF8 = 1
NAMES_SCREEN_BYTES = 2
NAMES_STORED_CRLF = 3

# vantrel_json_layout
JSON_WHOLE = 0
JSON_HEADER = 1
JSON_PER_BANK = 2

read_fn = CFUNCTYPE(c_int64, c_void_p, c_int64, c_void_p, c_size_t)
write_fn = CFUNCTYPE(c_int, c_void_p, POINTER(c_char), c_size_t)

# The most a size_t holds: "every bank from first on".
SIZE_MAX = ctypes.c_size_t(-1).value

_archive = c_void_p
_status = c_int

_PROTOTYPES = {
    "vantrel_version": (c_char_p, []),
    "vantrel_status_message": (c_char_p, [_status]),
    "vantrel_status_name": (c_char_p, [_status]),
    "vantrel_open_file": (_status, [c_char_p, POINTER(_archive)]),
    "vantrel_open_fd": (_status, [c_int, POINTER(_archive)]),
    "vantrel_open_memory": (_status, [c_void_p, c_size_t, POINTER(_archive)]),
    "vantrel_open_reader": (_status, [read_fn, c_int64, c_void_p, POINTER(_archive)]),
    "vantrel_read_banks": (_status, [_archive]),
    "vantrel_archive_header": (POINTER(vantrel_header), [_archive]),
    "vantrel_archive_bank_count": (c_size_t, [_archive]),
    "vantrel_archive_banks": (c_size_t, [_archive, c_size_t, c_size_t, c_void_p]),
    "vantrel_close": (None, [_archive]),
    "vantrel_write_header": (_status, [_archive, write_fn, c_void_p]),
    "vantrel_write_banks": (_status, [_archive, c_size_t, c_size_t, c_int, write_fn, c_void_p]),
    "vantrel_write_json": (_status, [_archive, c_char_p, c_size_t, write_fn, c_void_p]),
    "vantrel_write_json_as": (
        _status,
        [_archive, c_char_p, c_size_t, c_int, c_int, write_fn, c_void_p],
    ),
    "vantrel_write_json_error": (
        _status,
        [_archive, c_char_p, c_size_t, _status, c_char_p, c_int, write_fn, c_void_p],
    ),
    "vantrel_screen_name": (c_size_t, [c_char_p, c_size_t, c_int, c_char_p]),
    "vantrel_archive_bank_entries": (c_size_t, [_archive, c_size_t, c_size_t, c_void_p]),
    "vantrel_write_csv_header": (_status, [write_fn, c_void_p]),
    "vantrel_write_csv": (_status, [_archive, c_char_p, c_size_t, c_int, write_fn, c_void_p]),
}


def library_names() -> List[str]:
    """The file names the library goes by on this host."""
    if os.name == "nt":
        return ["vantrel.dll"]
    if sys.platform == "darwin":
        return ["libvantrel.1.dylib"]
    return ["libvantrel.so.1"]


def _install_hint() -> str:
    if os.name == "nt":
        return (
            "put vantrel.dll from the Vantrel zip in %s, or set VANTREL_LIBRARY to its path"
            % os.path.dirname(os.path.abspath(__file__))
        )
    return (
        "install libvantrel1 (on Debian: apt install libvantrel1), or set "
        "VANTREL_LIBRARY to the path of libvantrel.so.1"
    )


def _load() -> ctypes.CDLL:
    """VANTREL_LIBRARY when it is set; otherwise the library in the package's
    own folder, if one is there, then as the system finds it."""
    given = os.environ.get("VANTREL_LIBRARY")
    if given:
        candidates = [given]
    else:
        here = os.path.dirname(os.path.abspath(__file__))
        names = library_names()
        beside = [os.path.join(here, name) for name in names]
        candidates = [path for path in beside if os.path.exists(path)] + names
    failures = []
    for candidate in candidates:
        try:
            # errno after a call is the system's reason for its failure.
            library = ctypes.CDLL(candidate, use_errno=True)
        except OSError as error:
            failures.append(str(error))
            continue
        try:
            for name, (restype, argtypes) in _PROTOTYPES.items():
                function = getattr(library, name)
                function.restype = restype
                function.argtypes = argtypes
        except AttributeError as error:
            failures.append("%s: %s" % (candidate, error))
            continue
        version = library.vantrel_version().decode("ascii", "replace")
        if version.split(".")[0] != str(API_MAJOR):
            failures.append("%s is version %s, not %d.x" % (candidate, version, API_MAJOR))
            continue
        return library
    raise ImportError(
        "vantrel: cannot load the Vantrel library (%s): %s" % ("; ".join(failures), _install_hint())
    )


lib = _load()


def status_name(status: int) -> str:
    return str(lib.vantrel_status_name(status).decode("ascii"))


def status_message(status: int) -> str:
    return str(lib.vantrel_status_message(status).decode("utf-8"))


def version() -> str:
    return str(lib.vantrel_version().decode("ascii"))


def status_value(name: str) -> int:
    """The status the library names name ("out_of_memory", say)."""
    return next(value for value in range(256) if status_name(value) == name)
