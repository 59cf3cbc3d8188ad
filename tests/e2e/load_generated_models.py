#!/usr/bin/env python3
"""Loads generated models with large call graphs into the real server and checks a query on each.

Every model declares "int n" and many functions, and has one template P with one edge from "a" to
"b" whose guard or update calls the first of them. One server per model loads it and answers
"E<> P.b" with T; the answer must be byte for byte the expected one, with nothing on standard
error and exit status 0. The models are generated here, not stored: a chain of 16,000 functions
is half a megabyte of text.

usage: load_generated_models.py SERVER
"""

import subprocess
import sys
from xml.sax.saxutils import escape

from time_limits import scaled

TIME_LIMIT_SECONDS = scaled(60)
SUM_TERMS = 998


def document(functions, label, text):
    declaration = escape("int n;\n" + "\n".join(functions))
    return f"""<?xml version="1.0" encoding="utf-8"?>
<nta>
  <declaration>{declaration}</declaration>
  <template>
    <name>P</name>
    <location id="a"><name>a</name></location>
    <location id="b"><name>b</name></location>
    <init ref="a"/>
    <transition>
      <source ref="a"/>
      <target ref="b"/>
      <label kind="{label}">{escape(text)}</label>
    </transition>
  </template>
  <system>system P;</system>
</nta>
"""


def doubling(count):
    """f0 calls f1 twice, f1 calls f2 twice, ...: 2^count paths through the call graph.

    The calls are skipped at k == 0, so that evaluating the guard stays cheap.
    """
    functions = [f"int f{count - 1}(int k) {{ return k; }}"]
    functions += [f"int f{i}(int k) {{ return k == 0 ? 0 : f{i + 1}(k) + f{i + 1}(k); }}"
                  for i in range(count - 2, -1, -1)]
    return document(functions, "guard", "f0(n) == 0")


def chain(count):
    """Each function calls the one declared before it."""
    functions = ["int f0(int k) { return k; }"]
    functions += [f"int f{i}(int k) {{ return f{i - 1}(k); }}" for i in range(1, count)]
    return document(functions, "guard", f"f{count - 1}(n) == 0")


def writing_chain(count):
    """Void functions, each calling the one before it; the first writes n."""
    functions = ["void f0() { n = 1; }"]
    functions += [f"void f{i}() {{ f{i - 1}(); }}" for i in range(1, count)]
    return document(functions, "assignment", f"f{count - 1}()")


def wide_sums(count):
    """Each function's body is a sum of SUM_TERMS terms, one of them a call of the next."""
    terms = " + ".join(["n"] * (SUM_TERMS - 1))
    functions = [f"int f{count - 1}(int k) {{ return k; }}"]
    functions += [f"int f{i}(int k) {{ return f{i + 1}(k) + {terms}; }}"
                  for i in range(count - 2, -1, -1)]
    return document(functions, "guard", "f0(n) == 0")


CASES = [
    ("40 functions calling the next twice", doubling(40)),
    ("16000 chained functions", chain(16000)),
    ("16000 chained void functions, the first writing", writing_chain(16000)),
    (f"28 functions with sums of {SUM_TERMS} terms", wide_sums(28)),
]

EXPECTED = (b"ok\n.\n"  # greeting
            b"ok\n.\n1\nn \n.\nt(0) \n.\nP\nP\n.\n.\n.\n0\n.\n"  # the model and its description
            b"ok\nT\n.\n-1 0 \n")  # E<> P.b


def run(server, model):
    """The problems of one load and query; empty when the answer is the expected one."""
    transcript = f"newXMLSystem3\n{model}.\nmodelCheck\nE<> P.b\n.\nquit\n".encode()
    try:
        result = subprocess.run([server], input=transcript, capture_output=True,
                                timeout=TIME_LIMIT_SECONDS)
    except subprocess.TimeoutExpired:
        return [f"the server did not finish within {TIME_LIMIT_SECONDS} s"]
    problems = []
    if result.stdout != EXPECTED:
        problems.append(f"answered {result.stdout[:400]!r}")
    if result.returncode != 0:
        problems.append(f"exit status {result.returncode}")
    if result.stderr:
        problems.append(f"standard error output: {result.stderr[:400]!r}")
    return problems


def main():
    server = sys.argv[1]
    failed = False
    for name, model in CASES:
        for problem in run(server, model):
            failed = True
            print(f"{name}: {problem}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
