#!/usr/bin/env python3
"""Checks the diagnostic traces of the real server binary by replaying them through its own
symbolic simulation.

The script loads the small models of the folder "traces" and asks for traces under every trace
option, search order and state representation. Each trace must:
  - start with the header "<length> <loop length>" (no trace: exactly "-1 0 "), and hold as many
    transition lines as its length says;
  - replay through "getTransitions": every step's transition is offered from the previous trace
    state, and the target of one such offer includes the next trace state (same locations and
    values, zone inclusion on the closed zones);
  - be as short as a breadth-first search over "getTransitions" answers when the option asks for
    the shortest trace, and reach its target at the earliest global time (worked out by hand for
    each model) when it asks for the fastest.
It also sends start states with "modelCheckFromState": a search from a state the initial state
cannot reach finds its target, its trace starts at the sent state, and malformed states are
refused while the server goes on serving.

usage: trace_replay.py SERVER TRACES_DIR
"""

import collections
import os
import pathlib
import re
import select
import subprocess
import sys

from time_limits import scaled

ANSWER_TIME_LIMIT_SECONDS = scaled(20)

# ---------------------------------------------------------------------------------------------
# Zones. A bound is the raw value of the zone library: twice the constant, plus 1 when the bound
# is not strict, so that a smaller raw value is a tighter bound; None is no bound. The wire writes
# the raw value with its lowest bit inverted.

INFINITY = None
LE_ZERO = 1


def raw_from_wire(b):
    return b ^ 1


def add(a, b):
    if a is INFINITY or b is INFINITY:
        return INFINITY
    return ((a & ~1) + (b & ~1)) | (a & b & 1)


def tighter(a, b):
    """Whether bound a is strictly tighter than bound b."""
    return b is INFINITY and a is not INFINITY or (a is not INFINITY and b is not INFINITY
                                                    and a < b)


def closure(constraints, dim):
    """The closed matrix of the zone that the wire constraints describe (all clocks at least 0);
    None when the zone is empty."""
    m = [[LE_ZERO if i == j or i == 0 else INFINITY for j in range(dim)] for i in range(dim)]
    for i, j, raw in constraints:
        if tighter(raw, m[i][j]):
            m[i][j] = raw
    for k in range(dim):
        for i in range(dim):
            for j in range(dim):
                through = add(m[i][k], m[k][j])
                if tighter(through, m[i][j]):
                    m[i][j] = through
    if any(m[i][i] < LE_ZERO for i in range(dim)):
        return None
    return m


def satisfies(closed, constraints):
    """Whether every constraint holds in the closed zone: the zone lies inside the constraints."""
    return all(not tighter(raw, closed[i][j]) for i, j, raw in constraints)


def delayed(closed):
    """The constraints of the zone with every upper bound removed (the zone after any delay)."""
    dim = len(closed)
    return [(i, j, closed[i][j]) for i in range(1, dim) for j in range(1, dim)
            if closed[i][j] is not INFINITY] + [(0, j, closed[0][j]) for j in range(1, dim)]


# ---------------------------------------------------------------------------------------------
# The wire.

State = collections.namedtuple("State", "locations zone values text")
Offer = collections.namedtuple("Offer", "kind source transition target")
Trace = collections.namedtuple("Trace", "header states transitions")


class ProtocolFault(Exception):
    pass


