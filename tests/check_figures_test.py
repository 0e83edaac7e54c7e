#!/usr/bin/env python3
"""tools/check_figures.py: a marked figure passes within its factor either
way and fails outside it, naming where it stands; a mark whose result was
not measured, or that follows no figure, fails; --write puts the measured
value in the figure's own form."""
import importlib.util
import pathlib
import sys
import tempfile
import unittest

TOOL = pathlib.Path(__file__).resolve().parent.parent / "tools" / "check_figures.py"
found = importlib.util.spec_from_file_location("check_figures", TOOL)
check_figures = importlib.util.module_from_spec(found)
found.loader.exec_module(check_figures)

RESULTS = {"a.ratio": 1.0, "a.ms": 1234.5}


class CheckFigures(unittest.TestCase):
    def test_tolerance(self):
        # (text, faults expected): the bounds are the factor itself.
        cases = [
            ("takes 1.5x<!-- figure a.ratio within 1.5 -->", False),
            ("takes 0.67x<!-- figure a.ratio within 1.5 -->", False),
            ("takes 1.51x<!-- figure a.ratio within 1.5 -->", True),
            ("takes 0.66x<!-- figure a.ratio within 1.5 -->", True),
            ("| 1,234 ms<!-- figure a.ms within 1.01 --> |", False),
            ("| 2,500 ms<!-- figure a.ms within 2 --> |", True),
        ]
        for text, faulty in cases:
            with self.subTest(text=text):
                faults, same = check_figures.check_text("doc.md", text, RESULTS, write=False)
                self.assertEqual(bool(faults), faulty, faults)
                self.assertEqual(same, text)

    def test_faults_name_the_figure(self):
        text = "one\n\ntwo 3x<!-- figure a.ratio within 1.5 -->\nthree<!-- figure a.ratio within 1.5 -->\n"
        text += "four 1x<!-- figure b.ratio within 1.5 -->\n"
        faults, _ = check_figures.check_text("doc.md", text, RESULTS, write=False)
        self.assertEqual(len(faults), 3)
        self.assertIn("doc.md:3: a.ratio: the docs say 3, measured 1", faults[0])
        self.assertEqual(faults[1], "doc.md:4: a.ratio: the mark follows no figure")
        self.assertEqual(faults[2], "doc.md:5: b.ratio: not measured")

    def test_write(self):
        text = "| 2.50x<!-- figure a.ratio within 1.5 --> | 9,999 ms<!-- figure a.ms within 2 --> |\n"
        faults, new = check_figures.check_text("doc.md", text, RESULTS, write=True)
        self.assertEqual(faults, [])
        self.assertEqual(new, text.replace("2.50x", "1.00x").replace("9,999 ms", "1,234 ms"))

    def test_status(self):
        with tempfile.TemporaryDirectory() as scratch:
            results = pathlib.Path(scratch, "results")
            results.write_text("a.ratio 9\na.ratio 1.2\n")  # a later line wins
            doc = pathlib.Path(scratch, "doc.md")
            doc.write_text("a 1x<!-- figure a.ratio within 1.5 -->\n")
            self.assertEqual(check_figures.main([str(results), str(doc)]), 0)
            doc.write_text("a 2x<!-- figure a.ratio within 1.5 -->\n")
            self.assertEqual(check_figures.main([str(results), str(doc)]), 1)


if __name__ == "__main__":
    sys.exit(unittest.main())
