#!/usr/bin/env python3
"""Dining philosophers with timeouts: N philosophers around a table, one fork between two.

A hungry philosopher takes the fork on the left, then the one on the right when it is free. A
philosopher who holds only the left fork for T time units puts it back and thinks again, so
the table cannot deadlock; eating takes between 1 and E time units.
"""

import sys

sys.dont_write_bytecode = True  # keeps the source tree free of caches
import nta  # noqa: E402

MIN_N = 2
T = 5
E = 10


def philosopher():
    p = nta.Template("Phil", parameter="const id_t id", declaration="clock x;")
    left, right = "fork[id - 1]", "fork[id % N]"
    p.location("think")
    p.location("hungry")
    p.location("one", invariant="x <= T")
    p.location("eat", invariant="x <= E")
    p.edge("think", "hungry")
    p.edge("hungry", "one", guard=f"!{left}", assignment=f"{left} = true, x = 0")
    p.edge("one", "eat", guard=f"!{right}", assignment=f"{right} = true, x = 0")
    p.edge("one", "think", guard="x == T", assignment=f"{left} = false")
    p.edge("eat", "think", guard="x >= 1", assignment=f"{left} = false, {right} = false")
    return p


def model(n):
    declaration = f"""const int N = {n};
const int T = {T};
const int E = {E};
typedef int[1,N] id_t;
bool fork[N];"""
    return nta.document(declaration, [philosopher()], "system Phil;",
                        comment=f"Dining philosophers with timeouts, {n} philosophers.")


def queries(n):
    return {"safety": "A[] not (Phil(1).eat and Phil(2).eat)",
            "reachability": f"E<> Phil({n}).eat and Phil(1).hungry"}


if __name__ == "__main__":
    nta.main(sys.modules[__name__], sys.argv[1:])
