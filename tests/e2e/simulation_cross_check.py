#!/usr/bin/env python3
"""Concrete simulation checked against symbolic simulation on random networks, through the real
server binary.

The networks are the random networks of the checker's tests, written out by the program
random_network_document with broadcast receivers and outranking transitions that keep their clock
guards, strict bounds, and in some of them bounds that are doubles and a double that updates step.
They have selects, committed and urgent locations, broadcast and urgent channels and priorities.
Each network is walked from its initial state by concrete steps ("concreteGetSuccessor"), each a
transition and a delay drawn from the windows the previous answer listed. At every state of the
walk:
  - at delays between and around every window end, the transitions listed are those symbolic
    simulation offers ("getTransitions") from the clock region of the state delayed that long, and
    at the exact delay where a window ends the transition is offered or not as the end is closed or
    open (networks whose bounds are all integers: symbolic simulation sees no double bound);
  - a listed transition taken after a delay inside its admissible window is accepted, and one taken
    after a delay outside its guard window, or inside it before its admissible window begins, is
    refused (every network);
  - every simulation request, asked again later after other requests, answers as the first time;
  - every answer is well framed: its status line, then exactly the parts of its form, nothing else.

usage: simulation_cross_check.py SERVER GENERATOR --seed N (--networks K | --minutes M) [--steps S]
"""

import argparse
import collections
import fractions
import math
import pathlib
import random
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import trace_replay  # noqa: E402
from trace_replay import ProtocolFault  # noqa: E402

Fraction = fractions.Fraction
INFINITY = float("inf")
# Window ends are written with six digits: a delay this far from every end is on a known side.
MARGIN = 2e-6
# The feature mixes, in turn by network.
FEATURES = [
    ["negated-guards", "strict-bounds"],
    ["negated-guards", "strict-bounds", "double-updates"],
    ["negated-guards", "strict-bounds", "double-bounds", "double-updates"],
]
# Faults reported in full per network; the rest are counted.
REPORTED = 3

Window = collections.namedtuple("Window", "lower lower_strict upper upper_strict")
Line = collections.namedtuple("Line", "text guard admissible edges")
# clocks: as floats, for requests; decimals: the same values exactly as written, the valuation the
# symbolic side is asked about (two clocks written 2.331 and 8.331 are exactly 6 apart).
State = collections.namedtuple("State", "locations values clocks decimals rates bound")


def contains(window, d):
    if window is None:
        return False
    above = d > window.lower or (d == window.lower and not window.lower_strict)
    below = d < window.upper or (d == window.upper and not window.upper_strict)
    return above and below


def parse_window(tokens):
    """Four tokens: the lower bound and its flag, the upper bound and its flag; the empty window
    (0, strict, -1) is None."""
    lower, lower_strict, upper, upper_strict = (float(tokens[0]), tokens[1] == "1",
                                                float(tokens[2]), tokens[3] == "1")
    if upper < lower:
        return None
    return Window(lower, lower_strict, upper, upper_strict)


def edge_entries(ids):
    """The request entries of a transition line's edge identities "p e s.. ; p e ; "."""
    groups = [g.split() for g in ids.split(";") if g.strip()]
    return f"{len(groups)} " + " ".join(f"{g[0]} {g[1]} {len(g) - 2} " + " ".join(g[2:])
                                        for g in groups)


