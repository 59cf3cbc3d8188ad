#!/usr/bin/env python3
"""Statistical runs in which a process waits for another, through the real server.

A run is time-locked only where time cannot pass and no transition can be taken; until then it
goes on, and what it meets answers the query:
- "waits.xml": P waits in A, under x <= 5, for a shared integer, an array element, a boolean or a
  broadcast that Q sets or sends as it leaves q0 at time 1, 5 or 7. Every kind answers that P
  reaches B, except where Q comes after P's invariant ends: there every kind answers with the
  time-lock report of the state at x = 5. P alone is reported there too, and a query the run
  decides before (x passes 3) is answered.
- "at_once.xml": P waits in an urgent or committed location; Q can act at that instant and does
  (in a committed state only by a broadcast that P receives: an update of v alone is no way out).
- "closed_guard.xml": P's edge closes at x = 2 while its delay is drawn up to its invariant's end
  at 5: a run that finds it closed waits, and Q leaves at 4 all the same; P is time-locked at 5.
- "locked_beside.xml": P can never leave A, beside Q, which leaves s: every kind answers with the
  time-lock report at the end of P's invariant (a kept delay never lifts that bound), whether the
  invariant is strict, a difference or at a rate, Q under an invariant or a rate, with global
  state or without; Q has left by then.
Each session then answers a further query, symbolic or statistical.

The server seeds its random numbers from the clock; each answer is parsed and checked. The
estimates that are not 0 or 1 run at alpha 1e-6, so that a right answer fails the check about once
in a million.

usage: statistical_runs_waiting_for_others.py SERVER CASE_DIR
"""

import sys

from result_blocks import (checked_case_folder, estimate, mitl, never, simulated,
                           statistical_options)
from time_limits import scaled

TIME_LIMIT_SECONDS = scaled(120)

WAITS = {
    "an integer": ('<label kind="guard">v == 1</label>',
                   '<label kind="assignment">v = 1</label>'),
    "an array element": ('<label kind="guard">a[1] == 1</label>',
                         '<label kind="assignment">a[1] = 1</label>'),
    "a boolean": ('<label kind="guard">b</label>', '<label kind="assignment">b = true</label>'),
    "a broadcast": ('<label kind="synchronisation">c?</label>',
                    '<label kind="synchronisation">c!</label>'),
}


def locked(locations, clocks):
    """The time-lock report of the state at these locations whose clock line holds `clocks`."""
    def check(status, lines):
        if status not in ("E", "F") or lines[:2] != ["M State", locations]:
            return f"no time-lock report at {locations}: {status} {lines}"
        if clocks not in lines[2] or "is time-locked." not in lines:
            return f"no time-lock report with {clocks}: {lines}"
        return None
    return check


def verdict(letter):
    """A symbolic verdict."""
    def check(status, lines):
        return None if status == letter else f"verdict {status}, expected {letter}"
    return check


def answered(status, lines):
    """The query was answered, with no report."""
    if status != "T" or any("time-locked" in line for line in lines):
        return f"status {status}: {lines}"
    return None


def every_kind(goal, lock):
    """Each kind of query on reaching `goal`: every run reaches it, or, with `lock` (a check),
    every kind answers with that time-lock report."""
    checks = [("Pr[<=20](<> GOAL)", estimate(1)), ("Pr[#<=10](<> GOAL)", estimate(1)),
              ("Pr[<=20](<> GOAL) >= 0.5", answered), ("E[<=20; 5](max: P.x)", answered),
              ("simulate 1 [<=20] {P.x}", simulated), ("Pr(<>[0;20] GOAL)", mitl(1))]
    return [(query.replace("GOAL", goal), lock or check) for query, check in checks]


