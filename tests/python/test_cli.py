"""python3 -m vantrel against the real vantrel-list, on the same archives
and command lines: the same output, byte for byte, the same lines on
standard error (under its own name), and the same status."""

import array
import fcntl
import json
import os
import pty
import select
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import termios
import time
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
work = None  # the working directory of the command-line tables, see make_work

BOTH = ([VANTREL_LIST], PYTHON_PROGRAM)

# Names far longer than any path: one with a control at its end, one of
# controls, escaped each in full, and one of two-byte characters.
LONG_NAMES = [b"x" * 20000 + b"\x01", b"\x01" * 12000, b"x" + b"\xc3\xa9" * 12000]
NOT_UTF8 = b"caf\xe9 \x1b.big"


def make_work() -> str:
    """A working directory holding the sample, damaged archives, a file that
    is no archive, one too short for a header, a folder, an archive with a
    long listing, one named in bytes that are not UTF-8, and one whose bank
    name is not UTF-8."""
    folder = tempfile.mkdtemp(prefix="vantrel-python-cli-")
    contents = {
        "a.big": SAMPLE,
        "damaged.big": archive([(b"only", 1, 2, 3, 4, 5)], count=3),
        "far.big": archive(address=1000, version=5, unknown=-6),
        "text.txt": b"not an archive at all",
        "short.big": b"BIGB",
        "names.big": archive([(b"caf\xe9\x1b", 1, -2, 3, -4, 5)]),
        "long.big": archive([(b"n" * 50, 1, 2, 3, 4, 5)] * 3000),
    }
    for name, data in contents.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
    with open(os.path.join(os.fsencode(folder), NOT_UTF8), "wb") as out:
        out.write(SAMPLE)
    os.mkdir(os.path.join(folder, "dir.big"))
    return folder


def setUpModule() -> None:
    global corpus, work
    corpus = Corpus()
    work = make_work()


def tearDownModule() -> None:
    corpus.remove()
    shutil.rmtree(work, ignore_errors=True)


def ignore_sigpipe() -> None:
    signal.signal(signal.SIGPIPE, signal.SIG_IGN)


def ignore_sigint() -> None:
    signal.signal(signal.SIGINT, signal.SIG_IGN)


def default_sigint() -> None:
    # As a shell starts a program in the foreground, whatever the tests' own
    # caller ignores (nohup, a job started with &).
    signal.signal(signal.SIGINT, signal.SIG_DFL)


def block_sigpipe() -> None:
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGPIPE})


def at_offset(path: str, offset: int):
    """Opens path, standing offset bytes in: a standard input that can be
    positioned and does not stand at its start."""

    def opened():
        file = open(path, "rb")
        file.seek(offset)
        return file

    return opened