class Session(trace_replay.Server):
    """A server whose every answer is parsed by its form, and whose simulation requests are kept
    with their answers so that asking one again must answer the same."""

    def __init__(self, binary):
        self.capture = None
        super().__init__(binary)
        self.asked = {}     # request text -> (answer lines, parser)
        self.order = []     # request texts in the order first asked

    def line(self):
        text = super().line()
        if self.capture is not None:
            self.capture.append(text)
        return text

    def text_field(self):
        """A dot-doubled text, its last line ending in an odd number of dots."""
        lines = [self.line()]
        while (len(lines[-1]) - len(lines[-1].rstrip("."))) % 2 == 0:
            lines.append(self.line())
        return lines

    def load_text(self, document):
        self.send("newXMLSystem3\n" + document.rstrip("\n") + "\n.\n")
        self.expect_ok()
        header = self.line()
        while header in ("warning", "error"):
            self.text_field()
            self.line()
            self.text_field()
            header = self.line()
        if header != ".":
            raise ProtocolFault(f"message list ends with {header!r}")
        accepted = self.line()
        if accepted != "1":
            raise ProtocolFault(f"the model was not accepted: {accepted!r}")
        self.variables = self.line().split()
        self.expect(".")
        self.clocks = self.line().split()
        self.expect(".")
        dots = 0
        while dots < 3:
            dots = dots + 1 if self.line() == "." else 0
        self.line()
        self.expect(".")
        self.asked.clear()
        self.order.clear()

    # --- Concrete states and answers -----------------------------------------------------------

    def parse_state(self, text):
        tokens = text.split()
        processes = int(tokens[0])
        locations = [int(t) for t in tokens[1:1 + processes]]
        count = int(tokens[1 + processes])
        pairs = tokens[2 + processes:-2]
        if len(pairs) != 2 * (len(self.variables) + len(self.clocks)):
            raise ProtocolFault(f"state line {text!r}")
        values = [int(pairs[2 * k]) for k in range(len(self.variables))]
        clock_pairs = pairs[2 * len(self.variables):]
        clocks = [float(clock_pairs[2 * k]) for k in range(len(self.clocks))]
        decimals = [Fraction(clock_pairs[2 * k]) for k in range(len(self.clocks))]
        rates = [int(clock_pairs[2 * k + 1]) for k in range(len(self.clocks))]
        if count != len(values) + len(clocks) or clocks[0] != 0 or rates[0] != 0:
            raise ProtocolFault(f"state line {text!r}")
        return State(locations, values, clocks, decimals, rates,
                     (float(tokens[-2]), tokens[-1] == "1"))

    def concrete_initial(self):
        self.send("concreteGetInitial\n")
        self.expect_ok()
        state = self.parse_state(self.line())
        self.expect(".")
        return state

    def concrete_answer(self):
        """(state, lines) of a step's answer, or the refusal's message."""
        status = self.status()
        if status != "ok":
            return status
        text = self.line()
        if not text.endswith(" ok"):
            raise ProtocolFault(f"the state line is not followed by ok: {text!r}")
        state = self.parse_state(text[:-3])
        lines = []
        text = self.line()
        while text.strip() != "":
            if (text.startswith(" ") if not lines else not text.startswith(" ")):
                raise ProtocolFault(f"transition line {text!r}")
            tokens = text.split()
            if tokens[0] not in ("0", "1") or tokens[9] != "0" or len(tokens) < 11:
                raise ProtocolFault(f"transition line {text!r}")
            edges = text.split(None, 11)[11] if len(tokens) > 11 else ""
            lines.append(Line(text.strip(), parse_window(tokens[1:5]), parse_window(tokens[5:9]),
                              f"{tokens[10]} {edges}".strip()))
            self.expect(".")
            text = self.line()
        if text != " " and lines or text != "" and not lines:
            raise ProtocolFault(f"the transition lines end with {text!r}")
        self.expect(".")
        gantt = self.line().split()
        if len(gantt) != 1 + 6 * int(gantt[0]):
            raise ProtocolFault(f"gantt line {gantt!r}")
        self.expect(".")
        return state, lines

    def state_text(self, state, clocks):
        values = " ".join(str(v) for v in state.values)
        clock_text = " ".join(repr(c) for c in clocks)
        return (f"{len(state.locations)} " + " ".join(str(l) for l in state.locations) +
                f" {len(state.values) + len(clocks)} {values} {clock_text}")

    def step(self, state, clocks, edges):
        """Takes the transition of a listed line's edges ("k ids"), or none (no edges at all)."""
        entries = "0" if edges is None else edge_entries(edges.split(None, 1)[1])
        request = f"concreteGetSuccessor\n0\n{self.state_text(state, clocks)}\n{entries}\n.\n"
        return self.ask(request, self.concrete_answer)

    # --- Symbolic simulation of a clock region -----------------------------------------------

    def offered(self, state, point):
        """The transitions symbolic simulation offers from the region of the point, each with the
        source zones it is offered from."""
        request = "getTransitions\n" + region_text(state, point)
        offers = self.ask(request, self.transitions_answer)
        if isinstance(offers, str):
            raise ProtocolFault(f"getTransitions refused: {offers}")
        found = set()
        for offer in offers:
            if offer.kind in (0, 2) and inside(offer.source.zone, point):
                found.add(offer.transition.strip())
        return found

    def transitions_answer(self):
        status = self.status()
        return self.read_offers() if status == "ok" else status

    # --- Asking twice ---------------------------------------------------------------------------

    def ask(self, request, parse):
        self.capture = []
        try:
            self.send(request)
            result = parse()
        finally:
            answer, self.capture = self.capture, None
        first = self.asked.get(request)
        if first is None:
            self.asked[request] = (answer, parse)
            self.order.append(request)
        elif first[0] != answer:
            differ = next(k for k in range(len(answer) + 1)
                          if k >= len(answer) or k >= len(first[0]) or answer[k] != first[0][k])
            raise ProtocolFault(f"asked again, {request!r} answered, at its line {differ + 1}, "
                                f"{answer[differ:differ + 3]!r} where it first answered "
                                f"{first[0][differ:differ + 3]!r}")
        return result

    def ask_again(self, requests):
        for request in requests:
            self.ask(request, self.asked[request][1])


