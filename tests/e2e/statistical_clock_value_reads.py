#!/usr/bin/env python3
"""Statistical runs of models that read a clock's value, through the real server.

- An invariant read by value that closes where a guard opens ("ticks.xml": 3.0 >= x, x * 1.0 <= 3,
  d >= x with guards x >= 3 and x == 3; "children.xml": a child's own invariant 2.0 >= y and a
  dynamic instance's 1.0 >= y before exit()) is acted at, never reported time-locked: the ticks
  come exactly 3 (2, 1) apart, 3 of them by time 10.
- An invariant read by value that closes far ahead ("wait.xml": x * 1.0 <= 1500.5 with a guard
  x >= 1400, 1000.5 > x and bounds past a hundred thousand time steps with x >= 1) bounds the wait
  whatever the time step: P leaves at a time uniform on [G, B), so by time T with probability
  (T - G) / (B - G), and every kind of query answers.
- A query atom or stop condition read by value ("leave.xml": P leaves s at a time uniform on
  [2, 10)) is decided where it turns: P.s && P.x > 5.05 holds in 4.95 / 8 of the runs at time steps
  1, 0.5 and 0.01 alike, and the until whose left side is x * 1.0 <= 5.05 in 3.05 / 8.
- A run in steps that can take no transition any more ("wait.xml" with the guard x >= 2 and the
  invariant x <= 4.5, which makes runs go in steps, or x <= 4) ends as a deadlock under every query
  bounded in steps.

Each session then answers one more query. The server seeds its random numbers from the clock, so
each answer is parsed and checked: an estimate's interval must contain the value worked out by hand.
An estimate of a probability strictly between 0 and 1 runs at alpha 1e-6 and epsilon 0.05, so that a
right answer fails the check about once in a million; the others, whose runs all agree, at the
report's alpha 0.05.

usage: statistical_clock_value_reads.py SERVER CASE_DIR
"""

import pathlib
import sys

from result_blocks import (checked_sessions, estimate, largest, never, simulated,
                           statistical_options)
from time_limits import scaled

TIME_LIMIT_SECONDS = scaled(120)

REPORT = statistical_options(0.05, 0.01)


def off_time(least, horizon):
    """A query that holds where two ticks came further apart or closer than `least`."""
    return (f"Pr[<={horizon}](<> gap < {least - 1e-9:.9f} || gap > {least + 1e-9:.9f})", never)


def filled(text, **values):
    for key, value in values.items():
        text = text.replace(key, value)
    return text


def ticking(case):
    ticks = (case / "ticks.xml").read_text()
    children = (case / "children.xml").read_text()
    found = []
    for invariant, guard in [("3.0 &gt;= x", "x &gt;= 3"), ("x * 1.0 &lt;= 3", "x == 3"),
                             ("d &gt;= x", "x &gt;= 3")]:
        model = filled(ticks, INVARIANT=invariant, GUARD=guard)
        found.append((model, REPORT, [("E[<=10; 20](max: cnt)", largest(3)),
                                      ("Pr[<=10](<> cnt == 3)", estimate(1)),
                                      off_time(3, 10),
                                      ("Pr[<=10](<> P.Wait && x > 3)", never)]))
    # A child's own invariant ticks 4 times by 9, 2 apart; an instance's before exit() once, at 1.
    children_forms = [("2.0 &gt;= y", "y &gt;= 2", "y = 0", 4, 2),
                      ("1.0 &gt;= y", "y &gt;= 1", "exit()", 1, 1)]
    for invariant, guard, update, ticks_by_9, every in children_forms:
        model = filled(children, INVARIANT=invariant, GUARD=guard, UPDATE=update,
                       EVERY=f"{every}.0")
        found.append((model, REPORT, [("E[<=9; 20](max: cnt)", largest(ticks_by_9)),
                                      off_time(every, 9),
                                      (f"Pr[<=9](<> cnt == {ticks_by_9})", estimate(1))]))
    return found


def waiting(case):
    wait = (case / "wait.xml").read_text()
    found = []
    model = filled(wait, INVARIANT="x * 1.0 &lt;= 1500.5", GUARD="1400")
    found.append((model, REPORT, [("Pr[<=3000](<> P.Out)", estimate(1)),
                                  ("simulate 1 [<=3000] {x}", simulated),
                                  ("E[<=3000; 10](max: done)", largest(1)),
                                  ("Pr[#<=3](<> P.Out)", estimate(1)),
                                  ("Pr[<=3000](<> P.Wait && x > 1500.5)", never)]))
    # Bounds from just past a hundred thousand time steps of each step.
    for invariant, bound, step, horizon in [("1000.5 &gt; x", 1000.5, 0.01, 10),
                                            ("x * 1.0 &lt;= 1000.01", 1000.01, 0.01, 10),
                                            ("x * 1.0 &lt;= 10000.5", 10000.5, 0.1, 10),
                                            ("x * 1.0 &lt;= 20.5", 20.5, 0.0002, 2)]:
        model = filled(wait, INVARIANT=invariant, GUARD="1")
        found.append((model, statistical_options(0.000001, step),
                      [(f"Pr[<={horizon}](<> P.Out)", estimate((horizon - 1) / (bound - 1))),
                       ("Pr[<=1](<> P.Out)", never)]))
    return found


def leaving(case):
    leave = (case / "leave.xml").read_text()
    return [(leave, statistical_options(0.000001, step),
             [("Pr[<=20](<> P.s && P.x > 5.05)", estimate(4.95 / 8)),
              ("Pr[<=20](P.x * 1.0 <= 5.05 U P.done)", estimate(3.05 / 8)),
              ("Pr[<=20](<> P.s && P.x > 5)", estimate(5 / 8))])
            for step in (1, 0.5, 0.01)]


def dead_ends(case):
    wait = (case / "wait.xml").read_text()
    return [(filled(wait, INVARIANT=invariant, GUARD="2"), REPORT,
             [("Pr[#<=3](<> done == 2)", never),
              ("simulate 1 [#<=3] {done}", simulated),
              ("E[#<=3; 10](max: done)", largest(1)),
              ("Pr[#<=3]([] done <= 1)", estimate(1)),
              ("Pr[<=10](<> P.Out)", estimate(1))])
            for invariant in ("x &lt;= 4.5", "x &lt;= 4")]


def main():
    server, case = sys.argv[1], pathlib.Path(sys.argv[2])
    found = ticking(case) + waiting(case) + leaving(case) + dead_ends(case)
    return 1 if checked_sessions(server, found, TIME_LIMIT_SECONDS) else 0


if __name__ == "__main__":
    sys.exit(main())
