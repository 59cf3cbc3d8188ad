#!/usr/bin/env python3
"""MITL formulas on runs in steps of delta time, through the real server.

A run in steps observes the states a run that does not step observes, the initial state and the
state after each transition, each with the whole time until the next one, and ends as a deadlock
once nothing can happen any more. So the time step changes no answer:
- "wait.xml": P reaches done at time 1 exactly, under the invariant x <= 1 or, going in steps,
  x <= 1.0, and done is observed once: <>[3;5] done and true U[3;5] done never hold, <>[0;1] done
  always does.
- "leave.xml": P leaves s at rate 1/2, alone or with Dm, whose invariant z * 0.0 <= 1.0 makes runs
  go in steps: <>[1;3] done holds in e^-0.5 - e^-1.5 of the runs (done is observed when P enters
  it), and P has left by time 3 in 1 - e^-1.5.
Each session then answers one more query.

The server seeds its random numbers from the clock, so each answer is parsed and checked: an
estimate's interval must contain the value worked out by hand. Every estimate runs at alpha 1e-6
and epsilon 0.05, so that a right answer fails the check about once in a million.

usage: statistical_stepped_mitl.py SERVER CASE_DIR
"""

import math
import sys

from result_blocks import checked_case_folder, estimate, mitl, statistical_options
from time_limits import scaled

TIME_LIMIT_SECONDS = scaled(120)



def options(step):
    """The statistical options at alpha 1e-6 and the time step."""
    return statistical_options(0.000001, step)


def sessions(case):
    wait = (case / "wait.xml").read_text()
    leave = (case / "leave.xml").read_text()
    found = []
    for invariant, steps in [("x &lt;= 1", (0.01,)), ("x &lt;= 1.0", (1, 0.3, 0.01))]:
        for step in steps:
            found.append((wait.replace("INVARIANT", invariant), options(step),
                          [("Pr(<>[3;5] P.done)", mitl(0)),
                           ("Pr((true) U[3;5] (P.done))", mitl(0)),
                           ("Pr(<>[0;1] P.done)", mitl(1))]))
    window = math.exp(-0.5) - math.exp(-1.5)
    for system, steps in [("system P;", (0.01,)), ("system P, Dm;", (1, 0.01))]:
        for step in steps:
            found.append((leave.replace("SYSTEM", system), options(step),
                          [("Pr(<>[1;3] P.done)", mitl(window)),
                           ("Pr[<=3](<> P.done)", estimate(1 - math.exp(-1.5)))]))
    return found


if __name__ == "__main__":
    sys.exit(checked_case_folder(sessions, TIME_LIMIT_SECONDS))
