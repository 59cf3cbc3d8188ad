#!/usr/bin/env python3
"""Runs in steps of delta time longer than the time left to an invariant's end, through the real
server.

- "wait.xml": P leaves an urgent or committed Start at once and waits in Wait, with no edge out,
  under an invariant that ends at 2.5: the clock constraint x <= 2.5, the closed forms
  x * 1.0 <= 2.5 and 2.5 >= x, sqrt(x) <= 1.58 (no closed form: it ends where x is 2.4964) and a
  quantifier over a spawned child's clock, exists (c : Child) (c.y <= 2.5). At time steps 3, 2.6
  and 123.456 every delay stops at that end: a simulation bounded by 1 ends there, P never sets
  `done`, and a run bounded by 5 is time-locked there, as the constraint form answers.
- "far.xml": the invariant x * 1.0 <= 1500.5 or 1500.5 >= x (a closed form kept along the run)
  with a guard x >= 1400 at step 0.01: every one of the 36 runs leaves for Out.

Each session then answers one more query. Every run of these models is the same, whatever the seed
the server takes from the clock, so the answers are exact.

usage: statistical_stepped_invariant_ends.py SERVER CASE_DIR
"""

import re
import sys

from result_blocks import NUMBER, checked_case_folder, estimate, largest, never, statistical_options

TIME_LIMIT_SECONDS = 120

ENDS = [("x &lt;= 2.5", 2.5), ("x * 1.0 &lt;= 2.5", 2.5), ("2.5 &gt;= x", 2.5),
        ("sqrt(x) &lt;= 1.58", 1.58 * 1.58), ("exists (c : Child) (c.y &lt;= 2.5)", 2.5)]


def ends_at(time):
    """A simulation whose trajectory ends at `time` (written with six significant digits)."""
    def check(status, lines):
        for line in lines:
            if line.startswith("D "):
                last = float(line.split()[-2])
                return None if abs(last - time) < 1e-4 else f"ends at {last}, not {time}"
        return f"status {status}, no trajectory: {lines}"
    return check


def time_locked_at(time):
    """A report that the state where the clock x is `time` is time-locked."""
    def check(status, lines):
        text = "\n".join(lines)
        found = re.search(rf"\[ x={NUMBER} ", text)
        if "is time-locked." not in text or not found:
            return f"status {status}, no time-lock report: {lines}"
        return None if abs(float(found.group(1)) - time) < 1e-9 else f"time-locked at {text}"
    return check


def sessions(case):
    wait = (case / "wait.xml").read_text()
    far = (case / "far.xml").read_text()
    found = []
    for invariant, end in ENDS:
        for start in ("<urgent/>", "<committed/>"):
            model = wait.replace("INVARIANT", invariant).replace("START", start)
            for step in (3, 2.6, 123.456):
                found.append((model, statistical_options(0.05, step),
                              [("simulate 1 [<=1] {done}", ends_at(end)),
                               ("Pr[<=1](<> done == 1)", never),
                               ("E[<=1; 5](max: done)", largest(0)),
                               ("Pr[<=5](<> done == 1)", time_locked_at(end)),
                               ("Pr[<=2](<> P.Wait)", estimate(1))]))
    for invariant in ("x * 1.0 &lt;= 1500.5", "1500.5 &gt;= x"):
        found.append((far.replace("INVARIANT", invariant), statistical_options(0.05, 0.01),
                      [("Pr[<=3000](<> P.Out)", estimate(1)),
                       ("Pr[<=10](<> P.Out)", never)]))
    return found


if __name__ == "__main__":
    sys.exit(checked_case_folder(sessions, TIME_LIMIT_SECONDS))