class Server:
    def __init__(self, binary):
        self.process = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        self.pending = b""
        self.offers = {}          # getTransitions answers of the loaded model, by state text
        self.expect("ok")
        self.expect(".")

    def send(self, text):
        self.process.stdin.write(text.encode())
        self.process.stdin.flush()

    def line(self):
        """The next line of the answer; a server that falls silent for long is a fault."""
        while b"\n" not in self.pending:
            ready, _, _ = select.select([self.process.stdout], [], [], ANSWER_TIME_LIMIT_SECONDS)
            if not ready:
                raise ProtocolFault(f"no answer within {ANSWER_TIME_LIMIT_SECONDS} s "
                                    f"after {self.pending!r}")
            data = os.read(self.process.stdout.fileno(), 65536)
            if not data:
                raise ProtocolFault(f"the answer ends early after {self.pending!r}")
            self.pending += data
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode()

    def expect(self, text):
        line = self.line()
        if line != text:
            raise ProtocolFault(f"expected {text!r}, got {line!r}")

    def status(self):
        """"ok", or the message of an error answer."""
        line = self.line()
        if line == "ok":
            return "ok"
        if line != "error":
            raise ProtocolFault(f"expected a status line, got {line!r}")
        return "error: " + self.line()

    def expect_ok(self):
        status = self.status()
        if status != "ok":
            raise ProtocolFault(f"the server refused: {status}")

    def close(self):
        self.send("quit\n")
        self.process.stdin.close()
        status = self.process.wait(timeout=ANSWER_TIME_LIMIT_SECONDS)
        if status != 0:
            raise ProtocolFault(f"exit status {status}")
        errors = self.process.stderr.read()
        if errors:
            raise ProtocolFault(f"standard error output: {errors!r}")

    def load(self, model_path):
        """Loads the model; answers its clock names, the reference clock first."""
        self.offers = {}
        self.send("newXMLSystem3\n" + model_path.read_text() + ".\n")
        self.expect_ok()
        self.expect(".")          # no warnings
        self.expect("1")
        self.line()               # variables
        self.expect(".")
        clocks = self.line().split()
        self.expect(".")
        dots = 0
        while dots < 3:           # each process ends with two lines ".", the list with a third
            dots = dots + 1 if self.line() == "." else 0
        self.line()               # gantt rows
        self.expect(".")
        return clocks

    def set_options(self, **options):
        self.send("setOptions\n" + "".join(f"{k} {v}\n" for k, v in options.items()) + ".\n")
        self.expect_ok()
        self.expect(".")

    def read_state(self):
        lines = [self.line()]
        locations = tuple(int(v) for v in lines[0].split())
        lines.append(self.line())
        zone = []
        while True:
            line = self.line()
            lines.append(line)
            if line == ".":
                break
            i, j, b = (int(v) for v in line.split())
            zone.append((i, j, raw_from_wire(b)))
            lines.append(self.line())
        lines.append(self.line())
        values = tuple(int(v) for v in lines[-1].split())
        lines.append(self.line())
        if lines[1] != "." or lines[-1] != "." or any(l != "." for l in lines[3:-2:2]):
            raise ProtocolFault(f"malformed state {lines!r}")
        return State(locations, tuple(zone), values, "".join(l + "\n" for l in lines))

    def read_transition(self):
        line = self.line()
        self.expect(".")
        return line

    def initial_state(self):
        self.send("getInitialState\n")
        self.expect_ok()
        return self.read_state()

    def transitions(self, state):
        self.send("getTransitions\n" + state.text)
        self.expect_ok()
        return self.read_offers()

    def read_offers(self):
        """The blocks of a getTransitions answer after its status line."""
        offers = []
        while True:
            kind = self.line()
            if kind == "":
                self.expect(".")
                return offers
            if kind == "0":
                offers.append(Offer(0, self.read_state(), self.read_transition(),
                                    self.read_state()))
            elif kind == "2":
                offers.append(Offer(2, self.read_state(), self.read_transition(), None))
            elif kind == "1":
                offers.append(Offer(1, self.read_state(), None, None))
            else:
                raise ProtocolFault(f"unknown block {kind!r}")

    def check(self, query, start=None):
        """The status letter and the trace (None without one) of a query."""
        if start is None:
            self.send("modelCheck\n" + query + "\n.\n")
        else:
            self.send("modelCheckFromState\n" + start + query + "\n.\n")
        self.expect_ok()
        letter = self.line()
        while self.line() != ".":  # the result lines
            pass
        header = self.line()
        if header == "-1 0 ":
            return letter, None
        if header.startswith("-1"):
            raise ProtocolFault(f"the header without a trace is {header!r}")
        states, transitions = [self.read_state()], []
        while True:
            line = self.line()
            if line == "":
                self.expect(".")
                return letter, Trace(header, states, transitions)
            transitions.append(line)
            self.expect(".")
            states.append(self.read_state())


