"""python3 -m vantrel runs the real vantrel-list: the same arguments reach
it, and its status, its streams and its signals are its own."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from support import PYTHON_PROGRAM, SAMPLE, VANTREL_LIST, archive, run, vantrel_list

POSIX = os.name == "posix"
NOT_UTF8 = b"caf\xe9 \x1b.big"

# The program compared with is also the one on PATH, where an installed
# vantrel-list is found when the library was found by the system.
LAUNCHING = dict(
    os.environ, PATH=os.path.dirname(os.path.abspath(VANTREL_LIST)) + os.pathsep + os.environ.get("PATH", "")
)


class PassesThrough(unittest.TestCase):
    @classmethod
    def setUpClass(cls) -> None:
        cls.dir = tempfile.mkdtemp(prefix="vantrel-python-cli-")
        for name, data in {
            b"a.big": SAMPLE,
            b"damaged.big": archive([(b"only", 1, 2, 3, 4, 5)], count=3),
            NOT_UTF8: archive([(b"caf\xe9", 1, 2, 3, 4, 5)]),
        }.items():
            with open(os.path.join(os.fsencode(cls.dir), name), "wb") as out:
                out.write(data)

    @classmethod
    def tearDownClass(cls) -> None:
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_arguments_status_and_streams(self) -> None:
        # (arguments, standard input): a listing, JSON, a damaged table and a
        # missing file in one run, a name that is not UTF-8, a wrong command
        # line, --help, and standard input.
        cases = [
            ([b"a.big"], b""),
            ([b"--json", b"a.big", b"damaged.big", b"missing.big"], b""),
            ([b"-jv", b"--", NOT_UTF8], b""),
            ([NOT_UTF8], b""),
            ([b"--no-such-option", b"a.big"], b""),
            ([b"--help"], b""),
            ([b"-"], SAMPLE),
            ([], b""),
        ]
        if not POSIX:
            cases = [(arguments, stdin) for arguments, stdin in cases if NOT_UTF8 not in arguments]
        for arguments, stdin in cases:
            with self.subTest(arguments=arguments):
                expected = vantrel_list(*arguments, stdin=stdin, cwd=self.dir)
                got = run([*PYTHON_PROGRAM, *arguments], stdin, cwd=self.dir, env=LAUNCHING)
                self.assertEqual(
                    (got.status, got.out, got.err), (expected.status, expected.out, expected.err)
                )
        self.assertNotEqual(expected.status, 0)  # the last case: no FILE

    @unittest.skipUnless(sys.platform.startswith("linux"), "tells the running program by /proc")
    def test_signals_are_the_programs_own(self) -> None:
        # The program waits on an empty pipe for its standard input, and is
        # sent SIGINT there: at its default it ends the program; ignored by
        # the caller, it stays ignored, and the program lists what comes.
        program = os.path.realpath(VANTREL_LIST)
        for disposition, status, out in [
            (signal.SIG_DFL, -signal.SIGINT, b""),
            (signal.SIG_IGN, 0, vantrel_list("-", stdin=SAMPLE).out),
        ]:
            with self.subTest(disposition=disposition):
                child = subprocess.Popen(
                    [*PYTHON_PROGRAM, "-"],
                    stdin=subprocess.PIPE,
                    stdout=subprocess.PIPE,
                    stderr=subprocess.PIPE,
                    preexec_fn=lambda: signal.signal(signal.SIGINT, disposition),
                    env=LAUNCHING,
                )
                try:
                    deadline = time.monotonic() + 60
                    while os.path.realpath("/proc/%d/exe" % child.pid) != program:
                        self.assertLess(time.monotonic(), deadline, "vantrel-list never ran")
                        time.sleep(0.01)
                    child.send_signal(signal.SIGINT)
                    time.sleep(0.2)
                    got, err = child.communicate(SAMPLE, timeout=60)
                finally:
                    child.kill()
                    child.wait()
                self.assertEqual((child.returncode, got, err), (status, out, b""))

    @unittest.skipUnless(POSIX, "SIGPIPE")
    def test_a_reader_that_stops_early(self) -> None:
        # SIGPIPE at its default, as a shell gives it (the interpreter's own
        # ignoring of it does not reach the program): the listing ends by it.
        path = os.path.join(self.dir, "long.big")
        with open(path, "wb") as out:
            out.write(archive([(b"n" * 50, 1, 2, 3, 4, 5)] * 20000))
        for command in ([VANTREL_LIST], PYTHON_PROGRAM):
            with self.subTest(command=command[-1]):
                with subprocess.Popen(
                    [*command, path],
                    stdout=subprocess.PIPE,
                    stderr=subprocess.PIPE,
                    preexec_fn=lambda: signal.signal(signal.SIGPIPE, signal.SIG_DFL),
                    env=LAUNCHING,
                ) as child:
                    child.stdout.read(10)
                    child.stdout.close()
                    err = child.stderr.read()
                    child.wait(timeout=60)
                self.assertEqual((child.returncode, err), (-signal.SIGPIPE, b""))


def loaded_library() -> str:
    """The path of the library the binding loads here, however it finds it."""
    done = subprocess.run(
        [sys.executable, "-c", "import vantrel; print(open('/proc/self/maps').read())"],
        stdout=subprocess.PIPE,
        check=True,
    )
    return next(
        line.split(None, 5)[5]
        for line in done.stdout.decode().splitlines()
        if re.search(r"/libvantrel\.so\.1(\.[.0-9]*)?$", line)
    )


@unittest.skipUnless(sys.platform.startswith("linux"), "finds the loaded library by /proc")
class FindsTheProgram(unittest.TestCase):
    """Beside the library the package loaded by path, else on PATH, else one
    line and status 2."""

    def setUp(self) -> None:
        self.dir = tempfile.mkdtemp(prefix="vantrel-python-find-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        # A library of its own, loaded by path.
        library = os.path.join(self.dir, "lib", "libvantrel.so.1")
        os.mkdir(os.path.dirname(library))
        shutil.copy(loaded_library(), library)
        self.environment = dict(os.environ, VANTREL_LIBRARY=library)
        self.expected = vantrel_list("--version").out

    def link_program(self, folder: str) -> None:
        os.makedirs(folder, exist_ok=True)
        os.symlink(os.path.abspath(VANTREL_LIST), os.path.join(folder, "vantrel-list"))

    def launch(self, path: str) -> subprocess.CompletedProcess:
        return subprocess.run(
            [*PYTHON_PROGRAM, "--version"],
            env=dict(self.environment, PATH=path),
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
        )

    def test_beside_the_library(self) -> None:
        self.link_program(os.path.join(self.dir, "lib"))
        done = self.launch(os.path.join(self.dir, "nowhere"))
        self.assertEqual((done.returncode, done.stdout), (0, self.expected))

    def test_on_path(self) -> None:
        self.link_program(os.path.join(self.dir, "bin"))
        done = self.launch(os.path.join(self.dir, "nowhere") + os.pathsep + os.path.join(self.dir, "bin"))
        self.assertEqual((done.returncode, done.stdout), (0, self.expected))

    def test_with_no_library_that_loads(self) -> None:
        # The program needs nothing of the package but its launcher.
        self.link_program(os.path.join(self.dir, "bin"))
        self.environment["VANTREL_LIBRARY"] = os.path.join(self.dir, "missing.so")
        done = self.launch(os.path.join(self.dir, "bin"))
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, self.expected, b""))

    def test_none_found(self) -> None:
        done = self.launch(os.path.join(self.dir, "nowhere"))
        self.assertEqual((done.returncode, done.stdout), (2, b""))
        self.assertEqual(done.stderr.count(b"\n"), 1)
        self.assertIn(b"vantrel-list not found: install", done.stderr)


if __name__ == "__main__":
    unittest.main()
