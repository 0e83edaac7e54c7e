"""check_wheel.py WHEEL VANTREL_LIST PYTHON...

Installs WHEEL with pip, offline, into a plain virtual environment of each
PYTHON, and there, with no variable of Vantrel's or of Python's set and from
a folder outside the source tree: `import vantrel` loads the library the
wheel carries and reads an archive, and the wheel's `vantrel-list` command
and `python3 -m vantrel` each list it as VANTREL_LIST (this build's) does,
with the same bytes and status.
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from archives import archive, build_archive, sample_spec  # noqa: E402


def run(command, **options):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **options)


def check(python, wheel, vantrel_list, work):
    venv = os.path.join(work, "venv")
    environment = {
        name: value
        for name, value in os.environ.items()
        if not name.startswith(("VANTREL_", "PYTHON", "VIRTUAL_ENV"))
    }
    environment["PATH"] = os.path.join(venv, "bin") + os.pathsep + "/usr/bin:/bin"
    subprocess.run([python, "-m", "venv", venv], check=True, env=environment)
    subprocess.run(
        [os.path.join(venv, "bin", "python"), "-m", "pip", "install", "--quiet", "--no-index", wheel],
        check=True,
        env=environment,
    )
    archives = {
        "sample.big": build_archive(sample_spec()),
        "damaged.big": archive([(b"only", 1, 2, 3, 4, 5)], count=2),
    }
    for name, data in archives.items():
        with open(os.path.join(work, name), "wb") as out:
            out.write(data)
    done = run(
        [
            os.path.join(venv, "bin", "python"),
            "-c",
            "import sys, vantrel\n"
            "from vantrel import _launcher, _library\n"
            "with vantrel.open('sample.big') as a:\n"
            "    print(vantrel.__file__, _library.loaded_from, _launcher.find_program(), len(a.banks), sep='\\n')",
        ],
        cwd=work,
        env=environment,
    )
    lines = done.stdout.decode().splitlines()
    # The package, the library and the program, each the wheel's own.
    assert done.returncode == 0 and len(lines) == 4, done
    assert all(line.startswith(venv + os.sep) for line in lines[:3]), lines
    assert lines[3] == "3", lines
    commands = [[os.path.join(venv, "bin", "vantrel-list")], [os.path.join(venv, "bin", "python"), "-m", "vantrel"]]
    for arguments in (["sample.big"], ["--json", "sample.big", "damaged.big", "missing.big"]):
        expected = run([vantrel_list, *arguments], cwd=work)
        for command in commands:
            got = run([*command, *arguments], cwd=work, env=environment)
            assert (got.returncode, got.stdout, got.stderr) == (
                expected.returncode,
                expected.stdout,
                expected.stderr,
            ), (command, arguments, got, expected)


def main():
    wheel, vantrel_list, *pythons = sys.argv[1:]
    for python in pythons:
        with tempfile.TemporaryDirectory(prefix="vantrel-wheel-") as work:
            check(python, os.path.abspath(wheel), os.path.abspath(vantrel_list), work)
            print("%s: the wheel installs and lists" % python)


if __name__ == "__main__":
    main()
