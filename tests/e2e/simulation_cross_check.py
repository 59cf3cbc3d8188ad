#!/usr/bin/env python3
"""Concrete simulation checked against symbolic simulation, against the steps themselves and
against an oracle of the comparisons users write about clock values, through the real server
binary.

The one rule the server keeps, and every check below holds it to: a comparison with a closed form
(a clock, a clock difference or a clock times a constant, shifted by numbers free of clocks,
compared with a constant or a double) is the clock constraint it amounts to, in floating point
(x * 0.1 <= 0.3 is x <= 0.3 / 0.1); a non-strict bound holds within 1e-14 of it and a strict one
fails at it; code without a closed form (sqrt(x), x * y, x + y) is probed, its window ends narrowed
to neighbouring floating-point delays. Every window end, the largest delay of the state line and
every gantt row end where its condition, evaluated at that delay, turns, and a step of a listed
transition is accepted inside its admissible window and refused outside its guard window. Code
runs only where a step runs it: an invariant counts up to its first end along the delay, and a
transition's updates and target invariants run only at delays inside its guard window; a delay at
which they fail is not admissible, and the step there answers their error. Code that fails at
every delay of a guard window, and a target location whose clock rate is neither 0 nor 1, make the
whole answer that error. A gantt row has one entry per window in which its condition holds and its
value stays the same.

Two kinds of models are walked from their initial states by concrete steps ("concreteGetSuccessor"),
each a transition and a delay drawn from the windows the previous answer listed:
  - the random networks of the checker's tests, written out by the program
    random_network_document with broadcast receivers and outranking transitions that keep their
    clock guards, strict bounds, and in some of them bounds that are doubles and a double that
    updates step. They have selects, committed and urgent locations, broadcast and urgent channels
    and priorities;
  - models of value forms (value_form_models.py): constants with fractions not exact in binary,
    clocks times constants, shifted clocks, differences with a stopped clock (x' == 0), doubles
    and meta variables updated on the step, clocks set to y * y and to values that may be below 0,
    guards that open late under a closed or strict invariant bound, square roots, products and
    sums of clocks, invariants that fail past some clock value (x / (c - x), sqrt(c - x),
    ln(c - x)), updates that set n from a comparison of a clock's value into invariants that read
    n, guards paired with updates that fail where the guard does not hold or on part of where it
    does, gantt rows over the same forms and rows whose value reads a clock, edges that spawn a
    child process whose invariant may bound a clock, and traps: an edge into a location whose
    clock rate is neither 0 nor 1, one that sets n out of its range.
At every state of a walk:
  - at delays between and around every window end, the transitions listed are those symbolic
    simulation offers ("getTransitions") from the clock region of the state delayed that long, and
    at the exact delay where a window ends the transition is offered or not as the end is closed or
    open (networks whose bounds are all integers: symbolic simulation sees no double bound);
  - a listed transition taken after a delay inside its admissible window is accepted, and one taken
    after a delay outside its guard window, or inside it before its admissible window begins, is
    refused; on networks also at the exact delay of each end (a running clock reaching a multiple
    of a quarter) and 1e-9 and 1e-6 beside it;
  - no admissible window reaches past the state's largest delay, and waiting that long, when it is
    closed, is allowed;
  - on models of value forms, listed again by a request of its own: every end of a guard window,
    an admissible window, a gantt row and the largest delay stands, within its six written digits
    (2e-6 where something is probed), for the turn of the oracle's answer on the side its
    strictness says; the windows hold where the oracle holds at delays away from the ends; steps
    (and waits, for the largest delay) at the two neighbouring delays of each turn, a few units of
    the last place beside them and 1e-9 and 1e-6 away answer as the oracle; a gantt row whose
    condition is a guard holds where that guard's windows say; the clock rates are the location's;
    and at some states the same for clock values drawn from 1e-9 to 1e9;
  - on models of value forms, every answer is the oracle's: "ok", or the error it gives (a
    refused step, an evaluation error, a clock rate), for steps, waits and states sent alone;
    symbolic steps ("getTransitions") from A, whose edges write clocks from values, are refused
    with "$Property_cannot_be_checked_on_this_system", and the server answers what follows;
  - concreteGetInitial answers as the first time, after spawning steps too, and every simulation
    request, asked again later after other requests, answers as the first time;
  - every answer is well framed: its status line, then exactly the parts of its form, nothing else.

usage: simulation_cross_check.py SERVER GENERATOR --seed N (--networks K | --minutes M) [--steps S]
                                [--value-forms]
"""