def region_text(state, point):
    """The clock region of the point, with the state's locations and values, as a symbolic state
    on the wire: every constraint "i j b" (b twice the constant, plus 1 when strict)."""
    whole = [math.floor(p) for p in point]
    part = [p - w for p, w in zip(point, whole)]
    constraints = []
    for i in range(1, len(point)):
        if part[i] == 0:
            constraints += [(i, 0, 2 * whole[i]), (0, i, -2 * whole[i])]
        else:
            constraints += [(i, 0, 2 * (whole[i] + 1) + 1), (0, i, -2 * whole[i] + 1)]
        for j in range(i + 1, len(point)):
            d = whole[i] - whole[j]
            if part[i] == part[j]:
                constraints += [(i, j, 2 * d), (j, i, -2 * d)]
            elif part[i] < part[j]:
                constraints += [(i, j, 2 * d + 1), (j, i, 2 * (1 - d) + 1)]
            else:
                constraints += [(i, j, 2 * (d + 1) + 1), (j, i, -2 * d + 1)]
    text = " ".join(str(l) for l in state.locations) + " \n.\n"
    text += "".join(f"{i} {j} {b}\n.\n" for i, j, b in constraints) + ".\n"
    return text + "".join(f"{v} " for v in state.values) + "\n.\n"


def inside(zone, point):
    """Whether the point (exact fractions) satisfies every raw constraint of the zone."""
    for i, j, raw in zone:
        difference = point[i] - point[j]
        bound = raw >> 1
        if difference > bound or (difference == bound and raw & 1 == 0):
            return False
    return True


def delayed(state, d):
    """The exact clock valuation of the state after a delay d."""
    return [c + r * Fraction(d) for c, r in zip(state.decimals, state.rates)]


# -------------------------------------------------------------------------------------------------
# The checks of one state.

