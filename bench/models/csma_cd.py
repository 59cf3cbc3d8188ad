#!/usr/bin/env python3
"""CSMA/CD: N stations share one bus with collision detection (the classic benchmark model).

A station starts to send whenever it likes; the bus notices a second start within the
propagation delay SIGMA and, still within SIGMA, signals the collision to every station in turn
through committed locations, one channel cd[i] per station; the senders retry within 2 * SIGMA.
A frame takes LAMBDA to send. A start after SIGMA finds the bus busy, so two stations never both
transmit past the propagation delay.
"""

import sys

sys.dont_write_bytecode = True  # keeps the source tree free of caches
import nta  # noqa: E402

MIN_N = 2
LAMBDA = 808
SIGMA = 26


def bus(n):
    b = nta.Template("Bus", declaration="clock x;")
    b.location("idle")
    b.location("active")
    b.location("collision", invariant="x < SIGMA")
    notifying = [f"notify{i}" for i in range(2, n + 1)]
    for name in notifying:
        b.location(name, kind="committed")
    b.edge("idle", "active", synchronisation="begin?", assignment="x = 0")
    b.edge("active", "idle", synchronisation="end?", assignment="x = 0")
    b.edge("active", "active", guard="x >= SIGMA", synchronisation="busy!")
    b.edge("active", "collision", guard="x < SIGMA", synchronisation="begin?", assignment="x = 0")
    # The collision is signalled to station 1, then to each further station from a committed
    # location, and the bus is idle again once the last station knows.
    chain = ["collision"] + notifying + ["idle"]
    for i, (source, target) in enumerate(zip(chain, chain[1:]), start=1):
        b.edge(source, target, synchronisation=f"cd[{i}]!",
               assignment="x = 0" if target == "idle" else "")
    return b


def station():
    s = nta.Template("Station", parameter="const id_t id", declaration="clock x;")
    s.location("wait")
    s.location("start", invariant="x <= LAMBDA")
    s.location("retry", invariant="x < 2 * SIGMA")
    s.edge("wait", "start", synchronisation="begin!", assignment="x = 0")
    s.edge("wait", "wait", synchronisation="cd[id]?", assignment="x = 0")
    s.edge("wait", "retry", synchronisation="busy?", assignment="x = 0")
    s.edge("start", "wait", guard="x == LAMBDA", synchronisation="end!", assignment="x = 0")
    s.edge("start", "retry", guard="x < 2 * SIGMA", synchronisation="cd[id]?", assignment="x = 0")
    s.edge("retry", "start", guard="x < 2 * SIGMA", synchronisation="begin!", assignment="x = 0")
    s.edge("retry", "retry", synchronisation="cd[id]?", assignment="x = 0")
    s.edge("retry", "retry", guard="x < 2 * SIGMA", synchronisation="busy?", assignment="x = 0")
    return s


def model(n):
    declaration = f"""const int N = {n};
const int LAMBDA = {LAMBDA};
const int SIGMA = {SIGMA};
typedef int[1,N] id_t;
chan begin, end, busy;
chan cd[N + 1];"""
    return nta.document(declaration, [bus(n), station()], "system Bus, Station;",
                        comment=f"CSMA/CD, {n} stations, LAMBDA = {LAMBDA}, SIGMA = {SIGMA}.")


def queries(n):
    both_late = ("Station(1).start and Station(2).start"
                 " and Station(1).x >= SIGMA and Station(2).x >= SIGMA")
    return {"safety": f"A[] not ({both_late})",
            "reachability": f"E<> Bus.collision and Station({n}).start"}


if __name__ == "__main__":
    nta.main(sys.modules[__name__], sys.argv[1:])
