"""Vantrel's reader for Python: the header and the bank table of BIGB
archives, read by libvantrel.

    import vantrel

    with vantrel.open("music.big") as archive:
        print(archive.header.version)
        for bank in archive.banks:
            print(bank.name, bank.entries)

Every failure raises vantrel.VantrelError, whose .code is a vantrel.Status
and whose message is the console's.
"""

from ._archive import Archive, open, open_header
from ._records import Bank, Header, Status, VantrelError
from ._table import Banks

__version__ = "1.0.0"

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
