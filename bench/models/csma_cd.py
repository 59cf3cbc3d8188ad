#!/usr/bin/env python3
"""CSMA/CD: N stations share one bus with collision detection.

A station starts to send whenever it likes; the bus notices a second start within the
propagation delay SIGMA, signals the collision to every station (a broadcast) and the senders
retry within 2 * SIGMA. A frame takes LAMBDA to send. A start after SIGMA finds the bus busy, so
two stations never both transmit past the propagation delay.
"""

import sys

sys.dont_write_bytecode = True  # keeps the source tree free of caches
import nta  # noqa: E402

MIN_N = 2
LAMBDA = 808
SIGMA = 26


def bus():
    b = nta.Template("Bus", declaration="clock x;")
    b.location("idle")
    b.location("active")
    b.location("collision", invariant="x < SIGMA")
    b.edge("idle", "active", synchronisation="begin?", assignment="x = 0")
    b.edge("active", "idle", synchronisation="end?", assignment="x = 0")
    b.edge("active", "active", guard="x >= SIGMA", synchronisation="busy!")
    b.edge("active", "collision", guard="x < SIGMA", synchronisation="begin?", assignment="x = 0")
    b.edge("collision", "idle", synchronisation="cd!", assignment="x = 0")
    return b


def station():
    s = nta.Template("Station", parameter="const id_t id", declaration="clock x;")
    s.location("wait")
    s.location("transm", invariant="x <= LAMBDA")
    s.location("retry", invariant="x < 2 * SIGMA")
    s.edge("wait", "transm", synchronisation="begin!", assignment="x = 0")
    s.edge("wait", "wait", synchronisation="cd?", assignment="x = 0")
    s.edge("wait", "retry", synchronisation="busy?", assignment="x = 0")
    s.edge("transm", "wait", guard="x == LAMBDA", synchronisation="end!", assignment="x = 0")
    s.edge("transm", "retry", guard="x < 2 * SIGMA", synchronisation="cd?", assignment="x = 0")
    s.edge("retry", "transm", synchronisation="begin!", assignment="x = 0")
    s.edge("retry", "retry", synchronisation="cd?", assignment="x = 0")
    s.edge("retry", "retry", synchronisation="busy?", assignment="x = 0")
    return s


def model(n):
    declaration = f"""const int N = {n};
const int LAMBDA = {LAMBDA};
const int SIGMA = {SIGMA};
typedef int[1,N] id_t;
chan begin, end, busy;
broadcast chan cd;"""
    return nta.document(declaration, [bus(), station()], "system Bus, Station;",
                        comment=f"CSMA/CD, {n} stations, LAMBDA = {LAMBDA}, SIGMA = {SIGMA}.")


def queries(n):
    both_late = ("Station(1).transm and Station(2).transm"
                 " and Station(1).x >= SIGMA and Station(2).x >= SIGMA")
    return {"safety": f"A[] not ({both_late})",
            "reachability": f"E<> Bus.collision and Station({n}).transm"}


if __name__ == "__main__":
    nta.main(sys.modules[__name__], sys.argv[1:])
