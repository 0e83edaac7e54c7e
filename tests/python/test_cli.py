"""python3 -m vantrel against the real vantrel-list, on the same archives
and command lines: the same output, byte for byte, the same lines on
standard error (under its own name), and the same status."""

import os
import pty
import select
import subprocess
import unittest

from support import (
    PYTHON_PROGRAM,
    SAMPLE,
    VANTREL_LIST,
    Corpus,
    archive,
    as_python_says,
    python_vantrel,
    vantrel_list,
)

corpus = None  # the module's archives, made by setUpModule


def setUpModule() -> None:
    global corpus
    corpus = Corpus()


def tearDownModule() -> None:
    corpus.remove()


class SameAsVantrelList(unittest.TestCase):
    def check(self, arguments, stdin: bytes = b"", **options) -> None:
        with self.subTest(arguments=arguments):
            listed = vantrel_list(*arguments, stdin=stdin, **options)
            python = python_vantrel(*arguments, stdin=stdin, **options)
            self.assertEqual(python.out, as_python_says(listed.out))
            self.assertEqual(python.err, as_python_says(listed.err))
            self.assertEqual(python.status, listed.status)

    def test_each_archive_of_the_corpus(self) -> None:
        for kind in ("intact", "damaged"):
            for path in corpus.paths(kind).values():
                for form in ([], ["--json"]):
                    self.check([*form, path])
        for form in ([], ["--json"]):
            self.check([*form, corpus.names])

    def test_command_lines(self) -> None:
        intact = corpus.paths("intact")
        damaged = corpus.paths("damaged")
        missing = os.path.join(corpus.dir, "missing.big")
        several = [intact["sample"], missing, damaged["count_huge"], intact["empty_table"]]
        not_utf8 = os.fsdecode(os.path.join(os.fsencode(corpus.dir), b"caf\xe9 \x1b.big"))
        with open(not_utf8, "wb") as out:
            out.write(SAMPLE)
        for arguments in (
            several,
            ["--json", *several],
            [intact["sample"], "--json", intact["two_banks"]],
            ["--", "--json", intact["sample"]],
            ["-x"],
            ["--", "-x"],
            [""],
            [],
            ["--help"],
            ["--version"],
            ["--json", "--help", missing],
            ["--frobnicate", intact["sample"]],
            [not_utf8, intact["sample"]],
            ["--json", not_utf8],
            [corpus.dir],
        ):
            self.check(arguments)

    def test_standard_input(self) -> None:
        sample = corpus.paths("intact")["sample"]
        far = corpus.paths("intact")["far_table"]
        for data in (SAMPLE, archive(address=12) + b"\0" * 8, b"BIGB", b""):
            for arguments in (["-"], ["--json", "-"], ["-", sample, "-"]):
                self.check(arguments, stdin=data)
        # A file as standard input is read from where it stands.
        prefixed = corpus.file("prefixed.big", b"skip me" + SAMPLE)
        for arguments in (["-"], ["--json", "-", far]):
            outputs = []
            for command in ([VANTREL_LIST], PYTHON_PROGRAM):
                with open(prefixed, "rb") as stdin:
                    stdin.seek(7)
                    done = subprocess.run([*command, *arguments], stdin=stdin, stdout=subprocess.PIPE)
                outputs.append((done.returncode, done.stdout))
            self.assertEqual(outputs[1], outputs[0])
            self.assertEqual(outputs[0][0], 0)

    def test_output_that_cannot_be_written(self) -> None:
        sample = corpus.paths("intact")["sample"]
        long_listing = corpus.paths("intact")["thousands_of_long_names"]
        for arguments in ([sample], ["--json", sample], ["--version"]):
            with open("/dev/full", "wb") as full:
                self.check(arguments, stdout=full)
        # A reader that stops early: SIGPIPE, as for vantrel-list.
        statuses = []
        for command in ([VANTREL_LIST], PYTHON_PROGRAM):
            reader = subprocess.Popen(["head", "-c", "10"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
            done = subprocess.run([*command, long_listing], stdout=reader.stdin, stderr=subprocess.PIPE)
            reader.stdin.close()
            reader.wait()
            statuses.append((done.returncode, done.stderr))
        self.assertEqual(statuses[1], statuses[0])
        self.assertEqual(statuses[0][0], -13)


def on_terminal(command, environment, stream: str) -> bytes:
    """What command writes to a terminal that is its standard output or its
    standard error (stream "out" or "err"); the other goes to a pipe."""
    main, side = pty.openpty()
    terminal = {"stdout": side} if stream == "out" else {"stderr": side}
    other = {"stderr": subprocess.DEVNULL} if stream == "out" else {"stdout": subprocess.DEVNULL}
    process = subprocess.Popen(command, env=environment, **terminal, **other)
    os.close(side)
    shown = b""
    while True:
        ready, _, _ = select.select([main], [], [], 30)
        if not ready:
            break
        try:
            piece = os.read(main, 65536)
        except OSError:  # the terminal's other side has closed
            break
        if not piece:
            break
        shown += piece
    os.close(main)
    process.wait()
    return shown


class AtATerminal(unittest.TestCase):
    """Names at a terminal: in their screen form, as the locale says."""

    def test_names_on_a_screen(self) -> None:
        hostile = os.fsdecode(os.path.join(os.fsencode(corpus.dir), b"no \x1b[2J\xe2\x80\xae file"))
        for locale in ({"LANG": "C.UTF-8"}, {"LC_ALL": "C"}, {}):
            environment = {k: v for k, v in os.environ.items() if k not in ("LANG", "LC_ALL", "LC_CTYPE")}
            environment.update(locale)
            for stream, arguments in (("out", [corpus.names]), ("out", [corpus.names, hostile]), ("err", [hostile])):
                with self.subTest(locale=locale, stream=stream, arguments=arguments):
                    listed = on_terminal([VANTREL_LIST, *arguments], environment, stream)
                    python = on_terminal([*PYTHON_PROGRAM, *arguments], environment, stream)
                    self.assertNotIn(b"\x1b", listed)
                    self.assertEqual(python, as_python_says(listed))


if __name__ == "__main__":
    unittest.main()
