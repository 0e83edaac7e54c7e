#!/usr/bin/env python3
"""Holds the speed figures in the docs to what the benchmarks measured.

    tools/check_figures.py RESULTS [--write] [FILE...]

RESULTS is the file that the benchmarks append to when VANTREL_BENCH_RESULTS
names it: one "KEY VALUE" a line (a later line for a KEY wins). In each
Markdown FILE (README.md and docs/*.md when none is named), a figure is
marked by a comment right after it, invisible to readers:

    takes 141 ms<!-- figure npm.list_json_ms within 2 -->

The figure (141) must be within that factor of the measured value either
way: measured / 2 <= 141 <= measured * 2. Every figure outside its
tolerance, every mark whose KEY was not measured and every mark that follows
no figure is named, with its file and line, and the status is 1.

With --write, each marked figure is replaced by the measured value, written
with as many decimals as the figure had, and nothing fails on tolerance: for
bringing the docs up to date from a run.
"""

import argparse
import pathlib
import re
import sys

MARK = re.compile(r"<!-- figure (?P<key>[A-Za-z0-9_.]+) within (?P<factor>[0-9.]+) -->")
# The number that the mark follows: digits with commas between thousands
# and an optional fraction, then perhaps a unit, right before the mark.
FIGURE = re.compile(r"(?P<number>[0-9][0-9,]*(?:\.[0-9]+)?)(?P<unit>\s*(?:x|×|ms|s|µs|bytes))?$")


def read_results(path):
    results = {}
    for number, line in enumerate(pathlib.Path(path).read_text(encoding="utf-8").splitlines(), 1):
        fields = line.split()
        if not fields:
            continue
        try:
            key, value = fields
            results[key] = float(value)
        except ValueError:
            raise SystemExit(f"{path}:{number}: not a KEY VALUE line: {line}") from None
    return results


def written(value, like):
    """value as the figure like is written: its decimals, its commas."""
    decimals = len(like.split(".")[1]) if "." in like else 0
    return f"{value:,.{decimals}f}" if "," in like else f"{value:.{decimals}f}"


def check_text(name, text, results, write):
    """The faults of one file's marks, and its text with --write applied."""
    faults = []
    out = []
    last = 0
    for mark in MARK.finditer(text):
        line = text.count("\n", 0, mark.start()) + 1
        key, factor = mark["key"], float(mark["factor"])
        before = text[last : mark.start()]
        figure = FIGURE.search(before)
        where = f"{name}:{line}: {key}"
        if figure is None:
            faults.append(f"{where}: the mark follows no figure")
            out.append(text[last : mark.end()])
        elif key not in results:
            faults.append(f"{where}: not measured")
            out.append(text[last : mark.end()])
        else:
            stated = float(figure["number"].replace(",", ""))
            measured = results[key]
            if write:
                new = written(measured, figure["number"])
                out.append(before[: figure.start()] + new + (figure["unit"] or "") + mark[0])
            else:
                out.append(text[last : mark.end()])
                if factor < 1 or not measured / factor <= stated <= measured * factor:
                    faults.append(
                        f"{where}: the docs say {figure['number']}, measured {measured:.4g} "
                        f"(tolerance: a factor of {mark['factor']} either way)"
                    )
        last = mark.end()
    out.append(text[last:])
    return faults, "".join(out)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results")
    parser.add_argument("files", nargs="*")
    parser.add_argument("--write", action="store_true")
    args = parser.parse_intermixed_args(argv)
    root = pathlib.Path(__file__).resolve().parent.parent
    files = [pathlib.Path(f) for f in args.files]
    files = files or [root / "README.md", *sorted((root / "docs").glob("*.md"))]
    results = read_results(args.results)
    faults = []
    marks = 0
    for path in files:
        text = path.read_text(encoding="utf-8")
        marks += len(MARK.findall(text))
        name = path.resolve().relative_to(root) if path.resolve().is_relative_to(root) else path
        found, new = check_text(str(name), text, results, args.write)
        faults += found
        if args.write and new != text:
            path.write_text(new, encoding="utf-8")
    for fault in faults:
        print(fault, file=sys.stderr)
    if not faults:
        print(f"{marks} figures {'written' if args.write else 'within their tolerance'}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
