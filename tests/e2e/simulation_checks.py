"""The parsed protocol session through which the simulation cross-check drives the real server,
and the checks of one state that every walked model gets: the transitions listed against symbolic
simulation ("getTransitions") of the clock region at each delay, and steps taken inside and outside
the windows listed against what those windows say.
"""

import collections
import decimal
import fractions
import math

import trace_replay
from trace_replay import ProtocolFault

Fraction = fractions.Fraction
INFINITY = float("inf")
# Window ends are written with six digits: a delay this far from every end is on a known side.
MARGIN = 2e-6
# A step answers its successor with its clocks written in six digits, each within this of the
# value it computed.
WRITTEN_ROUNDING = 5e-7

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
        admissible one, outside every guard window where more than the guards decide, or beside
        an end where the successor, written in six digits, decides."""
        if any(near_successor_end(other, d) for other in same):
            return None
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


def near_successor_end(line, d):
    """Whether d lies beside an end of the line's admissible window, closer than the rounding of a
    written clock: where a check of the successor turns there (a target invariant, or the source's
    own bound that the successor keeps), the step answers as the successor written in six digits
    does, which the windows do not tell. Where no delay is admissible, a check of the successor
    may turn at an end of the guard window (x > 2 into x <= 2: the step at 2.000000001 answers as
    its successor written 2.000000 does)."""
    window = line.admissible or line.guard
    ends = {window.lower, window.upper} if window else set()
    return any(0 < abs(d - e) <= WRITTEN_ROUNDING for e in ends if e != INFINITY)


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
