#!/usr/bin/env python3
"""The floors check against small trees of its own: what it lets through and what it stops."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "scripts"))
import check_floors  # noqa: E402


def make_tree(root, files):
    for path, includes in files.items():
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), "w", encoding="utf-8") as source:
            source.write("// a file\n#include <string.h>\n")
            for included in includes:
                source.write(f'#include "{included}"\n')


# Each case: the files with what they include, and the faults expected (parts of the lines).
CASES = [
    ("down and across only",
     {"core/text.h": [], "games/a.cpp": ["core/text.h", "games/a.h"], "games/a.h": ["core/text.h"],
      "ui/w.cpp": ["core/text.h", "resources/resource.h"],
      "resources/resource.h": [], "plugin/p.cpp": ["ui/w.h", "core/text.h"], "ui/w.h": []},
     []),
    ("one floor up",
     {"query/q.cpp": ["modules/modules.h"], "modules/modules.h": []},
     ["query/q.cpp:3: includes modules/modules.h, a floor above (modules over query)"]),
    ("the bottom reaching the top",
     {"core/c.h": ["plugin/exports.h"], "plugin/exports.h": []},
     ["core/c.h:3: includes plugin/exports.h, a floor above (plugin over core)"]),
    ("a circle within a floor",
     {"ui/a.h": ["ui/b.h"], "ui/b.h": ["ui/c.h"], "ui/c.h": ["ui/a.h"]},
     ["circle: ui/a.h -> ui/b.h -> ui/c.h -> ui/a.h"]),
    ("an include of no file",
     {"panel/p.h": ["panel/gone.h"]},
     ["panel/p.h:3: includes panel/gone.h, which is not a file of the project"]),
    ("a product file including a tool",
     {"ui/w.cpp": ["tools/viewer/viewer.h"], "tools/viewer/viewer.h": []},
     ["ui/w.cpp:3: includes tools/viewer/viewer.h, outside the product's floors"]),
]


class FloorsCheck(unittest.TestCase):
    def test_cases(self):
        for name, files, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                make_tree(root, files)
                faults = check_floors.check(root)
                self.assertEqual(len(expected), len(faults), faults)
                for part, fault in zip(expected, faults):
                    self.assertIn(part, fault)

    def test_the_project_itself(self):
        root = os.path.join(os.path.dirname(__file__), "..", "..")
        self.assertEqual([], check_floors.check(os.path.normpath(root)))


if __name__ == "__main__":
    unittest.main()
