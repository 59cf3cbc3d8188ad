#!/usr/bin/env python3
"""The layer check on a small tree of six folders: it passes as given, and each fault planted in
one copy of it is reported."""

import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_layers  # noqa: E402

ARCHITECTURE = """# Layers

```
app/        the top              (mid, side)
side/       beside the middle    (base)
mid/        the middle           (sub)
lang/sub/   a nested folder      (lang)
lang/       a language           (base)
base/       the bottom
```
"""

FILES = {
    "app/a.cpp": '#include "app/a.h"\n#include "mid/m.h"\n#include "side/s.h"\n#include <vector>\n',
    "app/a.h": "#pragma once\n",
    "side/s.h": '#pragma once\n#include "base/b.h"\n',
    "mid/m.h": '#pragma once\n#include "lang/sub/p.h"\n#include "lang/l.h"\n',
    "mid/m_test.cpp": '#include "mid/m.h"\n#include "base/b.h"\n',
    "lang/sub/p.h": '#pragma once\n#include "lang/l.h"\n',
    "lang/l.h": '#pragma once\n#include "base/b.h"\n',
    "base/b.h": "#pragma once\n#include <cstdint>\n",
}

LINKS = [
    ("base", "korvel_base", "STATIC_LIBRARY", ""),
    ("lang", "korvel_lang", "STATIC_LIBRARY", "korvel::base;Boost::headers"),
    ("lang/sub", "korvel_sub_generated", "OBJECT_LIBRARY", "korvel::lang"),
    ("lang/sub", "korvel_sub", "STATIC_LIBRARY", "korvel::lang;korvel_sub_generated"),
    ("mid", "korvel_mid", "STATIC_LIBRARY", "korvel::sub"),
    ("mid", "mid_test", "EXECUTABLE", "korvel::mid;korvel::base;GTest::gtest"),
    ("side", "korvel_side", "STATIC_LIBRARY", "korvel::base"),
    ("app", "korvel_app", "STATIC_LIBRARY", "korvel::mid;korvel::side;/usr/lib/libz.so"),
    ("app", "app", "EXECUTABLE", "korvel::app"),
]


def links_text(links):
    return "".join("\t".join(fields) + "\n" for fields in links)


def run_check(architecture=ARCHITECTURE, files=None, links=None):
    with tempfile.TemporaryDirectory() as root:
        src = pathlib.Path(root)
        for name, text in (files or FILES).items():
            (src / name).parent.mkdir(parents=True, exist_ok=True)
            (src / name).write_text(text)
        return check_layers.check(architecture, src, links_text(links or LINKS))


def with_file(name, text):
    return dict(FILES, **{name: text})


def with_link(target, linked):
    return [(f, t, k, linked if t == target else l) for f, t, k, l in LINKS]


class LayerCheck(unittest.TestCase):
    def test_the_tree_as_given_passes(self):
        self.assertEqual(run_check(), [])

    def test_each_planted_fault_is_reported(self):
        cases = [
            ("a header includes one from the top",
             dict(files=with_file("base/b.h", '#pragma once\n#include "app/a.h"\n')),
             "src/base/b.h:2: includes app/a.h, from app/, above base/"),
            ("a folder includes its nested folder, which builds on it",
             dict(files=with_file("lang/l.h", '#include "lang/sub/p.h"\n')),
             "src/lang/l.h:1: includes lang/sub/p.h, from lang/sub/, above lang/"),
            ("a folder includes one below it that it does not build on",
             dict(files=with_file("side/s.h", '#include "lang/l.h"\n')),
             "src/side/s.h:1: includes lang/l.h, from lang/, outside the reach of side/"),
            ("a test includes a folder above its own",
             dict(files=with_file("mid/m_test.cpp", '#include "side/s.h"\n')),
             "src/mid/m_test.cpp:1: includes side/s.h, from side/, above mid/"),
            ("an angle-bracket include counts as well",
             dict(files=with_file("lang/l.h", "#include <mid/m.h>\n")),
             "src/lang/l.h:1: includes mid/m.h, from mid/, above lang/"),
            ("the document names more than the links reach",
             dict(architecture=ARCHITECTURE.replace("(base)\nmid/", "(lang)\nmid/")),
             "side/: ARCHITECTURE.md and the CMake link lists disagree "
             "(documented only: lang; linked only: -)"),
            ("the links reach more than the document names",
             dict(links=with_link("korvel_side", "korvel::base;korvel::lang")),
             "side/: ARCHITECTURE.md and the CMake link lists disagree "
             "(documented only: -; linked only: lang)"),
            ("a test binary links a folder its own does not build on",
             dict(links=with_link("mid_test", "korvel::mid;korvel::side")),
             "mid/: a target links side/, which mid/ does not build on"),
            ("a folder with a target is missing from the document",
             dict(links=LINKS + [("extra", "korvel_extra", "STATIC_LIBRARY", "")]),
             "ARCHITECTURE.md does not list the folder extra/"),
            ("the document lists a folder without a target",
             dict(links=[entry for entry in LINKS if entry[0] != "side"]),
             "ARCHITECTURE.md lists side/, which has no CMake target"),
            ("the document lets a folder build on one above it",
             dict(architecture=ARCHITECTURE.replace("a language           (base)",
                                                    "a language           (mid)")),
             "ARCHITECTURE.md: lang/ builds on mid/, which is not below it"),
            ("the document names a folder that does not exist",
             dict(architecture=ARCHITECTURE.replace("(mid, side)", "(mid, side, gui)")),
             "ARCHITECTURE.md: app/ builds on gui, which is not a folder"),
        ]
        for name, change, expected in cases:
            with self.subTest(name):
                self.assertIn(expected, run_check(**change))

    def test_a_document_without_the_folder_list_is_refused(self):
        with self.assertRaises(ValueError):
            run_check(architecture="# Layers\n\nNo list here.\n")


if __name__ == "__main__":
    unittest.main()
