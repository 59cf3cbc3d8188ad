#!/usr/bin/env python3
"""The side-channel check on a small tree: the allowed places and the texts that only look like
side channels pass, and each planted side channel is reported with its file and line."""

import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_side_channels  # noqa: E402

CLEAN = {
    "server/main.cpp": 'int main() { read([](const char* n) { return std::getenv(n); }); '
                       'std::cout << "ok\\n"; srand48(1); }\n',
    "base/debug_stream.cpp": "std::ostream* current = &std::cerr;\n",
    "zones/encoding_read.cpp": "void fail() { std::fwrite(l, 1, n, stderr); std::exit(2); }\n",
    "compiler/compile_dump.cpp": "void end() { std::cout.flush(); std::exit(0); }\n",
    "pipeline/sorting_filter.cpp": "long tie = lrand48();\n",
    "base/lookalikes.h": (
        "// std::cerr << getenv(\"HOME\"); exit(1);\n"
        "/* printf(\"x\"); rand(); */\n"
        "const char* k = \"KORVEL_DUMP_STATE getenv std::cout\";\n"
        "const char* r = R\"x(std::cerr << stderr)x\";\n"
        "void f(const char* format, ...) __attribute__((format(printf, 1, 2)));\n"
        "struct S { int puts = 0; RandomGenerator random; double time(); };\n"
        "S::S() : random(RandomGenerator::create()) { job->exit(); atexit(g); x.abort(); }\n"
        "void g() { debugStream() << 'a'; int rand48 = 0; }\n"),
    "base/streams_test.cpp": "TEST(A, B) { std::cerr << 1; std::cout << 2; }\n",
}

# (file, text, line of the side channel, what the check says)
PLANTED = [
    ("checker/filter.cpp", "bool dump = std::getenv(\"KORVEL_DUMP_STATE\") != nullptr;\n", 1,
     "reads or changes the environment"),
    ("checker/filter_test.cpp", "TEST(A, B) { setenv(\"KORVEL_X\", \"\", 1); }\n", 1,
     "reads or changes the environment"),
    ("model/state.cpp", "void p() {\n  std::cerr << state;\n}\n", 2, "writes to standard error"),
    ("smc/log.cpp", "void p() { fprintf(stderr, \"x\"); }\n", 1, "writes to standard error"),
    ("compiler/program.cpp", "void p() { std::cout << listing; }\n", 1,
     "writes to standard output"),
    ("language/print.cpp", "// prints\nvoid p() { printf(\"%d\", 1); }\n", 2,
     "writes to standard output"),
    ("storage/store.cpp", "void f() { if (full) std::abort(); }\n", 1, "ends the process"),
    ("server/loop.cpp", "void f() { exit(1); }\n", 1, "ends the process"),
    ("smc/draw.cpp", "int d() { return std::rand() % 6; }\n", 1, "draws from a random source"),
    ("base/seed.cpp", "void s() { std::random_device device; }\n", 1,
     "draws from a random source"),
]


def write_tree(root, files):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


class CheckSideChannels(unittest.TestCase):
    def test_allowed_places_and_lookalikes_pass(self):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            write_tree(root, CLEAN)
            self.assertEqual(check_side_channels.faults(root), [])

    def test_each_planted_side_channel_is_reported(self):
        for name, text, line, what in PLANTED:
            with self.subTest(name=name), tempfile.TemporaryDirectory() as folder:
                root = pathlib.Path(folder)
                write_tree(root, dict(CLEAN, **{name: text}))
                found = check_side_channels.faults(root)
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith(f"{name}:{line}: {what}: "), found)

    def test_the_entry_is_the_only_place_for_the_environment(self):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            write_tree(root, dict(CLEAN, **{"server/command_loop.cpp": CLEAN["server/main.cpp"]}))
            found = check_side_channels.faults(root)
            self.assertEqual([f.split(": ", 1)[1] for f in found],
                             ["reads or changes the environment: std::getenv",
                              "writes to standard output: std::cout",
                              "draws from a random source: srand48("])


if __name__ == "__main__":
    unittest.main()
