"""The checks of a state of a model of value forms (value_form_models.py) against the model's
oracle: every window end, the largest delay and every gantt row at the turn of the oracle's answer,
the windows between their ends, and every answer, at and beside each turn, the oracle's.
"""

import collections
import math

from simulation_checks import INFINITY, MARGIN, Checker, Window, contains, delayed, region_text
from trace_replay import ProtocolFault
from value_form_atoms import written, written_sum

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


def clocks_sent(state, clocks, d):
    """The clock values a client sends after a delay d: at a delay the wire writes as it is, each
    clock that runs its written value plus the delay, added in decimal (from x = 1.269 after
    0.031, x = 1.3, though 1.269 + 0.031 is 1.2999999999999998; from 1102677074.765516 after
    2482235771.366081, 3584912846.131597, though the sum in doubles is written ...131598);
    elsewhere, where no client steps, the values the server computes."""
    if d != written(d):
        return clocks_after(state, clocks, d)
    return [written(c) if r == 0 else written_sum(c, d) for c, r in zip(clocks, state.rates)]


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
                                   "name holds windows line below_bound atoms taken told rounding",
                                   defaults=[None, lambda d: True, 0.0])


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
        """The values the oracle reads after a delay d: those a client sends there."""
        return self.valuation(state, clocks_sent(state, clocks, d))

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
                   f"{'ok' if wanted is None else ' or '.join('ok' if w is None else repr(w) for w in wanted)}")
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
        self.compare_answer(answer, wanted,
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
        self.count_kind(state.locations[0])
        self.compare_steps(state, lines)
        self.compare_largest_delay(state, lines)
        self.compare_with_oracle(state, state.clocks, lines, gantt)
        if self.draw.random() < 0.4:
            self.check_drawn_state(state)
        # A symbolic state carries its bounds as 32-bit integers, twice the constant.
        if state.locations[0] == 0 and max(state.clocks) < 1e8 and self.draw.random() < 0.3:
            self.check_symbolic_step(region_text(state, delayed(state, 0)),
                                     f"the clock region of {state}")
        return state, lines

    def count_kind(self, location):
        """Counts the states of the locations drawn for what earlier walks missed."""
        name = self.model.locations[location][0]
        if location in self.model.cannot_delay:
            self.checked["states that cannot delay, listed"] += 1
        if location in self.model.meetings:
            self.checked["states where a clock bound meets a value read, listed"] += 1
        if name == "F":
            self.checked["states with turns far out, listed"] += 1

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
        """What each listed window says, with what the oracle says of it at a delay. In a state
        that cannot delay (a committed or urgent location) the guard windows are listed along the
        delays all the same, and the largest delay, the admissible windows and the gantt rows are
        at delay 0 alone."""
        model, location = self.model, state.locations[0]
        start = self.valuation(state, clocks)
        values = lambda d: self.values_at(state, clocks, d)
        invariant = lambda d: model.invariant_until(location, start, d)
        moving = model.moving(location)
        now = (lambda holds: lambda d: d == 0 and holds(0.0)) \
            if location in model.cannot_delay else (lambda holds: holds)
        bound, strict = state.bound
        own = model.locations[location][1]
        found = [Condition(LARGEST_DELAY, now(invariant), [Window(0.0, False, bound, strict)],
                           None, False, own)]
        for e, edge in enumerate(model.edges):
            if edge.source != location:
                continue
            mine = [l for l in lines if l.edges == f"1 0 {e} ;"]
            guard = lambda d, edge=edge: invariant(d) and edge.guard_holds(values(d), moving)
            taken = now(lambda d, edge=edge: invariant(d) and model.step_holds(edge, values(d)))
            reads = [a for u in edge.updates for a in u.compares]
            found.append(Condition(f"the guard window of {model.describe(edge)}", guard,
                                   [l.guard for l in mine if l.guard], None, False,
                                   own + edge.guard))
            if model.successor_standing(edge, start):
                self.checked["conditions left out: a difference of clocks on its bound"] += 1
                continue
            found.append(Condition(f"the admissible window of {model.describe(edge)}", taken,
                                   [l.admissible for l in mine if l.admissible],
                                   mine[0] if mine else None, False,
                                   own + edge.guard + reads + model.locations[edge.target][1],
                                   taken, lambda d, mine=mine: not past_first_admissible(mine, d),
                                   model.successor_rounding(edge)))
        for r, row in enumerate(model.rows):
            for value in row.values:
                found.append(Condition(
                    f"the gantt row {row.name} ({' && '.join(a.text for a in row.atoms)} -> "
                    f"{row.value_text}) at the value {value}",
                    now(lambda d, r=r, row=row, value=value:
                        model.row_holds(r, values(d), moving, location) and
                        row.value(values(d)) == value),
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
        self.compare_at_written_ends(state, clocks, conditions)
        self.compare_mirrored_rows(state, lines, gantt)

    def width(self, state, clocks, end, condition=None):
        """How far from a written end its turn is looked for: the six digits it is written with,
        and for an admissible window the rounding of the successor's clocks as written, which a
        clock set at a rate below 1 spreads over more delay."""
        rounding = condition.rounding if condition is not None else 0.0
        return 2 * (self.written + rounding) + 4 * math.ulp(end)

    def compare_windows(self, state, clocks, condition):
        bound, _ = state.bound
        ends = sorted({(e, w.lower_strict if e == w.lower else w.upper_strict, e == w.lower)
                       for w in condition.windows for e in (w.lower, w.upper)
                       if 0 < e < INFINITY and not (condition.below_bound and
                                                    e >= bound - self.width(state, clocks, e,
                                                                            condition))})
        # A turn is looked for no farther than halfway to the next end: a window narrower than
        # the rounding of its ends has its own turn at each.
        neighbours = sorted({0.0, INFINITY} | {e for e, _, _ in ends})
        for end, strict, lower in ends:
            width = self.width(state, clocks, end, condition)
            k = neighbours.index(end)
            low = max(end - width, (neighbours[k - 1] + end) / 2)
            high = min(end + width, (end + neighbours[k + 1]) / 2)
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
        delays += [e + s * 2 * self.width(state, clocks, e, condition) for e in marks[1:]
                   for s in (-1, 1)]
        # Every written end but a closed start at 0 may lie up to its rounding from its turn (an
        # end below 5e-7 is written 0.000000).
        rounded = [e for w in condition.windows
                   for e, start in ((w.lower, True), (w.upper, False))
                   if e < INFINITY and not (start and e == 0 and not w.lower_strict)]
        for d in delays:
            if d < 0 or condition.below_bound and d >= bound or not condition.told(d) or \
                    any(abs(d - e) < self.width(state, clocks, e, condition) for e in rounded):
                continue
            self.checked["delays compared with the oracle"] += 1
            listed = any(contains(w, d) for w in condition.windows)
            if listed != condition.holds(d):
                self.fault(f"from {state} at clocks {clocks} after {d}: {condition.name} "
                           f"{'lists' if listed else 'leaves out'} the delay, the oracle "
                           f"answers {condition.holds(d)}")

    def compare_at_written_ends(self, state, clocks, conditions):
        """At every delay where some window of the state ends as written, where a client steps,
        each window lists the delay exactly where the oracle holds at the clock values a client
        sends there, each written in six digits: x * 0.1 > 0.35 from x = 2 holds after 1.5, where
        x = 3.5 is above 0.35 / 0.1; x * x < 1.69 from x = 1.269 fails after 0.031, where x = 1.3,
        though 1.269 + 0.031 is 1.2999999999999998; a guard that opens where an invariant closes
        holds at that one delay; and a window of one instant between two delays as written
        (z * 0.3 == 1.0 at 3.3333333333333335) is written with the flags that leave 3.333333 out."""
        bound, _ = state.bound
        # Delay 0 too, where the state's own values answer: a window may end there
        # (x = y / 3.0, n = (sqrt(x) > 1.2) ? 5 : 0 from y = 4.32 is admissible nowhere, though
        # 1.4400000000000002 is written 1.44).
        ends = {0.0} | {e for c in conditions for w in c.windows for e in (w.lower, w.upper)
                        if 0 < e < INFINITY}
        for condition in conditions:
            for end in sorted(ends):
                if condition.below_bound and end >= bound or not condition.told(end):
                    continue
                self.checked["windows compared at the written ends of the state's windows"] += 1
                listed = any(contains(w, end) for w in condition.windows)
                if listed != condition.holds(end):
                    self.fault(f"from {state} at clocks {clocks}: {condition.name} "
                               f"{'lists' if listed else 'leaves out'} the written end {end} of "
                               f"a window, where the oracle answers {condition.holds(end)} at "
                               f"the clocks sent there, {clocks_sent(state, clocks, end)}")

    def instant(self, state, clocks, holds, end, width):
        """A delay near the written end of a window of one instant at which the condition holds:
        next to where some closed form meets its bound, to the end as written, or to where a
        moving clock reaches a number of a few digits (x reaching 1.0 where x - 0.5 - 0.5 >= 0 opens
        and sqrt(x) <= 1.0 closes)."""
        candidates = [end] + self.model.instants(self.valuation(state, clocks),
                                                 self.model.rates(state.locations[0]))
        candidates += [round(c + end, digits) - c for c, r in zip(clocks[1:], state.rates[1:])
                       if r for digits in range(7)]
        for meets in candidates:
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
        if abs(at - end) > self.written + condition.rounding + 2 * math.ulp(at):
            self.fault(f"from {state} at clocks {clocks}: {condition.name} ends at {end} "
                       f"{'open' if strict else 'closed'}, the oracle's turn is at {at}")
        # The end as written too, where a client steps with the clock values written there.
        if condition.name == LARGEST_DELAY:
            for d in [low, high] + beside(low, high) + [end]:
                self.compare_wait(state, clocks, d)
        elif condition.line is not None:
            delays = [low, high] + beside(low, high) + [end] + \
                [at + s * b for b in BESIDE for s in (-1, 1) if at + s * b >= 0]
            for d in delays:
                self.compare_step(state, clocks_sent(state, clocks, d), condition.line, d,
                                  condition.taken(d), "steps at and beside ends against the oracle")

    def compare_wait(self, state, clocks, d):
        """Waiting d, the state sent alone at the clocks a client sends after it, answers as the
        oracle says."""
        after = clocks_sent(state, clocks, d)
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
            guards = clipped([l.guard for l in lines if l.edges == f"1 0 {e} ;" and l.guard],
                             bound, strict)
            if not self.exact_ends and any(bound in (w.lower, w.upper) for w in rows + guards):
                continue
            self.checked["gantt rows compared with guard windows"] += 1
            if sorted(rows) != sorted(guards):
                self.fault(f"from {state}: the gantt row {name} holds in {rows}, the guard of "
                           f"edge {e} in {guards}")

    def draw_clock(self, far):
        """A clock value from 1e-9 to 1e9, or, where turns lie far out, one of six digits up to
        4.4e9, from which a client sends its written value plus the delay, added in decimal."""
        if far and self.draw.random() < 0.5:
            return round(self.draw.uniform(0, 4.4e9), 6)
        kind = self.draw.randrange(3)
        if kind == 0:
            return 10 ** self.draw.uniform(-9, 9)
        if kind == 1:
            return float(self.draw.randrange(40)) + self.draw.choice((0, 0.3, 0.7, 0.25))
        return round(self.draw.uniform(0, 40), 6)

    def decimal_turns(self, location):
        """The clocks and the numbers of a few digits where code without a closed form read in the
        location turns: its invariant, the guards of its edges and the gantt rows."""
        model = self.model
        atoms = model.locations[location][1] + \
            [a for e in model.edges if e.source == location for a in e.guard] + \
            [a for row in model.rows for a in row.atoms]
        return [a.decimal_turn for a in atoms if a.decimal_turn]

    def check_turns(self, location):
        """(edge, clock, value): where an update's own check on a transition out of the location
        turns (x = y / 3.0, n = (sqrt(x) > 1.2) ? 5 : 0 where y reaches 4.32)."""
        return [(e, *u.check_turn) for e, edge in enumerate(self.model.edges)
                if edge.source == location for u in edge.updates if u.check_turn]

    def start_before(self, turn):
        """A clock value a delay of a few digits before the number, from which the clock plus the
        delay in floating point is not the number, though a client there sends it as written
        (1.269 before 1.3: 1.269 + 0.031 is 1.2999999999999998); None where none is found."""
        for _ in range(50):
            delay = self.draw.randint(1, 2999) / 1000
            start = round(turn - delay, 6)
            if start >= 0 and start + delay != turn and written(start + delay) == turn:
                return start
        return None

    def check_drawn_state(self, state):
        """A state of the same location and values with clock values drawn far and wide, some
        apart by constants of the model, where a clock bound meets a value read, some from which
        they still meet, where code without a closed form turns at a number of a few digits, some
        from which the clock plus the delay to it is not that number, and then, where an update of
        a transition listed checks a clock it set at a scale, the same with that clock where the
        check turns a few millionths from an end of the transition's guard window."""
        far = self.model.locations[state.locations[0]][0] == "F"
        sent = [0.0] + [self.draw_clock(far) for _ in self.session.clocks[1:]]
        if self.draw.random() < 0.4 and len(sent) > 2:
            sent[2] = sent[1] + self.draw.choice((0.3, 0.7, 2.7, 0.1))
        meeting = self.model.meetings.get(state.locations[0])
        if meeting and self.draw.random() < 0.6:
            for clock, value in meeting.aligned(self.draw).items():
                sent[self.session.clocks.index(clock)] = value
        turns = self.decimal_turns(state.locations[0])
        if turns and self.draw.random() < 0.6:
            clock, turn = self.draw.choice(turns)
            start = self.start_before(turn)
            if start is not None:
                sent[self.session.clocks.index(clock)] = start
                self.checked["states drawn before a probed end whose written value is not the "
                             "clock plus the delay"] += 1
        lines = self.compare_drawn(state, sent)
        near = self.check_near_end(state, sent, lines)
        if near is not None:
            self.checked["states drawn where an update's own check turns a few millionths from "
                         "a window end"] += 1
            self.compare_drawn(state, near)

    def check_near_end(self, state, sent, lines):
        """The clocks sent, with the clock an update's own check reads (through the clock the
        update set from it at a scale) where the check turns a few millionths from an end of its
        transition's guard window as listed; None where no listed transition has such a check."""
        ends = [(clock, value, end) for e, clock, value in self.check_turns(state.locations[0])
                for l in lines if l.edges == f"1 0 {e} ;" and l.guard
                for end in (l.guard.lower, l.guard.upper) if end < INFINITY]
        if not ends:
            return None
        clock, value, end = self.draw.choice(ends)
        k = self.session.clocks.index(clock)
        near = list(sent)
        near[k] = max(0.0, round(value - end * state.rates[k] +
                                 self.draw.randint(-3, 3) * 1e-6, 6))
        return near

    def compare_drawn(self, state, sent):
        """The listing of the state at the clocks sent against the oracle: its lines, none where
        it is refused."""
        answer = self.session.step(state, sent, None)
        # What follows is listed of the state as written, which the client holds next.
        clocks = [written(c) for c in sent]
        self.checked["states drawn with clock values from 1e-9 to 1e9"] += 1
        wanted = self.model.answer(state.locations[0], self.valuation(state, sent))
        if not self.compare_answer(answer, wanted, f"the state {state} sent at clocks {sent} "
                                                   f"in {self.location_text(state)}") or \
                isinstance(answer, str):
            return []
        drawn, lines, gantt = answer
        self.compare_with_oracle(drawn, clocks, lines, gantt)
        return lines