# ---------------------------------------------------------------------------------------------
# The checks. Each one adds what it found wrong to the list of faults and goes on.

TRACE_HEADER = re.compile(r"(\d+) (\d+)")


class Checker:
    def __init__(self, server):
        self.server = server
        self.faults = []
        self.replayed = 0

    def fault(self, where, text):
        self.faults.append(f"{where}: {text}")

    def offers_from(self, state):
        """The getTransitions answer for the state, asked once per loaded model."""
        offers = self.server.offers
        if state.text not in offers:
            offers[state.text] = self.server.transitions(state)
        return offers[state.text]

    def replays(self, trace, dim, where, loop=False):
        """Whether the trace has a proper header and every step replays through getTransitions. A
        loop part is allowed only when `loop` is set."""
        match = TRACE_HEADER.fullmatch(trace.header)
        if not match:
            self.fault(where, f"trace header {trace.header!r}")
            return False
        if int(match[1]) != len(trace.transitions) or (match[2] != "0" and not loop):
            self.fault(where, f"header {trace.header!r} for {len(trace.transitions)} steps")
            return False
        for step, transition in enumerate(trace.transitions):
            before, after = trace.states[step], trace.states[step + 1]
            closed = closure(after.zone, dim)
            if closed is None:
                self.fault(where, f"step {step + 1} reaches an empty zone")
                return False
            taken = [o for o in self.offers_from(before)
                     if o.kind == 0 and o.transition == transition]
            if not taken:
                self.fault(where, f"step {step + 1}: {transition!r} is not offered from "
                                  f"{before.text!r}")
                return False
            if not any(o.target.locations == after.locations and o.target.values == after.values
                       and satisfies(closed, o.target.zone) for o in taken):
                self.fault(where, f"step {step + 1}: no target of {transition!r} includes "
                                  f"{after.text!r}")
                return False
        self.replayed += 1
        return True

    def shortest(self, start, target):
        """The least number of steps from start to a state that meets target, by breadth-first
        search over getTransitions answers; states are told apart by their text."""
        if target(start):
            return 0
        seen, frontier, depth = {start.text}, [start], 0
        while frontier:
            depth += 1
            following = []
            for state in frontier:
                for offer in self.offers_from(state):
                    if offer.kind != 0:
                        continue
                    if target(offer.target):
                        return depth
                    if offer.target.text not in seen:
                        seen.add(offer.target.text)
                        following.append(offer.target)
            frontier = following
        return None


def at(process, location):
    return lambda state: state.locations[process] == location


def value(index, wanted):
    return lambda state: state.values[index] == wanted


def lower_bound(state, clock, dim):
    """The least value of the clock in the state's zone, when that bound is not strict."""
    raw = closure(state.zone, dim)[0][clock]
    return -(raw >> 1) if raw & 1 else None


# Queries on race.xml: the query, the status letter, whether a trace is due, what its last state
# meets, the least number of steps to it, and the least global time g at which it is reached
# (None where the query's own clock constraint makes the last state's bound meaningless).
Query = collections.namedtuple("Query", "text letter traced target steps time")
RACE_QUERIES = [
    Query("E<> Runner.goal", "T", True, at(0, 5), 2, 4),
    Query("A[] not Runner.goal", "F", True, at(0, 5), 2, 4),
    Query("A[] n != 3", "F", True, value(0, 3), 3, 4),
    Query("E<> Helper.busy and Runner.c", "T", True, at(0, 4), 3, 4),
    Query("E<> Runner.trap and g > 1", "T", True, at(0, 6), 1, None),
    Query("A[] n <= 3", "T", False, None, None, None),
    Query("E<> Helper.busy and Runner.start", "F", False, None, None, None),
]

TRACE_KINDS = {0: "none", 1: "some", 2: "shortest", 3: "fastest"}


