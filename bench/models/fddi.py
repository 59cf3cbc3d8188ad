#!/usr/bin/env python3
"""FDDI token ring: N stations pass one token around a ring.

A station holding the token sends synchronous traffic for exactly SA time units, then
asynchronous traffic for as long as the token rotation that just ended stayed under the target
TTRT, and then releases the token to the ring, which hands it to the next station. The rotation
time is measured with two clocks used in turn (z1 during odd visits, z2 during even ones): on a
token arrival the other clock starts the next measure while this one still holds the last.
"""

import sys

sys.dont_write_bytecode = True  # keeps the source tree free of caches
import nta  # noqa: E402

MIN_N = 2
SA = 20


def station():
    s = nta.Template("Station", parameter="const id_t id", declaration="clock x, z1, z2;")
    for mine, other, phase in (("z1", "z2", "1"), ("z2", "z1", "2")):
        s.location(f"idle{phase}")
        s.location(f"st{phase}", invariant="x <= SA")
        s.location(f"at{phase}", invariant=f"{mine} <= TTRT")
    for mine, other, phase, next_phase in (("z1", "z2", "1", "2"), ("z2", "z1", "2", "1")):
        s.edge(f"idle{phase}", f"st{phase}", synchronisation="take[id - 1]?",
               assignment=f"x = 0, {other} = 0")
        s.edge(f"st{phase}", f"at{phase}", guard=f"x == SA && {mine} < TTRT")
        s.edge(f"st{phase}", f"idle{next_phase}", guard=f"x == SA && {mine} >= TTRT",
               synchronisation="release!")
        s.edge(f"at{phase}", f"idle{next_phase}", synchronisation="release!")
    return s


def ring():
    r = nta.Template("Ring", declaration="id_t holder = 1;")
    r.location("give", kind="committed")
    r.location("wait")
    r.edge("give", "wait", synchronisation="take[holder - 1]!")
    r.edge("wait", "give", synchronisation="release?", assignment="holder = holder % N + 1")
    return r


def model(n):
    declaration = f"""const int N = {n};
const int SA = {SA};
const int TTRT = 50 * N;
typedef int[1,N] id_t;
chan take[N], release;"""
    return nta.document(declaration, [ring(), station()], "system Ring, Station;",
                        comment=f"FDDI token ring, {n} stations, SA = {SA}, TTRT = 50 * N.")


def holds_token(i):
    return " or ".join(f"Station({i}).{loc}" for loc in ("st1", "at1", "st2", "at2"))


def queries(n):
    return {"safety": f"A[] not (({holds_token(1)}) and ({holds_token(2)}))",
            "reachability": f"E<> Station({n}).at2"}


if __name__ == "__main__":
    nta.main(sys.modules[__name__], sys.argv[1:])