import argparse
import collections
import decimal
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
from value_form_models import ValueFormModel  # noqa: E402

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
# Clock values up to which the walks go on: past it a delay of 1 is lost in rounding.
LARGEST_CLOCK = 2.0 ** 53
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


def decimal_text(value):
    """The value written out in decimals, exactly where the shortest form would need an
    exponent."""
    text = repr(float(value))
    return text if "e" not in text else format(decimal.Decimal(value), "f")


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

    def send(self, text):
        try:
            super().send(text)
        except BrokenPipeError as error:
            raise ProtocolFault("the server no longer reads requests") from error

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
        # A clock set to y * y again and again may overflow: "inf" has no exact value.
        decimals = [Fraction(clock_pairs[2 * k]) if math.isfinite(clocks[k]) else clocks[k]
                    for k in range(len(self.clocks))]
        rates = [int(clock_pairs[2 * k + 1]) for k in range(len(self.clocks))]
        if count != len(values) + len(clocks) or clocks[0] != 0 or rates[0] != 0:
            raise ProtocolFault(f"state line {text!r}")
        return State(locations, values, clocks, decimals, rates,
                     (float(tokens[-2]), tokens[-1] == "1"))

    def concrete_initial(self):
        """The initial state; asked again, it must answer as the first time."""
        return self.ask("concreteGetInitial\n", self.initial_answer)

    def initial_answer(self):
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
        tokens = self.line().split()
        if len(tokens) != 1 + 6 * int(tokens[0]):
            raise ProtocolFault(f"gantt line {tokens!r}")
        self.expect(".")
        gantt = [(int(tokens[k]), int(tokens[k + 1]), parse_window(tokens[k + 2:k + 6]))
                 for k in range(1, len(tokens), 6)]
        return state, lines, gantt

    def state_text(self, state, clocks):
        values = " ".join(str(v) for v in state.values)
        clock_text = " ".join(decimal_text(c) for c in clocks)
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
        # Whether two ends written alike are the same delay: not where something is probed, as a
        # probed turn lies at one of two neighbouring delays that are written alike.
        self.exact_ends = True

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

    def start(self):
        """Checks of the model loaded, before its walk."""

    def check_state(self, state, lines, gantt):
        """Every check of one state of the walk; the lines to walk on from it."""
        if self.symbolic:
            self.compare_listing(state, lines)
            self.compare_ends(state, lines)
        self.compare_steps(state, lines)
        self.compare_exact_steps(state, lines)
        self.compare_largest_delay(state, lines)
        return state, lines

    def allows(self, state, line, clocks):
        """Whether the walk may take the line's transition at these clocks."""
        return True

    def expected_step(self, state, same, d, bound):
        """Whether taking the transition of the lines `same` after the delay d is accepted, as
        their windows say; None where they do not tell: inside a guard window after its
        admissible one, or outside every guard window where more than the guards decide."""
        guard = [other for other in same if contains(other.guard, d)]
        admissible = any(contains(other.admissible, d) for other in guard) and \
            (bound > 0 or d == 0)
        before = any(other.admissible is None or d < other.admissible.lower for other in guard)
        if not admissible and not (before if guard else self.guards_decide):
            return None
        return admissible

    def compare_step(self, state, clocks, line, d, expected, how):
        answer = self.session.step(state, clocks, line.edges)
        self.checked[how] += 1
        accepted = not isinstance(answer, str)
        if accepted != expected:
            self.fault(f"from {state} after {d}: {line.text!r} was "
                       f"{'accepted' if accepted else 'refused: ' + answer}")

    def compare_steps(self, state, lines):
        """Taking a listed transition is accepted inside its admissible windows, refused inside a
        guard window before its admissible one, and, where only the guards decide (a network
        without priorities, broadcasts and committed locations, which the step itself does not
        judge), refused outside its guard windows."""
        bound, _ = state.bound
        for l in self.draw.sample(lines, min(2, len(lines))):
            same = [other for other in lines if other.edges == l.edges]
            for d in self.samples(state, [l]):
                expected = self.expected_step(state, same, d, bound)
                if expected is not None:
                    clocks = [c + r * d for c, r in zip(state.clocks, state.rates)]
                    self.compare_step(state, clocks, l, d, expected,
                                      "steps taken at sampled delays")

    def compare_exact_steps(self, state, lines):
        """At the exact delay where a guard window ends (a running clock reaching a multiple of a
        quarter), and 1e-9 and 1e-6 to either side, a listed transition is taken as its windows
        say, their ends made exact: at a closed end it is taken, at an open one refused."""
        bound, _ = state.bound
        exact_bound = exact_end(state, bound) if 0 < bound < INFINITY else bound
        if exact_bound is None:
            return
        for l in self.draw.sample(lines, min(2, len(lines))):
            same = [exact_lines(state, other) for other in lines if other.edges == l.edges]
            if None in same:
                continue
            ends = {e for other in same for w in (other.guard, other.admissible) if w
                    for e in (w.lower, w.upper) if 0 < e < INFINITY}
            for end in ends:
                for offset in (0, -1e-9, 1e-9, -1e-6, 1e-6):
                    d = end + Fraction(offset)
                    if d < 0 or d > exact_bound + MARGIN:
                        continue
                    expected = self.expected_step(state, same, d, exact_bound)
                    if expected is not None:
                        self.compare_step(state, exact_clocks(state, d), l, float(d), expected,
                                          "steps taken at and beside exact window ends")

    def compare_largest_delay(self, state, lines):
        """No admissible window reaches past the state's largest delay, and a state delayed by it,
        when it is closed and its exact value is known, is not refused for its invariant."""
        bound, strict = state.bound
        for l in lines:
            w = l.admissible
            if w and (w.upper > bound or w.upper == bound and strict and not w.upper_strict and
                      self.exact_ends):
                self.fault(f"from {state}: {l.text!r} is admissible past the largest delay")
        self.checked["largest delays compared with windows"] += 1
        self.wait_largest_delay(state)

    def wait_largest_delay(self, state):
        bound, strict = state.bound
        if not 0 < bound < INFINITY or strict:
            return
        exact = exact_end(state, bound)
        if exact is None:
            return
        answer = self.session.step(state, exact_clocks(state, exact), None)
        self.checked["largest delays waited"] += 1
        if isinstance(answer, str):
            self.fault(f"from {state}: waiting the largest delay {bound} was refused: {answer}")