def check_traces_under_every_option(checker, model):
    """Every query under every trace kind, search order and state representation: the verdict, the
    header, the replay, and the shortest and fastest properties."""
    server = checker.server
    clocks = server.load(model)
    dim, g = len(clocks), clocks.index("g")
    initial = server.initial_state()
    for representation in (0, 1, 3):
        for order in (0, 1, 2):
            for kind, name in TRACE_KINDS.items():
                server.set_options(representation=representation, order=order, trace=kind)
                for query in RACE_QUERIES:
                    where = f"{model.name} {query.text!r} representation {representation} " \
                            f"order {order} trace {name}"
                    letter, trace = server.check(query.text)
                    check_one_answer(checker, where, query._replace(
                        letter=expected_letter(query, representation, kind)), letter, trace, kind,
                        initial, dim, g)


def expected_letter(query, representation, kind):
    """Over-approximation without a trace to confirm it can only say that a counterexample or a
    witness may exist."""
    if representation == 3 and kind == 0 and query.traced:
        return {"T": "M", "F": "N"}[query.letter]
    return query.letter


def check_one_answer(checker, where, query, letter, trace, kind, start, dim, g):
    if letter != query.letter:
        checker.fault(where, f"answered {letter!r}")
    if (trace is not None) != (query.traced and kind != 0):
        checker.fault(where, "a trace was " + ("sent" if trace is not None else "not sent"))
    if trace is None or not checker.replays(trace, dim, where):
        return
    if trace.states[0].text != start.text:
        checker.fault(where, f"the trace starts at {trace.states[0].text!r}")
    if not query.target(trace.states[-1]):
        checker.fault(where, f"the trace ends in {trace.states[-1].text!r}")
    if kind == 2 and len(trace.transitions) != query.steps:
        checker.fault(where, f"{len(trace.transitions)} steps, the shortest has {query.steps}")
    if kind == 3 and query.time is not None:
        reached = lower_bound(trace.states[-1], g, dim)
        if reached != query.time:
            checker.fault(where, f"the trace ends at g >= {reached}, the earliest is {query.time}")


def check_shortest_by_search(checker, model):
    """The step counts of the query table agree with a breadth-first search of the zone graph, so
    that the shortest-trace check above rests on more than a hand count."""
    server = checker.server
    server.load(model)
    initial = server.initial_state()
    for query in RACE_QUERIES:
        if query.traced:
            found = checker.shortest(initial, query.target)
            if found != query.steps:
                checker.fault(f"{model.name} {query.text!r}",
                              f"breadth-first search finds {found} steps, the table {query.steps}")


# States of skew.xml that the initial state cannot reach, from which P.goal is reachable.
SENT_STATES = {
    "x ahead of y": "0 \n.\n1 0 12\n.\n0 1 -12\n.\n2 0 0\n.\n0 2 0\n.\n.\n0 \n.\n",
    "unreachable location and value": "1 \n.\n.\n2 \n.\n",
}
SKEW_QUERIES = [("E<> P.goal", "F", "T"), ("A[] not P.goal", "T", "F")]

# Malformed states: each must be refused with an error answer and leave nothing behind that the
# command loop would take for a command.
MALFORMED_STATES = {
    "location index out of range": "3\n",
    "negative location index": "-1\n",
    "clock index out of range": "0 \n.\n7 0 4\n",
    "constraint that is not a number": "0 \n.\nabc\n",
    "value out of range": "0 \n.\n.\n9\n",
}


def parse_sent(text):
    """A state in the text form the client sends, as read_state would answer it."""
    lines = text.split("\n")
    zone = [tuple(int(v) for v in line.split()) for line in lines[2:-4:2]]
    return State(tuple(int(v) for v in lines[0].split()),
                 tuple((i, j, raw_from_wire(b)) for i, j, b in zone),
                 tuple(int(v) for v in lines[-3].split()), text)


