#!/usr/bin/env python3
"""Train-gate: N trains share one bridge; the gate controller keeps a queue of waiting trains.

A train approaching the bridge tells the controller. When the bridge is free the train may cross
(after 10 time units); otherwise the controller stops it within 10 time units and queues it. When
the crossing train leaves, the controller restarts the train at the front of the queue.
"""

import sys

sys.dont_write_bytecode = True  # keeps the source tree free of caches
import nta  # noqa: E402

MIN_N = 2


def train():
    t = nta.Template("Train", parameter="const id_t id", declaration="clock x;")
    t.location("Safe")
    t.location("Appr", invariant="x <= 20")
    t.location("Stop")
    t.location("Start", invariant="x <= 15")
    t.location("Cross", invariant="x <= 5")
    t.edge("Safe", "Appr", synchronisation="appr[id]!", assignment="x = 0")
    t.edge("Appr", "Cross", guard="x >= 10", assignment="x = 0")
    t.edge("Appr", "Stop", guard="x <= 10", synchronisation="stop[id]?")
    t.edge("Stop", "Start", synchronisation="go[id]?", assignment="x = 0")
    t.edge("Start", "Cross", guard="x >= 7", assignment="x = 0")
    t.edge("Cross", "Safe", guard="x >= 3", synchronisation="leave[id]!")
    return t


GATE_DECLARATION = """id_t list[N + 1];
int[0,N] len;

void enqueue(id_t element) {
  list[len++] = element;
}

void dequeue() {
  int i = 0;
  len -= 1;
  while (i < len) {
    list[i] = list[i + 1];
    i++;
  }
  list[i] = 0;
}

id_t front() {
  return list[0];
}

id_t tail() {
  return list[len - 1];
}"""


def gate():
    g = nta.Template("Gate", declaration=GATE_DECLARATION)
    g.location("Free")
    g.location("Occ")
    g.location("Stopping", kind="committed")
    g.edge("Free", "Occ", guard="len > 0", synchronisation="go[front()]!")
    g.edge("Free", "Occ", select="e : id_t", guard="len == 0", synchronisation="appr[e]?",
           assignment="enqueue(e)")
    g.edge("Occ", "Free", select="e : id_t", guard="e == front()", synchronisation="leave[e]?",
           assignment="dequeue()")
    g.edge("Occ", "Stopping", select="e : id_t", synchronisation="appr[e]?",
           assignment="enqueue(e)")
    g.edge("Stopping", "Occ", synchronisation="stop[tail()]!")
    return g


def model(n):
    declaration = f"""const int N = {n};
typedef int[0,N-1] id_t;
chan appr[N], stop[N], leave[N];
urgent chan go[N];"""
    return nta.document(declaration, [train(), gate()], "system Train, Gate;",
                        comment=f"Train-gate with a queueing controller, {n} trains.")


def queries(n):
    return {"safety": "A[] not (Train(0).Cross and Train(1).Cross)",
            "reachability": f"E<> Train(0).Cross and Train({n - 1}).Stop"}


if __name__ == "__main__":
    nta.main(sys.modules[__name__], sys.argv[1:])
