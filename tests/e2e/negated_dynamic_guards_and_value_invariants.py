#!/usr/bin/env python3
"""Guards over a dynamic instance's clock and invariants that read a clock's value, through the
real server.

A negated guard over the child's clock ("guard.xml": !exists (c : Child) (c.y < 2) and its
equivalents) lets Parent leave from time 2 on: at rate 1, by time 3 with probability 1 - e^-1;
held by the invariant x <= 4, at a time uniform on [2, 4), by time 3 with probability 1/2 and
never time-locked. An invariant that reads a clock's value ("invariant.xml": 1.705 > x and its
equivalents) closes at its bound, never later: the leave time is uniform on [1, 1.705), no run
is in Wait at 1.705, and no query ends the server; without an edge to leave by, the location is
reported time-locked where the invariant closes, also when that is 1500 time units away. Each
session then answers one more query.

The server seeds its random numbers from the clock, so each answer is parsed and checked: an
estimate's interval must contain the value worked out by hand. Every estimate runs at alpha 1e-6
and epsilon 0.05, so that a right answer fails the check about once in a million.

usage: negated_dynamic_guards_and_value_invariants.py SERVER CASE_DIR
"""

import math
import pathlib
import re
import sys

from result_blocks import checked_sessions, estimate, largest, never, simulated
from time_limits import scaled

TIME_LIMIT_SECONDS = scaled(60)
# deltaMinus deltaPlus alpha beta epsilon u0 u1 bucket-width bucket-count resolution time-step
OPTIONS = b"setOptions\nstatistical 0.01 0.01 0.000001 0.05 0.05 0.9 1.1 0 0 4000 0.01\n.\n"

RATE = '<label kind="exponentialrate">1</label>'
BOUNDED = '<label kind="invariant">x &lt;= 4</label>'
NEGATED_GUARDS = [
    "!exists (c : Child) (c.y &lt; 2)",
    "exists (c : Child) (!(c.y &lt; 2))",
    "!forall (c : Child) (c.y &lt; 2)",
]
EDGE = ('<transition><source ref="p1"/><target ref="p2"/><label kind="guard">x &gt;= 1</label>'
        '<label kind="assignment">done = 1</label></transition>')
VALUE_INVARIANTS = ["1.705 &gt; x", "!(x &gt;= 1.705)", "exists (c : Child) (1.705 &gt; c.y)"]

# Checks of one answer: (status letter, lines) -> what is wrong, or None.


def time_locked(status, lines):
    text = " ".join(line for line in lines if not re.match(r"[RPDC] ", line))
    if not text.startswith("M State") or "is time-locked." not in text:
        return f"no time-lock report: {lines}"
    return None


def sessions(case):
    """(model text, [(query, check)]) of every session."""
    guard = (case / "guard.xml").read_text()
    invariant = (case / "invariant.xml").read_text()
    found = []
    for text in NEGATED_GUARDS:
        at_rate = guard.replace("WAIT", RATE).replace("GUARD", text)
        found.append((at_rate, [("Pr[<=3](<> Parent.Out)", estimate(1 - math.exp(-1))),
                                ("Pr[<=3](<> Parent.Out && x < 2)", never),
                                ("Pr[<=10](<> Parent.Out)", estimate(1 - math.exp(-8)))]))
        bounded = guard.replace("WAIT", BOUNDED).replace("GUARD", text)
        found.append((bounded, [("Pr[<=3](<> Parent.Out)", estimate(0.5)),
                                ("Pr[<=5](<> Parent.Out && x < 2)", never),
                                ("simulate 20 [<=5] {x}", simulated)]))
    for text in VALUE_INVARIANTS:
        model = invariant.replace("INVARIANT", text).replace("EDGE", EDGE)
        found.append((model, [("E[<=10; 3000](max: done)", largest(1)),
                              ("Pr[<=10](<> P.Out)", estimate(1)),
                              ("Pr[<=10](<> P.Wait && x >= 1.705)", never),
                              ("Pr[<=10](<> P.Wait && x > 1.3525)", estimate(0.5)),
                              ("simulate 500 [<=10] {done}", simulated),
                              ("E[<=10; 10](max: x)", simulated)]))
    for text, bound in [("x * 1.0 &lt;= 2.5", 10), ("exists (c : Child) (c.y * 1.0 &lt;= 2.5)", 10),
                        ("x * 1.0 &lt;= 1500.5", 3000)]:
        model = invariant.replace("INVARIANT", text).replace("EDGE", "")
        found.append((model, [(f"simulate 1 [<={bound}] {{x}}", time_locked),
                              ("Pr[<=1](<> P.Wait)", estimate(1))]))
    return found


def main():
    server, case = sys.argv[1], pathlib.Path(sys.argv[2])
    found = [(model, OPTIONS, checks) for model, checks in sessions(case)]
    return 1 if checked_sessions(server, found, TIME_LIMIT_SECONDS) else 0


if __name__ == "__main__":
    sys.exit(main())