def check_model_check_from_state(checker, model):
    """A search from a sent state finds what the initial state's search cannot, and its trace
    starts at the sent state; malformed states are refused and the server goes on serving."""
    server = checker.server
    server.set_options(trace=3)
    clocks = server.load(model)
    if clocks != ["t(0)", "x", "y"]:
        checker.fault(model.name, f"loaded with the fastest-trace option, the clocks are {clocks}")
    dim = len(clocks)
    goal = at(0, 2)
    for kind, name in TRACE_KINDS.items():
        server.set_options(representation=1, order=0, trace=kind)
        for query, from_initial, from_sent in SKEW_QUERIES:
            where = f"{model.name} {query!r} trace {name}"
            letter, trace = server.check(query)
            if letter != from_initial or trace is not None:
                checker.fault(where, f"from the initial state: {letter!r}, trace {trace}")
            for label, text in SENT_STATES.items():
                sent = parse_sent(text)
                letter, trace = server.check(query, start=text)
                here = f"{where} from the state with {label}"
                if letter != from_sent:
                    checker.fault(here, f"answered {letter!r}")
                if (trace is not None) != (kind != 0):
                    checker.fault(here, "a trace was " + ("sent" if trace else "not sent"))
                if trace is None or not checker.replays(trace, dim, here):
                    continue
                check_trace_starts_at(checker, here, trace.states[0], sent, dim)
                if not goal(trace.states[-1]):
                    checker.fault(here, f"the trace ends in {trace.states[-1].text!r}")
                if kind == 2 and len(trace.transitions) != checker.shortest(sent, goal):
                    checker.fault(here, f"{len(trace.transitions)} steps is not the shortest")
    for label, text in MALFORMED_STATES.items():
        server.send("modelCheckFromState\n" + text)
        if server.status() == "ok":
            checker.fault(f"{model.name} {label}", "the malformed state was accepted")
            return
        letter, _ = server.check("E<> P.goal", start=SENT_STATES["x ahead of y"])
        if letter != "T":
            checker.fault(f"{model.name} after the {label}", f"answered {letter!r}")


def check_trace_starts_at(checker, where, first, sent, dim):
    """The first trace state is the sent state let time pass: same discrete part, a zone that holds
    the sent zone and lies within its delay."""
    if first.locations != sent.locations or first.values != sent.values:
        checker.fault(where, f"the trace starts at {first.text!r}, not at the sent state")
        return
    sent_closed, first_closed = closure(sent.zone, dim), closure(first.zone, dim)
    if not satisfies(sent_closed, first.zone) or not satisfies(first_closed,
                                                               delayed(sent_closed)):
        checker.fault(where, f"the trace starts with the zone of {first.text!r}")


LOOP_QUERIES = ("E[] true", "A<> x > 2", "P.a --> P.start")


def check_loop_traces(checker, model):
    """Traces of liveness answers: the whole trace replays, its loop part is not empty, and the
    loop's last state lies within the loop's first state, so that the loop closes on it."""
    server = checker.server
    dim = len(server.load(model))
    server.set_options(trace=1)
    for query in LOOP_QUERIES:
        where = f"{model.name} {query!r}"
        _, trace = server.check(query)
        if trace is None:
            checker.fault(where, "no trace")
            continue
        if not checker.replays(trace, dim, where, loop=True):
            continue
        loop = int(TRACE_HEADER.fullmatch(trace.header)[2])
        if loop == 0 or loop > len(trace.transitions):
            checker.fault(where, f"loop part of {loop} steps in {trace.header!r}")
            continue
        first, last = trace.states[len(trace.states) - 1 - loop], trace.states[-1]
        closed = closure(last.zone, dim)
        if first.locations != last.locations or first.values != last.values or \
                closed is None or not satisfies(closed, first.zone):
            checker.fault(where, f"the loop ends in {last.text!r}, outside {first.text!r}")


def main():
    binary, models = sys.argv[1], pathlib.Path(sys.argv[2])
    server = Server(binary)
    checker = Checker(server)
    try:
        check_shortest_by_search(checker, models / "race.xml")
        check_traces_under_every_option(checker, models / "race.xml")
        check_model_check_from_state(checker, models / "skew.xml")
        check_loop_traces(checker, models / "cycle.xml")
        server.close()
    except (ProtocolFault, subprocess.TimeoutExpired) as fault:
        checker.faults.append(f"protocol: {fault}")
    for fault in checker.faults:
        print(fault)
    print(f"{checker.replayed} traces replayed, {len(checker.faults)} faults")
    return 1 if checker.faults else 0


if __name__ == "__main__":
    sys.exit(main())
