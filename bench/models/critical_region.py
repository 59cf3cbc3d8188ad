#!/usr/bin/env python3
"""A critical region guarded by a round-robin arbiter: N processes, one arbiter.

A process announces that it wants the region and waits for its grant. The arbiter looks at one
process at a time: it grants the region to that process if it wants it, and otherwise moves on
after one time unit. A process leaves the region within K time units and the arbiter then moves
on, so the region holds at most one process and every waiting process is served in turn.
"""

import sys

sys.dont_write_bytecode = True  # keeps the source tree free of caches
import nta  # noqa: E402

MIN_N = 2
K = 4


def process():
    p = nta.Template("P", parameter="const id_t id", declaration="clock x;")
    p.location("idle")
    p.location("waiting")
    p.location("cs", invariant="x <= K")
    p.edge("idle", "waiting", assignment="want[id - 1] = true")
    p.edge("waiting", "cs", synchronisation="grant[id - 1]?", assignment="x = 0")
    p.edge("cs", "idle", guard="x >= 1", synchronisation="release!",
           assignment="want[id - 1] = false")
    return p


def arbiter():
    a = nta.Template("Arbiter", declaration="id_t turn = 1;\nclock y;")
    a.location("poll", invariant="y <= 1")
    a.location("busy")
    a.edge("poll", "poll", guard="y == 1 && !want[turn - 1]",
           assignment="turn = turn % N + 1, y = 0")
    a.edge("poll", "busy", guard="want[turn - 1]", synchronisation="grant[turn - 1]!")
    a.edge("busy", "poll", synchronisation="release?", assignment="turn = turn % N + 1, y = 0")
    return a


def model(n):
    declaration = f"""const int N = {n};
const int K = {K};
typedef int[1,N] id_t;
bool want[N];
chan grant[N], release;"""
    return nta.document(declaration, [process(), arbiter()], "system P, Arbiter;",
                        comment=f"Critical region with a round-robin arbiter, {n} processes.")


def queries(n):
    return {"safety": "A[] not (P(1).cs and P(2).cs)",
            "reachability": f"E<> P({n}).cs and P(1).waiting"}


if __name__ == "__main__":
    nta.main(sys.modules[__name__], sys.argv[1:])
