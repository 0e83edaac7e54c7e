"""Vantrel's reader for Python: the header and the bank table of BIGB
archives, read by libvantrel.

    import vantrel

    with vantrel.open("music.big") as archive:
        print(archive.header.version)
        for bank in archive.banks:
            print(bank.name, bank.entries)

Every failure raises vantrel.VantrelError, whose .code is a vantrel.Status
and whose message is the console's; .errno, .strerror and .filename give
the system's reason and the path, as OSError's do.

python3 -m vantrel runs the vantrel-list program with the same arguments.
"""

import sys as _sys

try:
    from ._archive import Archive, open, open_header
    from ._records import Bank, Header, Status, VantrelError
    from ._table import Banks
except ImportError:
    # python3 -m vantrel runs vantrel-list, which needs nothing of the
    # package but its launcher: let that run, and say what it finds. While
    # the interpreter looks for the module it runs, sys.argv[0] is "-m".
    if _sys.argv[:1] != ["-m"]:
        raise
else:
    # The public classes are vantrel's, in tracebacks, reprs and pickles.
    for _public in (Archive, Bank, Banks, Header, Status, VantrelError):
        _public.__module__ = __name__
    del _public

__version__ = "1.1.0"

__all__ = [
    "Archive",
    "Bank",
    "Banks",
    "Header",
    "Status",
    "VantrelError",
    "open",
    "open_header",
]