def wait_sessions(case):
    waits = (case / "waits.xml").read_text()
    found = []
    for wait, opening in WAITS.values():
        model = waits.replace("WAIT", wait).replace("OPEN", opening).replace("SYSTEM", "P, Q")
        for at, lock in [("1", None), ("5", None),
                         ("7", locked("( P.A Q.q0 )", "[ P.x=5 Q.y=5 #time=5 ]"))]:
            found.append((model.replace("QTIME", at), b"",
                          every_kind("P.B", lock) + [("E<> P.B", verdict("F" if lock else "T"))]))
    alone = (waits.replace("WAIT", WAITS["an integer"][0]).replace("SYSTEM", "P")
             .replace("QTIME", "1"))
    found.append((alone.replace("OPEN", ""), b"",
                  every_kind("P.B", locked("( P.A )", "[ P.x=5 #time=5 ]"))
                  + [("Pr[<=10](<> P.x > 3)", estimate(1)), ("Pr[<=4](<> P.B)", never),
                     ("E<> P.x > 3", verdict("T"))]))
    return found


def at_once_sessions(case):
    at_once = (case / "at_once.xml").read_text()
    urgent, committed = "<urgent/>", "<committed/>"
    locked_at_start = locked("( P.U Q.A )", "[ P.x=0 Q.y=0 #time=0 ]")
    found = []
    for kind, (wait, opening), lock, reached in [
            (urgent, WAITS["an integer"], None, "T"),
            (urgent, WAITS["a broadcast"], None, "T"),
            (committed, WAITS["a broadcast"], None, "T"),
            (committed, WAITS["an integer"], locked_at_start, "F")]:
        model = at_once.replace("KIND", kind).replace("WAIT", wait).replace("OPEN", opening)
        found.append((model, b"", every_kind("P.B", lock) + [("A<> P.B", verdict(reached))]))
    return found


def closed_guard_sessions(case):
    model = (case / "closed_guard.xml").read_text()
    return [(model, statistical_options(0.000001, 0.01),
             [("Pr[<=50](<> Q.B)", estimate(1)), ("Pr[<=50](<> Q.B && P.A)", estimate(0.6)),
              ("Pr[<=50](<> P.B)", locked("( P.A Q.B )", "[ P.x=5 Q.y=5 #time=5 ]")),
              ("E<> P.B", verdict("T"))])]


def locked_beside_sessions(case):
    template = (case / "locked_beside.xml").read_text()
    rate = '<label kind="exponentialrate">1</label>'
    bounded = '<label kind="invariant">z &lt;= 1</label>'
    found = []
    for invariant, guard, clock, stay, clocks in [
            ("x &lt;= 5", "x &gt; 5", "", rate, "[ P.x=5 P.y=5 #time=5 ]"),
            ("x &lt; 5", "x &gt;= 5", "", rate, "[ P.x=4.99999999"),
            ("x &lt;= 5", "x &gt; 5", "clock z;", bounded, "[ P.x=5 P.y=5 Q.z=5 #time=5 ]"),
            ("x - y &lt; 5 &amp;&amp; y' == 0", "x - y &gt;= 5", "", rate, "[ P.x=4.99999999"),
            ("x &lt;= 5 &amp;&amp; x' == 2", "x &gt; 5", "", rate, "[ P.x=5 P.y=2.5 #time=2.5 ]")]:
        model = (template.replace("INVARIANT", invariant).replace("GUARD", guard)
                 .replace("QCLOCK", clock).replace("STAY", stay))
        for declaration in ["", "int v;"]:
            lock = locked("( P.A Q.done )", clocks)
            found.append((model.replace("GLOBAL", declaration), b"",
                          [(query, lock) for query in
                           ["Pr[<=10](<> P.B)", "E[<=10; 5](max: P.x)", "simulate 1 [<=10] {P.x}",
                            "Pr[#<=3](<> P.B)", "Pr(<>[0;10] P.B)"]]
                          + [("Pr[<=10](<> Q.done)", estimate(1))]))
    return found


def sessions(case):
    return (wait_sessions(case) + at_once_sessions(case) + closed_guard_sessions(case)
            + locked_beside_sessions(case))


if __name__ == "__main__":
    sys.exit(checked_case_folder(sessions, TIME_LIMIT_SECONDS))