# -------------------------------------------------------------------------------------------------
# The checks of one state of a model of value forms, against the model's oracle.

# Units of the last place beside a turn at which steps are also taken.
ULPS = 3
# Distances beside a window end at which steps are taken, besides the turn itself.
BESIDE = (1e-9, 1e-6)
# How far a written end of a window may lie from the turn it stands for: the six digits it is
# written with.
WRITTEN = 5.000001e-7


def clocks_after(state, clocks, d):
    """The clock values after a delay d, as the server computes them: origin + rate * delay."""
    return [c if r == 0 else c + r * d for c, r in zip(clocks, state.rates)]


def turn_between(holds, low, high):
    """Two neighbouring delays from low to high between which `holds` changes its answer, the
    smaller first; None where it answers alike at both."""
    low = max(0.0, low)
    below = holds(low)
    if below == holds(high):
        return None
    while True:
        middle = low + (high - low) / 2
        if middle <= low or middle >= high:
            return low, high
        if holds(middle) == below:
            low = middle
        else:
            high = middle


def beside(low, high):
    """Delays a few units of the last place below low and above high."""
    below, above = low, high
    for _ in range(ULPS):
        below, above = math.nextafter(below, -INFINITY), math.nextafter(above, INFINITY)
    return [d for d in (below, above) if d >= 0]