class Checker:
    def __init__(self, session, name, symbolic, guards_decide, draw):
        self.session = session
        self.name = name
        self.symbolic = symbolic  # symbolic simulation sees every bound of the network
        self.guards_decide = guards_decide  # whether a transition is enabled is its guards' say
        self.draw = draw
        self.faults = []
        self.checked = collections.Counter()

    def fault(self, text):
        self.faults.append(f"{self.name}: {text}")

    def samples(self, state, lines):
        bound, _ = state.bound
        if bound <= 0:
            return [0.0]
        ends = sorted({e for l in lines for w in (l.guard, l.admissible) if w
                       for e in (w.lower, w.upper) if 0 < e < INFINITY})
        marks = [0.0] + [e for e in ends if e < bound]
        delays = [0.0]
        for e in marks[1:]:
            delays += [e - MARGIN, e + MARGIN]
        delays += [(a + b) / 2 for a, b in zip(marks, marks[1:])]
        delays += [marks[-1] + 1.5, marks[-1] + 7.25] if bound == INFINITY else \
            [(marks[-1] + bound) / 2, bound - MARGIN]
        near = lambda d: any(abs(d - e) < 0.75 * MARGIN for e in ends)
        return sorted({d for d in delays if d == 0 or (0 < d < bound - MARGIN / 2 and not near(d))})

    def compare_listing(self, state, lines):
        """The transitions listed at each sampled delay are those offered symbolically there."""
        for d in self.samples(state, lines):
            listed = {l.edges for l in lines if contains(l.guard, d)}
            offered = self.session.offered(state, delayed(state, d))
            self.checked["delays compared with getTransitions"] += 1
            if listed != offered:
                self.fault(f"from {state} after {d}: listed {sorted(listed)}, "
                           f"getTransitions offers {sorted(offered)}")

    def compare_ends(self, state, lines):
        """At the exact delay where a window ends, the transition is offered as the end is closed.
        The end is the delay at which some running clock reaches an integer; an end where the
        state's own invariant ends is left out (symbolic simulation does not read invariants of a
        state it is sent)."""
        bound, _ = state.bound
        for l in lines:
            for end, strict in ((l.guard.lower, l.guard.lower_strict),
                                (l.guard.upper, l.guard.upper_strict)):
                if not 0 < end < INFINITY or end >= bound - MARGIN:
                    continue
                exact = exact_end(state, end)
                if exact is None:
                    continue
                offered = l.edges in self.session.offered(state, delayed(state, exact))
                self.checked["window ends checked exactly"] += 1
                if offered == strict:
                    self.fault(f"from {state}: {l.text!r} ends at {end} "
                               f"{'open' if strict else 'closed'}, but getTransitions "
                               f"{'offers' if offered else 'does not offer'} it there")

    def compare_steps(self, state, lines):
        """Taking a listed transition is accepted inside its admissible windows, refused inside a
        guard window before its admissible one, and, where only the guards decide (a network
        without priorities, broadcasts and committed locations, which the step itself does not
        judge), refused outside its guard windows."""
        bound, _ = state.bound
        for l in self.draw.sample(lines, min(2, len(lines))):
            same = [other for other in lines if other.edges == l.edges]
            for d in self.samples(state, [l]):
                guard = [other for other in same if contains(other.guard, d)]
                admissible = any(contains(other.admissible, d) for other in guard) and \
                    (bound > 0 or d == 0)
                before = any(other.admissible is None or d < other.admissible.lower
                             for other in guard)
                if not admissible and not (before if guard else self.guards_decide):
                    continue
                clocks = [c + r * d for c, r in zip(state.clocks, state.rates)]
                answer = self.session.step(state, clocks, l.edges)
                self.checked["steps taken at sampled delays"] += 1
                accepted = not isinstance(answer, str)
                if accepted != admissible:
                    self.fault(f"from {state} after {d}: {l.text!r} was "
                               f"{'accepted' if accepted else 'refused: ' + answer}")


def exact_end(state, end):
    """The exact delay, near the written end, at which some running clock reaches an integer."""
    best = None
    for value, rate in zip(state.decimals[1:], state.rates[1:]):
        if rate == 0:
            continue
        reached = round(end + value)
        if abs(end + value - reached) < Fraction(1, 100000):
            candidate = reached - value
            if best is None or abs(candidate - Fraction(end)) < abs(best - Fraction(end)):
                best = candidate
    return best


