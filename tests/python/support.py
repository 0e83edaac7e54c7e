"""What the Python binding's tests share: the programs and the corpus they
are given, the archive builder, and runs of vantrel-list to compare with.

The environment names the real programs (ctest sets these):
  VANTREL_LIST    vantrel-list, the lister every answer is compared with
  VANTREL_CORPUS  vantrel-corpus, which writes the tests' named archives
and VANTREL_LIBRARY (when set) the library the binding loads.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from typing import Any, Callable, Dict, List, Tuple, Union

VANTREL_LIST = os.environ.get("VANTREL_LIST", "")
VANTREL_CORPUS = os.environ.get("VANTREL_CORPUS", "")

if not VANTREL_LIST or not VANTREL_CORPUS:
    raise unittest.SkipTest("VANTREL_LIST and VANTREL_CORPUS name the programs to compare with")

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from archives import ArchiveSpec, BankSpec, archive, build_archive, sample_spec  # noqa: E402,F401

SAMPLE_BANKS = [tuple(bank[:6]) for bank in sample_spec().banks]
SAMPLE = build_archive(sample_spec())


class Corpus:
    """The named archives that vantrel-corpus writes, in a directory of
    their own that lasts as long as the test module."""

    def __init__(self) -> None:
        self.dir = tempfile.mkdtemp(prefix="vantrel-python-")
        subprocess.run([VANTREL_CORPUS, self.dir], check=True)

    def paths(self, kind: str) -> Dict[str, str]:
        folder = os.path.join(self.dir, kind)
        return {
            name[: -len(".big")]: os.path.join(folder, name) for name in sorted(os.listdir(folder))
        }

    @property
    def names(self) -> str:
        """The archive of the name table's names, one a bank, in order."""
        return os.path.join(self.dir, "names.big")

    def name_table(self) -> List[Tuple[bytes, bytes, bytes, bytes]]:
        """The name rules' table, which the core's tests hold too: each
        name as stored, its forms on a screen that takes UTF-8 and on one
        that does not, and the text of its JSON "name" as UTF-8."""
        with open(os.path.join(self.dir, "screen_names.tsv"), encoding="ascii") as table:
            rows = [line.rstrip("\n").split("\t") for line in table if line.strip()]
        return [tuple(bytes.fromhex(column) for column in row) for row in rows]  # type: ignore[misc]

    def file(self, name: str, data: bytes) -> str:
        path = os.path.join(self.dir, name)
        with open(path, "wb") as out:
            out.write(data)
        return path

    def remove(self) -> None:
        shutil.rmtree(self.dir, ignore_errors=True)


class Run:
    def __init__(self, status: int, out: bytes, err: bytes) -> None:
        self.status = status
        self.out = out
        self.err = err

    def __repr__(self) -> str:
        return "Run(%d, out=%r, err=%r)" % (self.status, self.out[:300], self.err[:300])


def run(command: List[Union[str, bytes]], stdin: Union[bytes, Callable[[], Any]] = b"", **options) -> Run:
    """Runs command to its end: stdin is the bytes it reads from a pipe, or
    a function that opens what it reads (a file, positioned), called for
    this run alone."""
    options.setdefault("stdout", subprocess.PIPE)
    options.setdefault("stderr", subprocess.PIPE)
    if isinstance(stdin, bytes):
        done = subprocess.run(command, input=stdin, **options)
    else:
        with stdin() as opened:
            done = subprocess.run(command, stdin=opened, **options)
    return Run(done.returncode, done.stdout or b"", done.stderr or b"")


def vantrel_list(*arguments: Union[str, bytes], stdin=b"", **options) -> Run:
    return run([VANTREL_LIST, *arguments], stdin, **options)


PYTHON_PROGRAM = [sys.executable, "-m", "vantrel"]