def past_first_admissible(lines, d):
    """Whether d lies in a guard window after the admissible window listed with it: only the first
    admissible part of a guard window is listed."""
    return any(contains(l.guard, d) and l.admissible is not None and
               (d > l.admissible.upper or d == l.admissible.upper and l.admissible.upper_strict)
               for l in lines)


def clipped(windows, bound, strict):
    """The windows cut at the largest delay."""
    cut = []
    for w in windows:
        if w.lower > bound or w.lower == bound and (w.lower_strict or strict):
            continue
        if w.upper > bound or w.upper == bound and strict:
            w = w._replace(upper=bound, upper_strict=strict)
        cut.append(w)
    return cut


LARGEST_DELAY = "the largest delay"
# holds: what the oracle says of the windows at a delay; atoms: the comparisons it reads; taken:
# whether taking the line's transition there is allowed, where the two differ; told: whether the
# windows say anything at a delay.
Condition = collections.namedtuple("Condition",
                                   "name holds windows line below_bound atoms taken told",
                                   defaults=[None, lambda d: True])


class FamilyChecker(Checker):
    """The checks of a model of value forms: besides those of every network, each window of a
    state, its largest delay and its gantt rows against the model's oracle at the clock values of
    each delay, and steps at and beside every end, each answer (taken, or refused with the message
    the oracle gives) as the oracle says; at some states, the same for a state of the same location
    with clock values drawn from 1e-9 to 1e9; and symbolic steps from A where its edges write
    clocks from values, which are refused while the server serves on."""

    def __init__(self, session, name, model, draw):
        super().__init__(session, name, False, True, draw)
        self.model = model
        # Ends of windows of code without a closed form are probed: they may lie as far from the
        # turn as the ends of windows written in six digits may lie from each other.
        self.written = MARGIN if model.probed() else WRITTEN
        self.exact_ends = not model.probed()

    # --- The oracle's answers ------------------------------------------------------------------

    def valuation(self, state, clocks):
        """The values the oracle reads: the clocks given, n as the state has it, the double and
        the meta integer at their initial values."""
        n = state.values[self.session.variables.index("n")]
        return self.model.values(self.session.clocks, clocks, n)

    def values_at(self, state, clocks, d):
        return self.valuation(state, clocks_after(state, clocks, d))

    def edge(self, line):
        return self.model.edges[int(line.edges.split()[2])]

    def location_text(self, state):
        name, invariant, _ = self.model.locations[state.locations[0]]
        return f"{name} {{{' && '.join(a.text for a in invariant)}}}"

    def compare_answer(self, answer, wanted, what):
        """Whether the answer (a parsed answer or the message of a refusal) is "ok" where the
        oracle wants no error, and one of the errors it wants otherwise; a fault where not."""
        got = answer[len("error: "):] if isinstance(answer, str) else None
        if got is None and wanted is None or wanted is not None and got in wanted:
            return True
        self.fault(f"{what} answered {'ok' if got is None else repr(got)}, expected "
                   f"{'ok' if wanted is None else ' or '.join(map(repr, wanted))}")
        return False

    def start(self):
        """A symbolic step from the initial state."""
        if self.model.symbolic_refusals() is not None:
            self.check_symbolic_step(self.session.initial_state().text,
                                     "the initial symbolic state")

    def check_symbolic_step(self, text, where):
        """A symbolic step from A, some of whose edges write a clock from a value, is refused, and
        the server answers the request that follows it."""
        wanted = self.model.symbolic_refusals()
        if wanted is None:
            return
        answer = self.session.ask("getTransitions\n" + text, self.session.transitions_answer)
        self.checked["symbolic steps of clocks written from values"] += 1
        self.compare_answer(answer if isinstance(answer, str) else None, wanted,
                            f"getTransitions from {where}, whose edges write clocks from values,")
        try:
            self.session.concrete_initial()
        except ProtocolFault as fault:
            raise ProtocolFault(f"after getTransitions from {where}, concreteGetInitial was not "
                                f"answered: {fault}") from fault

    # --- The checks of a state -----------------------------------------------------------------

    def check_state(self, state, lines, gantt):
        """The windows listed for the state by a request of its own (doubles and meta variables at
        their initial values, as every later request has them)."""
        fresh = self.session.step(state, state.clocks, None)
        wanted = self.model.answer(state.locations[0], self.valuation(state, state.clocks))
        if not self.compare_answer(fresh, wanted, f"the state {state} reached, sent alone,") or \
                isinstance(fresh, str):
            return state, []
        # Its largest delay as this request finds it: the state line of the step that reached the
        # state was found from the clock values before they were written in six digits.
        state = state._replace(bound=fresh[0].bound)
        _, lines, gantt = fresh
        self.compare_steps(state, lines)
        self.compare_largest_delay(state, lines)
        self.compare_with_oracle(state, state.clocks, lines, gantt)
        if self.draw.random() < 0.4:
            self.check_drawn_state(state)
        if state.locations[0] == 0 and self.draw.random() < 0.3:
            self.check_symbolic_step(region_text(state, delayed(state, 0)),
                                     f"the clock region of {state}")
        return state, lines

    def wait_largest_delay(self, state):
        """Waited at and beside the turn of the invariant, in compare_with_oracle."""

    def compare_step(self, state, clocks, line, d, expected, how):
        """A step of the line's transition at the clocks answers as the oracle says; `expected`
        is what the windows listed say of it, where they tell."""
        answer = self.session.step(state, clocks, line.edges)
        self.checked[how] += 1
        edge = self.edge(line)
        wanted = self.model.answer(state.locations[0], self.valuation(state, clocks), edge)
        listed = "" if expected is None else \
            f" (its windows {'list' if expected else 'leave out'} the delay)"
        self.compare_answer(answer, wanted, f"from {state} after {d} (clocks {clocks}), "
                                            f"{self.model.describe(edge)}{listed}")

    def allows(self, state, line, clocks):
        """The walk takes a transition only where the oracle has the step answered."""
        return self.model.answer(state.locations[0], self.valuation(state, clocks),
                                 self.edge(line)) is None

    def conditions(self, state, clocks, lines, gantt):
        """What each listed window says, with what the oracle says of it at a delay."""
        model, location = self.model, state.locations[0]
        start = self.valuation(state, clocks)
        values = lambda d: self.values_at(state, clocks, d)
        invariant = lambda d: model.invariant_until(location, start, d)
        bound, strict = state.bound
        own = model.locations[location][1]
        found = [Condition(LARGEST_DELAY, invariant, [Window(0.0, False, bound, strict)],
                           None, False, own)]
        for e, edge in enumerate(model.edges):
            if edge.source != location:
                continue
            mine = [l for l in lines if l.edges == f"1 0 {e} ;"]
            guard = lambda d, edge=edge: invariant(d) and edge.guard_holds(values(d))
            taken = lambda d, edge=edge: invariant(d) and model.step_holds(edge, values(d))
            reads = [a for u in edge.updates for a in u.reads]
            found.append(Condition(f"the guard window of {model.describe(edge)}", guard,
                                   [l.guard for l in mine if l.guard], None, False,
                                   own + edge.guard))
            found.append(Condition(f"the admissible window of {model.describe(edge)}", taken,
                                   [l.admissible for l in mine if l.admissible],
                                   mine[0] if mine else None, False,
                                   own + edge.guard + reads + model.locations[edge.target][1],
                                   taken, lambda d, mine=mine: not past_first_admissible(mine, d)))
        for r, row in enumerate(model.rows):
            for value in row.values:
                found.append(Condition(
                    f"the gantt row {row.name} ({' && '.join(a.text for a in row.atoms)} -> "
                    f"{row.value_text}) at the value {value}",
                    lambda d, r=r, row=row, value=value:
                        model.row_holds(r, values(d)) and row.value(values(d)) == value,
                    [w for k, v, w in gantt if k == r and v == value and w], None, True,
                    row.atoms))
        return [c for c in found if not self.standing(state, clocks, c)]

    def standing(self, state, clocks, condition):
        """Conditions whose clocks' difference stands on a bound are left out (see
        ValueFormModel.standing): the oracle cannot tell which side rounding puts it on."""
        if not self.model.standing(condition.atoms, self.valuation(state, clocks),
                                   self.model.rates(state.locations[0])):
            return False
        self.checked["conditions left out: a difference of clocks on its bound"] += 1
        return True

    def compare_with_oracle(self, state, clocks, lines, gantt):
        rates = self.model.rates(state.locations[0])
        if [rates[c] for c in self.session.clocks[1:]] != state.rates[1:]:
            self.fault(f"from {state}: the clock rates are not those of the location")
        for row, value, window in gantt:
            if row >= len(self.model.rows) or value not in self.model.rows[row].values:
                self.fault(f"from {state}: the gantt entry of row {row} has the value {value}, "
                           f"which the row never takes")
        conditions = self.conditions(state, clocks, lines, gantt)
        for condition in conditions:
            self.compare_windows(state, clocks, condition)
        self.compare_mirrored_rows(state, lines, gantt)

    def width(self, state, clocks, end):
        """How far from a written end its turn is looked for: the six digits it is written with."""
        return 2 * self.written + 4 * math.ulp(end)

    def compare_windows(self, state, clocks, condition):
        bound, _ = state.bound
        ends = sorted({(e, w.lower_strict if e == w.lower else w.upper_strict, e == w.lower)
                       for w in condition.windows for e in (w.lower, w.upper)
                       if 0 < e < INFINITY and not (condition.below_bound and
                                                    e >= bound - self.width(state, clocks, e))})
        for end, strict, lower in ends:
            width = self.width(state, clocks, end)
            low, high = end - width, end + width
            if any(w.lower == w.upper == end for w in condition.windows):
                instant = self.instant(state, clocks, condition.holds, end, width)
                if instant is None:
                    self.fault(f"from {state} at clocks {clocks}: {condition.name} holds at "
                               f"{end} alone, where the oracle has it fail")
                    continue
                low, high = (low, instant) if lower else (instant, high)
            self.compare_end(state, clocks, condition, end, strict, lower,
                             turn_between(condition.holds, low, high))
        marks = [0.0] + [e for e, _, _ in ends]
        delays = [0.0] + [(a + b) / 2 for a, b in zip(marks, marks[1:])] + \
            [marks[-1] + 1.5, marks[-1] + 7.25]
        delays += [e + s * 2 * self.width(state, clocks, e) for e in marks[1:] for s in (-1, 1)]
        # Every written end but a closed start at 0 may lie up to its rounding from its turn (an
        # end below 5e-7 is written 0.000000).
        rounded = [e for w in condition.windows
                   for e, start in ((w.lower, True), (w.upper, False))
                   if e < INFINITY and not (start and e == 0 and not w.lower_strict)]
        for d in delays:
            if d < 0 or condition.below_bound and d >= bound or not condition.told(d) or \
                    any(abs(d - e) < self.width(state, clocks, e) for e in rounded):
                continue
            self.checked["delays compared with the oracle"] += 1
            listed = any(contains(w, d) for w in condition.windows)
            if listed != condition.holds(d):
                self.fault(f"from {state} at clocks {clocks} after {d}: {condition.name} "
                           f"{'lists' if listed else 'leaves out'} the delay, the oracle "
                           f"answers {condition.holds(d)}")

    def instant(self, state, clocks, holds, end, width):
        """A delay near the written end of a window of one instant at which the condition holds:
        next to where some closed form meets its bound."""
        for meets in self.model.instants(self.valuation(state, clocks),
                                         self.model.rates(state.locations[0])):
            if abs(meets - end) > width:
                continue
            below = above = meets
            for _ in range(64):
                for d in (below, above):
                    if holds(d):
                        return d
                below, above = math.nextafter(below, -INFINITY), math.nextafter(above, INFINITY)
        return None

    def compare_end(self, state, clocks, condition, end, strict, lower, turn):
        """The written end stands for a turn of its condition, on the side its strictness says,
        and steps at and beside it answer as the oracle."""
        self.checked["window ends compared with the oracle"] += 1
        if turn is None or condition.holds(turn[0]) == lower:
            self.fault(f"from {state} at clocks {clocks}: {condition.name} "
                       f"{'opens' if lower else 'closes'} at {end}, where the oracle has no "
                       f"such turn")
            return
        low, high = turn
        inside = high if lower else low
        at = (low if lower else high) if strict else inside
        if abs(at - end) > self.written + 2 * math.ulp(at):
            self.fault(f"from {state} at clocks {clocks}: {condition.name} ends at {end} "
                       f"{'open' if strict else 'closed'}, the oracle's turn is at {at}")
        if condition.name == LARGEST_DELAY:
            for d in [low, high] + beside(low, high):
                self.compare_wait(state, clocks, d)
        elif condition.line is not None:
            delays = [low, high] + beside(low, high) + \
                [at + s * b for b in BESIDE for s in (-1, 1) if at + s * b >= 0]
            for d in delays:
                self.compare_step(state, clocks_after(state, clocks, d), condition.line, d,
                                  condition.taken(d), "steps at and beside ends against the oracle")

    def compare_wait(self, state, clocks, d):
        """Waiting d, the state sent alone at the clocks after it, answers as the oracle says."""
        after = clocks_after(state, clocks, d)
        answer = self.session.step(state, after, None)
        self.checked["waits at and beside the largest delay"] += 1
        self.compare_answer(answer, self.model.answer(state.locations[0],
                                                      self.valuation(state, after)),
                            f"from {state} at clocks {clocks}, waiting {d} (clocks {after}) in "
                            f"{self.location_text(state)}")

    def compare_mirrored_rows(self, state, lines, gantt):
        """A gantt row whose condition is the guard of an edge from the state's location holds,
        up to the largest delay, where the edge's guard windows say."""
        bound, strict = state.bound
        for r, row in enumerate(self.model.rows):
            name = row.name
            e = int(name[1:]) if name.startswith("G") else None
            if e is None or self.model.edges[e].source != state.locations[0]:
                continue
            rows = clipped([w for k, _, w in gantt if k == r and w], bound, strict)
            guards = [l.guard for l in lines if l.edges == f"1 0 {e} ;" and l.guard]
            if not self.exact_ends and any(bound in (w.lower, w.upper) for w in rows + guards):
                continue
            self.checked["gantt rows compared with guard windows"] += 1
            if sorted(rows) != sorted(guards):
                self.fault(f"from {state}: the gantt row {name} holds in {rows}, the guard of "
                           f"edge {e} in {guards}")

    def draw_clock(self):
        kind = self.draw.randrange(3)
        if kind == 0:
            return 10 ** self.draw.uniform(-9, 9)
        if kind == 1:
            return float(self.draw.randrange(40)) + self.draw.choice((0, 0.3, 0.7, 0.25))
        return round(self.draw.uniform(0, 40), 6)

    def check_drawn_state(self, state):
        """A state of the same location and values with clock values drawn far and wide, some
        apart by constants of the model."""
        clocks = [0.0] + [self.draw_clock() for _ in self.session.clocks[1:]]
        if self.draw.random() < 0.4 and len(clocks) > 2:
            clocks[2] = clocks[1] + self.draw.choice((0.3, 0.7, 2.7, 0.1))
        answer = self.session.step(state, clocks, None)
        self.checked["states drawn with clock values from 1e-9 to 1e9"] += 1
        wanted = self.model.answer(state.locations[0], self.valuation(state, clocks))
        if not self.compare_answer(answer, wanted, f"the state {state} sent at clocks {clocks} "
                                                   f"in {self.location_text(state)}") or \
                isinstance(answer, str):
            return
        drawn, lines, gantt = answer
        self.compare_with_oracle(drawn, clocks, lines, gantt)


