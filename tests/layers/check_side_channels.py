#!/usr/bin/env python3
"""Checks that the code under src/ talks to the process only where the system asks it to.

The library reads no environment variable itself: the server's entry reads every switch once into
the settings record (base/settings.h). Diagnostic dumps go through the debug stream
(base/debug_stream.h), standard output carries the protocol, and the process ends only where its
exit status is part of the system. Each rule names the files that may do what it forbids
elsewhere:

  environment     getenv, setenv, unsetenv, putenv, secure_getenv, environ
  standard error  std::cerr, std::clog, stderr, perror
  standard output std::cout, stdout, printf, puts, putchar
  process exit    exit, _exit, _Exit, quick_exit, abort
  random sources  rand, srand, random, srandom, the 48-bit family, std::random_device

Comments, string and character literals are not code and are skipped. Test files (named *_test.cpp)
may use the standard streams; no file may read or change the environment except the entry.

usage: check_side_channels.py SRC_DIR
"""

import pathlib
import re
import sys

SOURCE_SUFFIXES = {".h", ".cpp", ".yy", ".ll"}

# Not preceded by a member access or by part of a longer name; "std::" and "::" are allowed.
START = r"(?<![\w.>$])(?:std\s*::\s*|::\s*)?"

RULES = [
    ("reads or changes the environment",
     re.compile(START + r"(?:getenv|secure_getenv|setenv|unsetenv|putenv|environ)\b"),
     {"server/main.cpp"}, True),
    ("writes to standard error",
     re.compile(START + r"(?:cerr|clog|stderr|perror)\b"),
     {"base/debug_stream.cpp", "zones/encoding_read.cpp"}, False),
    ("writes to standard output",
     re.compile(START + r"(?:cout\b|stdout\b|(?:printf|puts|putchar)\s*\()"),
     {"server/main.cpp", "compiler/system_compilation.cpp", "compiler/compile_dump.cpp"}, False),
    ("ends the process",
     re.compile(START + r"(?:exit|_exit|_Exit|quick_exit|abort)\s*\("),
     {"zones/encoding_read.cpp", "compiler/compile_dump.cpp"}, False),
    ("draws from a random source",
     re.compile(START + r"(?:(?:rand|random|lrand48|drand48|mrand48)\s*\(\s*\)"
                r"|(?:srand|srandom|srand48|seed48|lcong48|erand48|nrand48|jrand48)\s*\("
                r"|random_device\b)"),
     {"pipeline/sorting_filter.cpp", "storage/state_order.h", "base/debug_print.cpp",
      "server/main.cpp", "base/random_generator.cpp"}, False),
]

LITERAL_OR_COMMENT = re.compile(
    r'//[^\n]*|/\*.*?\*/|R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)"|"(?:\\.|[^"\\\n])*"'
    r"|'(?:\\.|[^'\\\n])*'",
    re.S)


def code_only(text):
    """The text with comments and literals blanked; line breaks are kept so that lines still count."""
    return LITERAL_OR_COMMENT.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def is_test(relative):
    return relative.endswith("_test.cpp")


def faults(src_dir):
    found = []
    for path in sorted(src_dir.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        relative = path.relative_to(src_dir).as_posix()
        code = code_only(path.read_text(errors="replace"))
        for what, pattern, allowed, applies_to_tests in RULES:
            if relative in allowed or (is_test(relative) and not applies_to_tests):
                continue
            for match in pattern.finditer(code):
                number = code.count("\n", 0, match.start()) + 1
                found.append(f"{relative}:{number}: {what}: {match.group(0).strip()}")
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    found = faults(pathlib.Path(sys.argv[1]))
    for fault in found:
        print(fault)
    if found:
        print(f"{len(found)} side channel(s) outside the places the system gives them")
        return 1
    print("no side channels outside their places")
    return 0


if __name__ == "__main__":
    sys.exit(main())
