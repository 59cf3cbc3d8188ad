#!/usr/bin/env python3
"""Statistical runs of models that read clock values in a closed form (a clock, a clock
difference or a clock times a constant compared with a number), through the real server.

- Ticks where x * 1.0 meets the bound of its own invariant ("counter.xml") come at every multiple
  of the bound, exactly, whether or not the time step divides it: 3 of them by time 9 at steps
  0.3 and 0.7, 7 of bound 1 by time 7 at step 0.3.
- A window of width 0.01 and a single instant read in a closed form ("leaving.xml", P leaving at
  rate 1/5) are met wherever they lie between looks at the time step: P is in s when x enters
  [5.05, 5.06] with probability e^-1.01, when x is 5.25 with e^-1.05, at steps 1 and 0.1.
- A closed form turns however far ahead ("alone.xml"): x * 1.0 > 5000000 holds in every run
  bounded by 10000000; code without one (sqrt(x) > 3000) past the 4.5 million time units a run
  follows it is refused with an error that says so, and the session answers on.

The server seeds its random numbers from the clock: estimates strictly between 0 and 1 run at
alpha 1e-6, so that a right answer fails the check about once in a million.

usage: statistical_closed_form_reads.py SERVER CASE_DIR
"""

import math
import sys

from result_blocks import checked_case_folder, estimate, largest, refused, statistical_options
from time_limits import scaled

TIME_LIMIT_SECONDS = scaled(120)

BEYOND = ("Cannot tell whether the query turns before the run ends: code that reads a clock's "
          "value is followed at most 4503600 time units ahead.")


def sessions(case):
    counter = (case / "counter.xml").read_text()
    leaving = (case / "leaving.xml").read_text()
    alone = (case / "alone.xml").read_text()
    found = []
    for step in (0.3, 0.7):
        found.append((counter.replace("BOUND", "3"), statistical_options(0.05, step),
                      [("E[<=9; 20](max: cnt)", largest(3)),
                       ("Pr[<=9](<> cnt >= 3)", estimate(1)),
                       ("E[<=300; 5](max: cnt)", largest(100))]))
    found.append((counter.replace("BOUND", "1"), statistical_options(0.05, 0.3),
                  [("E[<=7; 20](max: cnt)", largest(7))]))
    for step in (1, 0.1):
        found.append((leaving, statistical_options(0.000001, step),
                      [("Pr[<=20](<> P.s && x >= 5.05 && x <= 5.06)", estimate(math.exp(-1.01))),
                       ("Pr[<=20](<> P.s && x * 1.0 == 5.25)", estimate(math.exp(-1.05)))]))
    found.append((alone, statistical_options(0.05, 0.01),
                  [("Pr[<=10000000](<> x * 1.0 > 5000000)", estimate(1)),
                   ("Pr[<=10000000](<> sqrt(x) > 3000)", refused(BEYOND)),
                   ("Pr[<=10](<> x > 5)", estimate(1))]))
    return found


if __name__ == "__main__":
    sys.exit(checked_case_folder(sessions, TIME_LIMIT_SECONDS))