def exact_end(state, end):
    """The exact delay, near the written end, at which some running clock reaches a multiple of
    a quarter (the bounds of random networks are whole or end in .25 or .5)."""
    best = None
    for value, rate in zip(state.decimals[1:], state.rates[1:]):
        if rate == 0:
            continue
        reached = Fraction(round(4 * (end + value)), 4)
        if abs(end + value - reached) < Fraction(1, 1000000):
            candidate = reached - value
            if best is None or abs(candidate - Fraction(end)) < abs(best - Fraction(end)):
                best = candidate
    return best


def exact_lines(state, line):
    """The line with the exact ends of its windows, or None where some end is not known."""
    windows = []
    for w in (line.guard, line.admissible):
        ends = [e if e in (0, INFINITY) else exact_end(state, e) for e in (w.lower, w.upper)] \
            if w else [0, -1]
        if None in ends:
            return None
        windows.append(Window(ends[0], w.lower_strict, ends[1], w.upper_strict) if w else None)
    return line._replace(guard=windows[0], admissible=windows[1])


def exact_clocks(state, d):
    """The clock values of the state after the exact delay d, each rounded once."""
    return [float(c + r * d) for c, r in zip(state.decimals, state.rates)]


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
        state, lines, gantt = answer
        # A clock set to y * y again and again grows past where a unit of delay still changes
        # it, and the successor of a step there no longer tells which clocks it follows.
        if not all(c < LARGEST_CLOCK for c in state.clocks):
            checker.checked["walks ended at a clock past 2^53"] += 1
            state, chosen, clocks = initial, None, initial.clocks
            continue
        if draw.random() < 0.3:
            session.ask_again(draw.sample(session.order, min(3, len(session.order))))
        if session.concrete_initial() != initial:
            raise ProtocolFault("concreteGetInitial answered another state")
        state, lines = checker.check_state(state, lines, gantt)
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
        if not checker.allows(state, chosen, clocks):
            state, chosen, clocks = initial, None, initial.clocks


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
    return run_walk(session, checker, document, steps, draw)


