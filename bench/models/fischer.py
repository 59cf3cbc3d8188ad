#!/usr/bin/env python3
"""Fischer's mutual exclusion protocol for N processes with the delay K = 10.

A process that sees the shared variable free writes its id within K time units, waits more than
K and enters the critical section only if its id is still there. Mutual exclusion holds because
every writer has written by the time any waiter checks.
"""

import sys

sys.dont_write_bytecode = True  # keeps the source tree free of caches
import nta  # noqa: E402

MIN_N = 2
K = 10


def model(n):
    p = nta.Template("P", parameter="const id_t pid", declaration="clock x;")
    p.location("A")
    p.location("req", invariant="x <= K")
    p.location("wait")
    p.location("cs")
    p.edge("A", "req", guard="id == 0", assignment="x = 0")
    p.edge("req", "wait", guard="x <= K", assignment="x = 0, id = pid")
    p.edge("wait", "req", guard="id == 0", assignment="x = 0")
    p.edge("wait", "cs", guard="x > K && id == pid")
    p.edge("cs", "A", assignment="id = 0")
    declaration = f"""const int N = {n};
const int K = {K};
typedef int[1,N] id_t;
int[0,N] id;"""
    return nta.document(declaration, [p], "system P;",
                        comment=f"Fischer's mutual exclusion, {n} processes, K = {K}.")


def queries(n):
    return {"safety": "A[] not (P(1).cs and P(2).cs)",
            "reachability": f"E<> P({n}).cs"}


if __name__ == "__main__":
    nta.main(sys.modules[__name__], sys.argv[1:])