class SameAsVantrelList(unittest.TestCase):
    def check(self, arguments, stdin=b"", **options) -> None:
        options.setdefault("cwd", work)
        with self.subTest(arguments=arguments[:8], stdin=stdin if isinstance(stdin, bytes) else "file"):
            listed = vantrel_list(*arguments, stdin=stdin, **options)
            python = python_vantrel(*arguments, stdin=stdin, **options)
            self.assertEqual(python.out, as_python_says(listed.out))
            self.assertEqual(python.err, as_python_says(listed.err))
            self.assertEqual(python.status, listed.status)

    def test_each_archive_of_the_corpus(self) -> None:
        paths = [
            *corpus.paths("intact").values(),
            *corpus.paths("damaged").values(),
            corpus.names,
        ]
        for path in paths:
            for form in ([], ["--json"]):
                self.check([*form, path])
        # All at once, in every form: the headings, the status of a run in
        # which some fail, each layout of the JSON.
        for form in ([], ["-q"], ["--json"], ["--banks"], ["--no-banks"]):
            self.check([*form, *paths])

    def test_options(self) -> None:
        # Short forms, prefixes of long ones, the last of -v/-q and of
        # --banks/--no-banks counting; each wrong one named, with the hint.
        for arguments in (
            ["--help"],
            ["-h"],
            ["--hel"],
            ["a.big", "--help"],
            ["--help", "--x"],
            ["--version", "--help"],
            ["-Vh"],
            ["-hV", "a.big"],
            ["--version"],
            ["-V"],
            ["--vers"],
            ["-jV", "a.big"],
            ["-j", "a.big"],
            ["--js", "a.big"],
            ["-jv", "a.big", "far.big"],
            ["--ban", "a.big"],
            ["--no-b", "a.big"],
            ["--banks", "-j", "a.big"],
            ["--banks", "--no-banks", "a.big"],
            ["--no-banks", "--banks", "a.big", "names.big"],
            ["-vq", "a.big", "a.big"],
            ["-qv", "a.big"],
            ["--headings", "a.big"],
            ["--no-h", "a.big", "a.big"],
            ["a.big", "--", "--json"],
            ["--", "-x"],
            ["-", "--json"],
            [],
            ["--json"],
            ["--"],
            [""],
            ["--jsn", "a.big"],
            ["--JSON", "a.big"],
            ["a.big", "--x=1"],
            ["--json=x", "a.big"],
            ["--js=", "a.big"],
            ["--h", "a.big"],
            ["--no-", "a.big"],
            ["--=", "a.big"],
            ["-x", "a.big"],
            ["-jx", "a.big"],
            ["--x", "--help"],
            ["-", "-\xe9"],
            [b"--caf\xe9\x1b[2J", "a.big"],
        ):
            self.check(arguments)

    def test_failures_said_once_with_their_reasons(self) -> None:
        # Each kind of failure, in the text form and in every JSON layout:
        # a missing file, a folder, a path through a file, names too long, a
        # damaged table after its header, no archive, too short.
        failing = [
            "missing.big",
            "dir.big",
            "a.big/x",
            *LONG_NAMES,
            "damaged.big",
            "far.big",
            "text.txt",
            "short.big",
        ]
        for form in ([], ["-v"], ["--json"], ["--banks"], ["--no-banks"]):
            for file in failing:
                self.check([*form, file])
            self.check([*form, "a.big", *failing, NOT_UTF8, "names.big", "a.big"])

    def test_standard_input(self) -> None:
        table_in_header = archive(address=12) + b"\0" * 8
        damaged = archive([(b"only", 1, 2, 3, 4, 5)], count=3)
        commands = (
            ["-"],
            ["-", "-"],
            ["-v", "-"],
            ["-j", "-", "-"],
            ["--banks", "-"],
            ["--no-banks", "-", "-"],
            ["-", "a.big", "-"],
        )
        # From a pipe: read forward, once.
        for data in (SAMPLE, table_in_header, damaged, b"BIGB", b""):
            for arguments in commands:
                self.check(arguments, stdin=data)
        # From a file standing past its start: the archive starts there,
        # and a second "-" finds nothing left, as from a pipe.
        for data in (SAMPLE, archive([(b"here", 1, 2, 3, 4, 5)], gap=b"\xaa" * 100), damaged):
            path = os.path.join(work, "prefixed.big")
            with open(path, "wb") as out:
                out.write(b"8 bytes!" + data)
            for arguments in commands:
                self.check(arguments, stdin=at_offset(path, 8))

    def test_a_closed_standard_input(self) -> None:
        runs = []
        for command in BOTH:
            done = subprocess.run(
                ["/bin/sh", "-c", 'exec "$@" <&-', "sh", *command, "--json", "-", "-"],
                stdout=subprocess.PIPE,
                stderr=subprocess.PIPE,
                cwd=work,
            )
            runs.append((done.returncode, done.stdout, as_python_says(done.stderr)))
        self.assertEqual(runs[1], runs[0])
        self.assertIn(b"Bad file descriptor", runs[0][1])

    def test_a_read_that_fails_after_the_header(self) -> None:
        # Standard input is a connection that is reset once the header has
        # been taken: the table's read fails, with the system's reason.
        for arguments in (["-"], ["--json", "-"], ["--banks", "-"]):
            runs = []
            for command in BOTH:
                with socket.create_server(("127.0.0.1", 0)) as server:
                    reader = socket.create_connection(server.getsockname())
                    sender, _ = server.accept()
                process = subprocess.Popen(
                    [*command, *arguments], stdin=reader, stdout=subprocess.PIPE, stderr=subprocess.PIPE
                )
                sender.sendall(SAMPLE[:16])
                # The program and this process share the reading end: once
                # nothing is left unread there, the program has the header.
                unread = array.array("i", [1])
                while unread[0] > 0:
                    fcntl.ioctl(reader.fileno(), termios.FIONREAD, unread)
                    time.sleep(0.001)
                sender.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                sender.close()
                reader.close()
                out, err = process.communicate()
                runs.append((process.returncode, out, as_python_says(err)))
            with self.subTest(arguments=arguments):
                self.assertEqual(runs[1], runs[0])
                self.assertIn(b": -: IO Error (Connection reset by peer)\n", runs[0][2])

    def test_a_non_blocking_pipe_is_waited_on(self) -> None:
        # The table is written only once the header's lines are out, so the
        # program has met the empty pipe by then.
        listing = vantrel_list("a.big", cwd=work).out
        header = listing[: listing.index(b"\nRETURNING")]
        for command in BOTH:
            with self.subTest(command=command[-1]):
                read_end, write_end = os.pipe()
                os.set_blocking(read_end, False)
                process = subprocess.Popen([*command, "-"], stdin=read_end, stdout=subprocess.PIPE, cwd=work)
                os.close(read_end)
                os.write(write_end, SAMPLE[:16])
                seen = b""
                while len(seen) < len(header):
                    piece = os.read(process.stdout.fileno(), 4096)
                    if not piece:
                        break
                    seen += piece
                self.assertEqual(seen, header)
                os.write(write_end, SAMPLE[16:])
                os.close(write_end)
                seen += process.stdout.read()
                process.stdout.close()
                self.assertEqual(process.wait(), 0)
                self.assertEqual(seen, listing)

    def test_output_that_cannot_be_written(self) -> None:
        # A long report fails while it is written, a short one only at the
        # last flush, or before the next FILE's message: one message, status
        # 1, and nothing more about the FILEs that follow.
        commands = (
            ["long.big"],
            ["--json", "long.big"],
            ["--banks", "long.big"],
            ["--json", "a.big"],
            ["a.big", "a.big"],
            ["a.big", "missing.big"],
            ["--json", "long.big", "missing.big"],
            ["--version"],
            ["--help"],
        )

        def full():
            return open("/dev/full", "wb")

        def closed_pipe():
            read_end, write_end = os.pipe()
            os.close(read_end)
            return os.fdopen(write_end, "wb")

        def gone_terminal():
            main, side = pty.openpty()
            os.close(main)
            return os.fdopen(side, "wb")

        # Python ignores SIGPIPE before any of its code runs, so that
        # python3 -m vantrel cannot see a SIGPIPE ignored by its caller; one
        # blocked it sees, and vantrel-list says the same either way.
        kinds = (
            ("/dev/full", full, None, None),
            ("a closed pipe", closed_pipe, ignore_sigpipe, block_sigpipe),
            ("a closed pipe, SIGPIPE blocked", closed_pipe, block_sigpipe, block_sigpipe),
            ("a terminal that has gone", gone_terminal, None, None),
        )
        for arguments in commands:
            for kind, make, for_list, for_python in kinds:
                with self.subTest(arguments=arguments, stdout=kind):
                    runs = []
                    for command, setup in ((VANTREL_LIST, for_list), (PYTHON_PROGRAM, for_python)):
                        command = [command] if isinstance(command, str) else command
                        with make() as out:
                            done = subprocess.run(
                                [*command, *arguments],
                                stdout=out,
                                stderr=subprocess.PIPE,
                                cwd=work,
                                preexec_fn=setup,
                            )
                        runs.append((done.returncode, as_python_says(done.stderr)))
                    self.assertEqual(runs[1], runs[0])
                    self.assertEqual(runs[0][0], 1)
                    self.assertRegex(runs[0][1], rb"^[^\n]*: write error: [A-Z][^\n]*\n\Z")

    def test_a_reader_that_stops_early(self) -> None:
        # With SIGPIPE at its default, as a shell gives it, the program ends
        # by it, as vantrel-list does.
        statuses = []
        for command in BOTH:
            reader = subprocess.Popen(["head", "-c", "10"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
            done = subprocess.run([*command, "long.big"], stdout=reader.stdin, stderr=subprocess.PIPE, cwd=work)
            reader.stdin.close()
            reader.wait()
            statuses.append((done.returncode, done.stderr))
        self.assertEqual(statuses[1], statuses[0])
        self.assertEqual(statuses[0][0], -signal.SIGPIPE)
        # A caller's SIGPIPE ignored is not seen (see above): the signal
        # still ends python3 -m vantrel, as the docs say.
        read_end, write_end = os.pipe()
        os.close(read_end)
        with os.fdopen(write_end, "wb") as out:
            done = subprocess.run([*PYTHON_PROGRAM, "a.big"], stdout=out, cwd=work, preexec_fn=ignore_sigpipe)
        self.assertEqual(done.returncode, -signal.SIGPIPE)

    def test_ctrl_c(self) -> None:
        # Ctrl-C ends the program at once, as it does vantrel-list, unless
        # the caller had it ignored (a job started with &). It comes while
        # the program waits for the table, its header shown.
        listing = vantrel_list("a.big", cwd=work).out
        header = b"".join(listing.splitlines(keepends=True)[:2])
        for setup in (default_sigint, ignore_sigint):
            runs = []
            for command in BOTH:
                process = subprocess.Popen(
                    [*command, "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, preexec_fn=setup
                )
                process.stdin.write(SAMPLE[:16])
                process.stdin.flush()
                seen = b""
                while seen.count(b"\n") < 2:
                    seen += os.read(process.stdout.fileno(), 4096)
                process.send_signal(signal.SIGINT)
                try:
                    process.stdin.write(SAMPLE[16:])
                    process.stdin.close()
                except BrokenPipeError:  # ended by the signal
                    pass
                seen += process.stdout.read()
                process.stdout.close()
                runs.append((process.wait(), seen))
            self.assertEqual(runs[1], runs[0])
            self.assertEqual(runs[0], (0, listing) if setup is ignore_sigint else (-signal.SIGINT, header))

    def test_parallel_runs_into_one_pipe_never_mix_lines(self) -> None:
        # Four runs writing one pipe at once, as xargs -P runs them, each
        # far more than the pipe holds, in lines of some 3.3 KiB. The pipe
        # is read a piece at a time, so that it stays full and the writers
        # wait for room in the middle of what they write.
        folder = tempfile.mkdtemp(prefix="vantrel-python-parallel-")
        try:
            data = archive([(b"bank_%d" % index, index, 1, 2, 3, 4) for index in range(30)])
            for index in range(2000):
                with open(os.path.join(folder, "archive_%d.big" % index), "wb") as out:
                    out.write(data)
            process = subprocess.Popen(
                [
                    "/bin/sh",
                    "-c",
                    "find . -name '*.big' -print0 | xargs -0 -n50 -P4 \"$@\" --json",
                    "sh",
                    *PYTHON_PROGRAM,
                ],
                stdout=subprocess.PIPE,
                cwd=folder,
            )
            written = bytearray()
            while True:
                piece = os.read(process.stdout.fileno(), 4096)
                if not piece:
                    break
                written += piece
                time.sleep(0.0001)
            process.stdout.close()
            self.assertEqual(process.wait(), 0)
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        lines = bytes(written).split(b"\n")
        self.assertEqual(lines.pop(), b"")
        self.assertEqual(len(lines), 2000)
        broken = 0
        for line in lines:
            try:
                broken += len(json.loads(line)["banks"]) != 30
            except ValueError:
                broken += 1
        self.assertEqual(broken, 0)


def on_terminal(command, environment, stream: str) -> bytes:
    """What command shows on a terminal that is its standard output, its
    standard error or both (stream "out", "err" or "both"); the other goes
    to the null device."""
    main, side = pty.openpty()
    streams = {
        "out": {"stdout": side, "stderr": subprocess.DEVNULL},
        "err": {"stdout": subprocess.DEVNULL, "stderr": side},
        "both": {"stdout": side, "stderr": side},
    }[stream]
    process = subprocess.Popen(command, env=environment, cwd=work, **streams)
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


def with_locale(locale):
    environment = {k: v for k, v in os.environ.items() if k not in ("LANG", "LC_ALL", "LC_CTYPE")}
    environment.update(locale)
    return environment


class AtATerminal(unittest.TestCase):
    """Names at a terminal: in their screen form, as the locale says, in the
    listing, the headings and the messages; JSON that holds no byte above
    0x7F where the locale is not UTF-8."""

    LOCALES = (
        {"LANG": "C.UTF-8"},
        {"LC_CTYPE": "UTF-8"},  # the form macOS sets
        {"LANG": "en_US.utf8@euro"},  # not installed: the interpreter falls back to C
        {"LC_ALL": "C"},
        {"LC_ALL": "en_US.ISO-8859-1", "LANG": "C.UTF-8"},
        {"LC_ALL": "", "LANG": "C.UTF-8"},
        {},
    )

    def compare(self, arguments, locale, stream: str) -> bytes:
        environment = with_locale(locale)
        listed = on_terminal([VANTREL_LIST, *arguments], environment, stream)
        python = on_terminal([*PYTHON_PROGRAM, *arguments], environment, stream)
        self.assertNotIn(b"\x1b", listed)
        self.assertEqual(python, as_python_says(listed))
        return listed

    def test_names_on_a_screen(self) -> None:
        hostile = os.path.join(os.fsencode(corpus.dir), b"no \x1b[2J\xe2\x80\xae file")
        for locale in self.LOCALES:
            for stream, arguments in (
                ("out", [corpus.names]),
                ("out", ["-v", NOT_UTF8, "names.big"]),
                ("both", [corpus.names, hostile, "damaged.big", b"\xc3\x9b\xc2\x9b.big"]),
                ("err", [hostile]),
                ("err", [b"--caf\xe9\x1b[2J\xe2\x80\xae", "a.big"]),
            ):
                with self.subTest(locale=locale, stream=stream, arguments=arguments):
                    self.compare(arguments, locale, stream)

    def test_json_at_a_terminal(self) -> None:
        names = os.path.join(work, "hidden.big")
        with open(names, "wb") as out:
            out.write(
                archive(
                    [
                        (b"caf\xc3\xa9\xc2\x9b2J\xe2\x80\xa8\xf0\x9f\x98\x80\xff", 1, 2, 3, 4, 5),
                        (b"a\xe1\xa0\x8eb\xf3\xa0\x80\x81\xc2\xad", 6, 7, 8, 9, 10),
                    ]
                )
            )
        for locale, utf8 in (({"LC_ALL": "C.UTF-8"}, True), ({"LC_ALL": "C"}, False)):
            for option in ("--json", "--banks", "--no-banks"):
                arguments = [option, "hidden.big", corpus.names, b"\xc3\x9b.big", "damaged.big"]
                with self.subTest(locale=locale, option=option):
                    listed = self.compare(arguments, locale, "out")
                    self.assertEqual(max(listed) < 0x80, not utf8)


if __name__ == "__main__":
    unittest.main()