def check_value_forms(binary, seed, steps):
    draw = random.Random(seed)
    model = ValueFormModel(draw)
    name = f"value form model {seed}"
    session = Session(binary)
    return run_walk(session, FamilyChecker(session, name, model, draw), model.document(name),
                    steps, draw)


def run_walk(session, checker, document, steps, draw):
    try:
        session.load_text(document)
        checker.start()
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
    parser.add_argument("--value-forms", action="store_true",
                        help="walk the models of value forms alone, not the random networks")
    args = parser.parse_args()
    deadline = time.monotonic() + 60 * args.minutes if args.minutes else None
    faults, checked, networks = [], collections.Counter(), 0
    seed = args.seed
    while (deadline is None and networks < args.networks) or \
            (deadline is not None and time.monotonic() < deadline):
        checkers = [] if args.value_forms else \
            [check_network(args.server, args.generator, seed, args.steps)]
        checkers.append(check_value_forms(args.server, seed, args.steps))
        for checker in checkers:
            faults += checker.faults[:REPORTED]
            if len(checker.faults) > REPORTED:
                faults.append(f"{checker.name}: {len(checker.faults) - REPORTED} faults more")
            checked.update(checker.checked)
        networks += 1
        seed += 1
    for fault in faults:
        print(fault)
    print(f"{networks} networks and as many value form models; " +
          ", ".join(f"{n} {what}" for what, n in sorted(checked.items())) +
          f"; {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
