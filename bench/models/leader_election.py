#!/usr/bin/env python3
"""Leader election on a unidirectional ring of N nodes (the Chang-Roberts algorithm).

Each node holds a distinct identifier (a fixed shuffle of 1..N). It first sends its identifier
to its successor, then handles the messages it receives: a larger identifier is passed on, a
smaller one is dropped, and its own identifier coming back makes it the leader. Each link holds
one message; handling a message takes between 1 and 2 time units. Only the node with the largest
identifier, N, can be elected.
"""

import random
import sys

sys.dont_write_bytecode = True  # keeps the source tree free of caches
import nta  # noqa: E402

MIN_N = 2


def identifiers(n):
    """A shuffle of 1..n, the same for every run, so that sizes are comparable across tools."""
    uids = list(range(1, n + 1))
    random.Random(n).shuffle(uids)
    return uids


def node():
    d = nta.Template("Node", parameter="const id_t id", declaration="clock x;\nint[0,N] m;")
    inbox, outbox, mine = "buf[id - 1]", "buf[id % N]", "uid[id - 1]"
    d.location("start", invariant="x <= 1")
    d.location("active")
    d.location("handle", invariant="x <= 2")
    d.location("elected")
    d.edge("start", "active", guard=f"{outbox} == 0", assignment=f"{outbox} = {mine}")
    d.edge("active", "handle", guard=f"{inbox} != 0",
           assignment=f"m = {inbox}, {inbox} = 0, x = 0")
    d.edge("handle", "active", guard=f"x >= 1 && m < {mine}", assignment="m = 0")
    d.edge("handle", "active", guard=f"x >= 1 && m > {mine} && {outbox} == 0",
           assignment=f"{outbox} = m, m = 0")
    d.edge("handle", "elected", guard=f"x >= 1 && m == {mine}", assignment="leader = m, m = 0")
    # Smaller identifiers still on their way are dropped after the election too, so that no
    # predecessor waits forever for this inbox to empty.
    d.edge("elected", "elected", guard=f"{inbox} != 0", assignment=f"{inbox} = 0")
    return d


def model(n):
    uids = ", ".join(str(u) for u in identifiers(n))
    declaration = f"""const int N = {n};
typedef int[1,N] id_t;
const int uid[N] = {{{uids}}};
int[0,N] buf[N];
int[0,N] leader;"""
    return nta.document(declaration, [node()], "system Node;",
                        comment=f"Chang-Roberts leader election, a ring of {n} nodes.")


def queries(n):
    return {"safety": "A[] leader == 0 or leader == N",
            "reachability": "E<> leader == N"}


if __name__ == "__main__":
    nta.main(sys.modules[__name__], sys.argv[1:])
