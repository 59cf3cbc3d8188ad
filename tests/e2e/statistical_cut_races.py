#!/usr/bin/env python3
"""Races whose delay another process's turn cuts short, through the real server.

In "race.xml" a ticker T turns every 0.7 where its invariant, read by value, closes (which makes
runs go in steps), while P leaves s at an exponential time of rate 1/5 or at a time uniform on
[0, 2) under its own invariant x * 1.0 <= 2. Cut at T's turn, P does not act there: whether or not
the time step (1, 0.3, 0.7, 0.01) divides 0.7 or the bound, P has left by time t with probability
1 - e^(-t/5), or t/2. Each session then answers one more query, an MITL formula over the same
leaving time.

The server seeds its random numbers from the clock, so each answer is parsed and checked: an
estimate's interval must contain the value worked out by hand. Every estimate runs at alpha 1e-6
and epsilon 0.05, so that a right answer fails the check about once in a million.

usage: statistical_cut_races.py SERVER CASE_DIR
"""

import math
import sys

from result_blocks import checked_case_folder, estimate, mitl, statistical_options
from time_limits import scaled

TIME_LIMIT_SECONDS = scaled(120)
STEPS = (1, 0.3, 0.7, 0.01)

EXPONENTIAL = '<label kind="exponentialrate">1:5</label>'
UNIFORM = '<label kind="invariant">x * 1.0 &lt;= 2</label>'



def options(step):
    """The statistical options at alpha 1e-6 and the time step."""
    return statistical_options(0.000001, step)


def sessions(case):
    race = (case / "race.xml").read_text()
    left_by = 1 - math.exp(-1)
    found = []
    for step in STEPS:
        found.append((race.replace("LEAVE", EXPONENTIAL), options(step),
                      [("Pr[<=5](<> P.done)", estimate(left_by)),
                       ("Pr(<>[0;5] P.done)", mitl(left_by))]))
        found.append((race.replace("LEAVE", UNIFORM), options(step),
                      [("Pr[<=1](<> P.done)", estimate(0.5)),
                       ("Pr(<>[0;1] P.done)", mitl(0.5))]))
    return found


if __name__ == "__main__":
    sys.exit(checked_case_folder(sessions, TIME_LIMIT_SECONDS))