def walkable(window):
    """Whether a delay of three decimals fits well inside the window, or the window is one delay."""
    single = window.lower == window.upper and not window.lower_strict
    return single or window.upper - window.lower > 1e-3


def walk_delay(window, draw):
    """A delay well inside the window, of three decimals."""
    if window.lower == window.upper:
        return window.lower
    upper = window.upper if window.upper < INFINITY else window.lower + 4
    for _ in range(20):
        d = round(window.lower + (upper - window.lower) * draw.uniform(0.1, 0.9), 3)
        if window.lower + 1e-4 < d < upper - 1e-4:
            return d
    return window.lower + (upper - window.lower) / 2


def walk(session, checker, steps, draw):
    """From the initial state (a step that takes no transition lists what it can do), steps to a
    listed transition after a delay in its admissible window, checking every state on the way; at
    a state where no transition can be taken, from the initial state again."""
    initial = session.concrete_initial()
    state, chosen, clocks = initial, None, initial.clocks
    for _ in range(steps):
        answer = session.step(state, clocks, chosen.edges if chosen else None)
        checker.checked["walk steps"] += 1
        if isinstance(answer, str):
            checker.fault(f"the step {chosen.text if chosen else 'none'!r} from {state} after "
                          f"the delay drawn was refused: {answer}")
            return
        state, lines = answer
        if draw.random() < 0.3:
            session.ask_again(draw.sample(session.order, min(3, len(session.order))))
        if checker.symbolic:
            checker.compare_listing(state, lines)
            checker.compare_ends(state, lines)
        checker.compare_steps(state, lines)
        bound, _ = state.bound
        usable = [l for l in lines if l.admissible and
                  (l.admissible.upper == 0 if bound <= 0 else walkable(l.admissible))]
        if not usable:
            if state == initial:
                return
            state, chosen, clocks = initial, None, initial.clocks
            continue
        chosen = draw.choice(usable)
        d = 0.0 if bound <= 0 else walk_delay(chosen.admissible, draw)
        clocks = [round(c + r * d, 6) for c, r in zip(state.clocks, state.rates)]


def check_network(binary, generator, seed, steps):
    features = FEATURES[seed % len(FEATURES)]
    document = subprocess.run([generator, str(seed)] + features, capture_output=True, text=True,
                              check=True).stdout
    name = f"network {seed} ({', '.join(features)})"
    session = Session(binary)
    draw = random.Random(seed)
    system = document[document.index("<system>"):]
    guards_decide = not any(text in document for text in ("chan priority", "broadcast chan",
                                                           "<committed/>")) and "&lt;" not in system
    checker = Checker(session, name, "double-bounds" not in features, guards_decide, draw)
    try:
        session.load_text(document)
        walk(session, checker, steps, draw)
        # Every request once more, the last first.
        session.ask_again(list(reversed(session.order)))
        session.close()
    except ProtocolFault as fault:
        checker.fault(f"protocol: {fault}")
        session.process.kill()
    except subprocess.TimeoutExpired:
        checker.fault("the server did not end")
        session.process.kill()
    return checker


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("server")
    parser.add_argument("generator")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--networks", type=int)
    parser.add_argument("--minutes", type=float)
    parser.add_argument("--steps", type=int, default=12)
    args = parser.parse_args()
    deadline = time.monotonic() + 60 * args.minutes if args.minutes else None
    faults, checked, networks = [], collections.Counter(), 0
    seed = args.seed
    while (deadline is None and networks < args.networks) or \
            (deadline is not None and time.monotonic() < deadline):
        checker = check_network(args.server, args.generator, seed, args.steps)
        faults += checker.faults[:REPORTED]
        if len(checker.faults) > REPORTED:
            faults.append(f"network {seed}: {len(checker.faults) - REPORTED} faults more")
        checked.update(checker.checked)
        networks += 1
        seed += 1
    for fault in faults:
        print(fault)
    print(f"{networks} networks; " + ", ".join(f"{n} {what}" for what, n in sorted(checked.items()))
          + f"; {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
