"""Small random models of the comparisons and updates users write about clock values
(value_form_atoms.py), each with an oracle that answers them at given clock values as the semantics
says, for the concrete simulation cross-check.

A model has one process P with the clocks x, y and z, a double d, a meta integer m and an integer
n. From its initial location A (no invariant) an edge leads to each location B1.. and one back
from each; A also loops on itself. Each location B has an invariant drawn from upper bounds
(closed, strict, a clock times a constant, a double, a clock that stops, a square root, the meta
integer, a clock against n plus a constant) and from code that fails past some clock value and
ends before it fails (x / (c - x) <= k, sqrt(c - x) >= k, ln(c - x) >= k). The edges into it
carry updates drawn from clock resets, a clock set to a value that is no straight line
(x = y * y) or one that may be below 0 (x = y - 1.0, x = -0.5), steps of the double up or down and
of the meta integer, n set by a comparison of a clock's value (n = (x * 1.0 >= 2.7) ? 3 : 0), and
a spawn of a child process whose invariant may bound a clock at its creation. The edges out of it
and A's loop carry guards of one or two comparisons, closed forms or forms found by probing.
Some edges back to A pair their guard with an update that fails where the guard does not hold
(x < 2.7 with d = 1.0 / (x - 2.7)), or on part of where it holds (x <= 4.5 with
n = (x * 1.0 >= 2.0) ? 5 : 0 into the range of n); others set a clock at a scale and check it
into the range of n in the same update (x = y / 3.0, n = (sqrt(x) > 3.75) ? 5 : 0). Some models
have traps that no step may take: an edge, enabled by a value of n, into a location whose clock
rate is neither 0 nor 1, or one that sets n out of its range. A guard that opens late under an
invariant bound (x <= 30 and x >= 25.5) is drawn on purpose, and the gantt block has one row per
guard of a B edge, holding where that guard holds, one row of its own and sometimes a row whose
value reads a clock.
Some locations B are committed or urgent, their edge back to A guarded by code that fails to
evaluate past or before some value of a clock (sqrt(1.0 - x) >= 0, ln(x - 3.0) < 0.5); in one
location B a clock bound ends where code reading another clock's value turns
(value_form_meetings.py), and the gantt rows of that meeting hold in that location alone; and
some models have a location F whose edges turn far out, beside one another (sqrt(x) >= 50000
and sqrt(x) >= 60000), windows of them narrower than the looks there, beside clock bounds that
may turn inside them, logarithms, exponentials and powers that turn far out, and list at a time
step other than the default. Models that spawn have guards over the processes created at run
time (forall, exists and sums over Child) on edges back to A and out of committed and urgent
locations.

The oracle evaluates every comparison as value_form_atoms.py does. Code runs only where a step runs
it: an invariant counts along a delay up to its first end, a transition's updates and target
invariants only at delays inside its guard window, and a delay at which code reading a clock that
moves with the delay fails is one at which the transition is not admissible.
An update's own checks read the values the step computes from the clock values sent. A step
answers its successor as the wire writes it, each clock with six digits after the point, since
the client steps from that state next: its checks are of that state, and a state sent alone is
listed as written too. A step whose successor has a clock below 0 is refused before its target
invariant is evaluated.
Code that fails without reading a moving clock, and so at every delay of a guard window, makes the
whole answer that error, as does a target location whose clock rate is neither 0 nor 1, and a guard
that fails to evaluate at every delay the listing reaches, up to the first end of the invariant
(where that end lies within a few written digits of where the guard starts to evaluate, the oracle
takes either answer). A successor whose clock is no finite number is refused with "Bad number
value". The clock values at a delay written in six digits are those a client sends there, each
its written value plus the delay, added in decimal. A guard or a gantt row's condition that fails
to evaluate on a clock that moves with the delay does not hold at the delays where it fails (a
step there answers the error), and one that fails on a clock that stands makes the whole listing
that error. A state that cannot delay lists its guard windows
along the delays all the same, its admissible windows, largest delay and gantt rows at 0 alone.
Where two clocks stand apart by a bound that compares them, as far as rounding tells, in the state
or in a successor, the oracle cannot tell which side of the bound rounding puts them: the windows
of that bound are left out.
"""

import math
from xml.sax.saxutils import escape

from value_form_atoms import (CLOCKS, DOUBLE_INITIALS, INFINITY, Atom, EvaluationError, Update,
                              bound_holds, clock_update, closed_atom, conditional_update,
                              conjunction, delayed, dynamic_atom, failing_guard_atom, guard_atom,
                              guard_atoms, invariant_atom, kept_from_failing, logarithm,
                              n_bound_atom, number, paired_guard, probed_atom, scaled_check,
                              set_clock, set_n, square_root, wire, written, written_clocks)
from value_form_meetings import EVERY, Meeting

VIOLATES = wire("$State_violates_invariant")
GUARDS = wire("$State_does_not_satisfy_guards_of_transition")
CANNOT_CHECK = wire("$Property_cannot_be_checked_on_this_system")
NEEDS_CONCRETE = wire("Dynamic processes need a concrete state")
# A successor whose clock is no finite number: the reader refuses the state the answer would write.
BAD_NUMBER = wire("Bad number value")
# Square roots of clocks that turn far out, from 1e9 to 4.4e9, beside each other.
FAR_ROOTS = (31623.0, 44721.5, 50000.0, 60000.0, 66000.0)
# Windows of square roots far out, each narrower than the distance between the looks along a delay
# there, and clock bounds that turn inside some of them.
FAR_WINDOWS = ((50000.0, 56234.0), (54000.0, 55000.0), (47000.0, 48000.0), (44721.5, 50000.0))
FAR_BOUNDS = (1000000000.0, 2684794225.0, 3000000000.0, 3200000000.0)
# Clock values far out near which logarithms, exponentials and powers turn.
FAR_TARGETS = (1.2e9, 2.2e9, 3.6e9, 4.3e9)
TIME_STEPS = (0.1, 0.05, 1.0)
# How far a value written in six digits lies from the value: half a millionth.
WRITTEN_ROUNDING = 5e-7
# How close to the end of the delays a listing reaches a guard may start to evaluate for the
# oracle not to tell whether it fails at every one of them: a few written digits.
REACH_MARGIN = 2e-6
# Past this delay the oracle takes an invariant for one that never ends.
FARTHEST_REACH = 2.0 ** 40


def draw_location(draw, k):
    """(name, invariant atoms, stopped clocks)."""
    invariant = [invariant_atom(draw) for _ in range(draw.choice((0, 1, 1, 2)))]
    stopped = tuple(draw.sample(CLOCKS, 1)) if draw.random() < 0.3 else ()
    return (f"B{k}", invariant, stopped)


def late_location(draw):
    """B1 under a closed or strict bound of x, past the last evenly spaced probe of its delays."""
    bound, op = draw.choice((30, 29.7)), draw.choice(("<=", "<"))
    return ("B1", [closed_atom(f"x {op} {number(bound)}", "x", None, op, 1, [(bound, -1)])], ())


def late_guard(bound_atom):
    """x >= the invariant's bound less 4.5: a guard that opens late and closes with the bound."""
    opens = float(bound_atom.text.split()[-1]) - 4.5
    return closed_atom(f"x >= {number(opens)}", "x", None, ">=", 1, [(opens, -1)])


def moved(moving, update):
    """The clocks that move with the delay before a step once the update has run, from those
    that moved before it: a clock written from moving values moves, one written otherwise stands."""
    if not update.writes:
        return moving
    if moving.intersection(update.uses):
        return moving | {update.writes}
    return moving - {update.writes}


class Edge:
    def __init__(self, source, target, guard, updates, rate_error=None):
        self.source, self.target, self.guard, self.updates = source, target, guard, updates
        # An edge into a location whose clock rate is neither 0 nor 1: the error of every step.
        self.rate_error = rate_error

    def guard_holds(self, values, moving=None):
        """Whether the guard holds; see conjunction for the clocks `moving`."""
        return conjunction(self.guard, values, moving)


class Row:
    """A gantt row: its name, its condition's atoms, its value's text and the value at given
    values, the values it may take, and the one location in which it may hold, if any."""

    def __init__(self, name, atoms, value_text="1", value=lambda v: 1, values=(1,),
                 location=None):
        self.name, self.atoms = name, atoms
        self.value_text, self.value, self.values = value_text, value, values
        self.location = location


class ValueFormModel:
    """A drawn model and its oracle."""

    def __init__(self, draw, late_spawns=False):
        self.late_spawns = late_spawns
        self.double_initial = draw.choice(DOUBLE_INITIALS)
        self.spawns = draw.random() < 0.4
        # The child's invariant may bound a clock of P where the child is created.
        self.child_bound = (draw.choice(CLOCKS), draw.choice((2.5, 6.5, 10.25))) \
            if self.spawns and draw.random() < 0.5 else None
        late = draw.random() < 0.5
        self.locations = [("A", [], ())]
        for k in range(1, draw.randint(2, 4)):
            self.locations.append(late_location(draw) if late and k == 1 else
                                  draw_location(draw, k))
        self.b_count = len(self.locations) - 1
        self.draw_kinds(draw, 2 if late else 1)
        self.edges = [Edge(0, k, [], self.draw_updates(draw, k))
                      for k in range(1, self.b_count + 1)]
        for k in range(1, self.b_count + 1):
            guard = guard_atoms(draw)
            updates = [clock_update(draw)] if draw.random() < 0.3 else []
            if late and k == 1:
                guard = [late_guard(self.locations[1][1][0])]
            elif k in self.meetings:
                guard, updates = self.meetings[k].exit()
            elif k in self.cannot_delay:
                guard = self.exit_guards[k]
            elif self.spawns and draw.random() < 0.25:
                guard = [dynamic_atom(draw)]
            elif draw.random() < 0.3:
                updates = scaled_check(draw) + updates
            elif draw.random() < 0.3:
                atom, update = paired_guard(draw)
                guard, updates = [atom], [update] + updates
            self.edges.append(Edge(k, 0, guard, updates))
        self.edges.append(Edge(0, 0, [guard_atom(draw)],
                               [clock_update(draw)] if draw.random() < 0.3 else []))
        self.draw_traps(draw)
        self.draw_meeting_edges(draw)
        self.draw_far_turns(draw)
        # A row for the guard of each edge back to A, then one of its own.
        # The rows of guards where a clock bound meets a value read are shown only where the
        # clocks meet: elsewhere the two turn apart, by as little as their clocks happen to be,
        # and a window narrower than the looks along the delay is not listed.
        self.rows = [Row(f"G{e}", self.edges[e].guard,
                         location=self.edges[e].source if self.edges[e].source in self.meetings
                         else None)
                     for e in range(self.b_count, 2 * self.b_count)]
        own = kept_from_failing(draw, draw.choice(CLOCKS)) if draw.random() < 0.2 else \
            guard_atom(draw)
        self.rows.append(Row("Own", [own]))
        if draw.random() < 0.5:
            self.rows.append(self.value_row(draw))
        self.rows += self.meeting_rows
        # The time step at which listings look along a delay for the turns of code without a
        # closed form, where it is not the default (0.01).
        self.time_step = draw.choice(TIME_STEPS) if draw.random() < 0.3 else None

    def draw_kinds(self, draw, first):
        """Which of the locations B_first.. are committed or urgent, each with the guard of its
        edge back to A, which reads a clock's value and fails to evaluate past or before some
        value of it; and which one is where a clock bound meets a value read (value_form_meetings).
        """
        self.cannot_delay, self.exit_guards, self.meetings = {}, {}, {}
        for k in range(first, self.b_count + 1):
            kind = draw.random()
            if kind < 0.16:
                self.cannot_delay[k] = "committed" if kind < 0.08 else "urgent"
                also = [guard_atom(draw)] if draw.random() < 0.3 else \
                    [dynamic_atom(draw)] if self.spawns and draw.random() < 0.3 else []
                self.exit_guards[k] = [failing_guard_atom(draw, draw.choice(CLOCKS))] + \
                    [a for a in also if not a.fails_past]
            elif kind < 0.5 and not self.meetings:
                self.meetings[k] = Meeting(draw)
                name, _, _ = self.locations[k]
                self.locations[k] = (name, self.meetings[k].invariant(), ())

    def draw_updates(self, draw, k):
        """The updates of the edge from A into B_k; where one sets n from a clock's value, B_k's
        invariant often reads n. The edge into a location where a clock bound meets a value read
        sets the clocks they read."""
        if k in self.meetings:
            return self.meetings[k].entry()
        updates = [clock_update(draw) for _ in range(draw.choice((0, 1, 2)))]
        if draw.random() < 0.4:
            step = draw.choice((0.3, -0.3))
            updates.append(Update(f"d = d + {number(step)}",
                                  lambda v: v.__setitem__("d", v["d"] + step)))
        if draw.random() < 0.3:
            updates.append(Update("m = m + 1", lambda v: v.__setitem__("m", v["m"] + 1)))
        if draw.random() < 0.3:
            updates.append(Update("n = (n + 1) % 4", lambda v: set_n(v, (v["n"] + 1) % 4)))
        if self.spawns and draw.random() < 0.6:
            updates.append(Update("spawn Child(n)",
                                  lambda v: v.__setitem__("children",
                                                          v.get("children", ()) + (v["n"],))))
        draw.shuffle(updates)
        name, invariant, stopped = self.locations[k]
        if draw.random() < 0.25:
            x = draw.choice(CLOCKS)
            high, low = draw.sample((0, 1, 2, 3), 2)
            updates.insert(0, conditional_update(draw, x, draw.choice((2.0, 1.25, 4.5)), high,
                                                 low))
            if draw.random() < 0.5:
                invariant = invariant + [n_bound_atom(x, draw.choice((0.5, 3.0)))]
        # A spawn after code that computes a value from a moving clock (x = y * y, x = y - 0.5,
        # sqrt(x) >= 1.5 ? 1 : 0) makes every listing of the edge cost about a hundred plain ones:
        # unless such spawns are asked for, edges spawn first, so that a short run stays short.
        if not self.late_spawns:
            updates.sort(key=lambda u: not u.text.startswith("spawn"))
        # Code that fails past some value of a clock: often reset on the way in, so that A's
        # clocks, which grow along the walk, do not leave it failing at every delay.
        for clock in [a.fails_past for a in invariant + self.exit_guards.get(k, [])
                      if a.fails_past]:
            if draw.random() < 0.5:
                updates.append(Update(f"{clock} = 0", lambda v, c=clock: v.__setitem__(c, 0.0),
                                      writes=clock))
        self.locations[k] = (name, invariant, stopped)
        return updates

    def draw_traps(self, draw):
        """An edge from some B, enabled by a value of n, into a location R whose clock rate is
        neither 0 nor 1; an edge back to A, enabled by a value of n, that sets n out of range."""
        self.rate = None
        if draw.random() < 0.25:
            clock, rate = draw.choice(CLOCKS), draw.choice((2, 3, -1))
            self.rate = (clock, rate)
            self.locations.append(("R", [], ()))
            j = draw.randint(1, 3)
            self.edges.append(Edge(draw.randint(1, self.b_count), len(self.locations) - 1,
                                   [Atom(f"n == {j}", True, lambda v, j=j: v["n"] == j)], [],
                                   wire(f"[P.R:{clock}] Clock rate({rate}) must be 0 or 1.")))
        if draw.random() < 0.2:
            j = draw.randint(1, 3)
            self.edges.append(Edge(draw.randint(1, self.b_count), 0,
                                   [Atom(f"n == {j}", True, lambda v, j=j: v["n"] == j)],
                                   [Update("n = 5", lambda v: set_n(v, 5))]))

    def draw_meeting_edges(self, draw):
        """Beside the edge back to A from the location where a clock bound meets a value read: one
        whose update leaves x below 0 up to the meeting, and one guarded by the bound into a
        location T whose invariant is the read; and a gantt row of the bound whose value is the
        read."""
        self.meeting_rows = []
        for k, meeting in self.meetings.items():
            if draw.random() < 0.4:
                self.edges.append(Edge(k, 0, [], [meeting.below_zero()]))
            if draw.random() < 0.4:
                self.locations.append(("T", [meeting.read("<=")], ()))
                target = len(self.locations) - 1
                self.edges.append(Edge(k, target, [meeting.bound(EVERY)], []))
                self.edges.append(Edge(target, 0, [], []))
            if draw.random() < 0.6:
                read = meeting.read("<=")
                self.meeting_rows.append(Row("Meet", [meeting.bound(EVERY)],
                                             f"({read.text} ? 1 : 2)",
                                             lambda v, read=read: 1 if read.holds(v) else 2,
                                             (1, 2), k))

    def draw_far_turns(self, draw):
        """A location F, reached from A and left for it, with edges into a location G whose guards
        turn far out, each beside the others' turns (sqrt(x) >= 50000 at 2.5e9 and
        sqrt(x) >= 60000 at 3.6e9), all within the reach of the looks along a delay, about 4.5e9
        whatever the time step: square roots, windows of two square roots or of a square root and
        a square narrower than the distance between the looks there (sqrt(x) >= 54000 &&
        sqrt(x) <= 55000, sqrt(x) >= 50000 && y * y <= 1e19), and clock bounds (x >= 3e9,
        x * 0.5 >= 1.6e9) that may turn inside such a window. G's one edge back to A resets every
        clock: a walk goes on from clocks far out for one state only, as listings there look along
        long delays."""
        if draw.random() >= 0.25:
            return
        self.locations += [("F", [], ()), ("G", [], ())]
        far, beyond = len(self.locations) - 2, len(self.locations) - 1
        self.edges += [Edge(0, far, [], []), Edge(far, 0, [], [])]
        clock = draw.choice(CLOCKS)
        for _ in range(draw.choice((2, 3))):
            x = clock if draw.random() < 0.7 else draw.choice(CLOCKS)
            self.edges.append(Edge(far, beyond, self.far_guard(draw, x), []))
        self.edges.append(Edge(beyond, 0, [], [set_clock(c, 0) for c in CLOCKS]))

    @staticmethod
    def far_guard(draw, x):
        """The atoms of a guard that turns far out, of the clock x (and another)."""
        root = lambda r, op: probed_atom(f"sqrt({x}) {op} {number(r)}",
                                         lambda v: square_root(v[x]), op, r)
        kind = draw.random()
        if kind < 0.25:
            return [ValueFormModel.far_probed(draw, x)]
        if kind < 0.4:
            return [root(draw.choice(FAR_ROOTS), draw.choice((">=", ">", "<=")))]
        if kind < 0.6:
            low, high = draw.choice(FAR_WINDOWS)
            return [root(low, ">="), root(high, "<=")]
        if kind < 0.75:
            y = draw.choice(CLOCKS)
            low, _ = draw.choice(FAR_WINDOWS)
            return [root(low, ">="),
                    probed_atom(f"{y} * {y} <= 1e19", lambda v: v[y] * v[y], "<=", 1e19)]
        bound = draw.choice(FAR_BOUNDS)
        if draw.random() < 0.5:
            return [closed_atom(f"{x} >= {number(bound)}", x, None, ">=", 1, [(bound, -1)])]
        return [closed_atom(f"{x} * 0.5 >= {number(bound / 2)}", x, None, ">=", 0.5,
                            [(bound / 2, -1)])]

    @staticmethod
    def far_probed(draw, x):
        """A logarithm, an exponential, a square or a cube of the clock x against a constant of a
        few digits where it turns far out, either strictness: where a client sends the clock as
        its written value plus the delay in decimal, which the sum in doubles misses by a
        millionth, and past 2^33 many delays as written share one clock value."""
        t = draw.choice(FAR_TARGETS) * draw.uniform(0.9, 1.1)
        op = draw.choice((">=", ">", "<=", "<"))
        kind = draw.randrange(4)
        if kind == 0:
            c = float(f"{math.log(t + 1.0):.{draw.choice((3, 6, 9))}f}")
            return probed_atom(f"ln({x} + 1.0) {op} {number(c)}", lambda v: logarithm(v[x] + 1.0),
                               op, c)
        if kind == 1:
            c = float(f"{math.exp(t / 1e9):.6f}")
            return probed_atom(f"exp({x} / 1000000000.0) {op} {number(c)}",
                               lambda v: math.exp(v[x] / 1e9), op, c)
        if kind == 2:
            c = float(f"{t * t:.9g}")
            return probed_atom(f"{x} * {x} {op} {number(c)}", lambda v: v[x] * v[x], op, c)
        # pow(x, 3.0) is x * (x * x), as the server takes a whole exponent.
        c = float(f"{t ** 3:.9g}")
        return probed_atom(f"pow({x}, 3.0) {op} {number(c)}", lambda v: v[x] * (v[x] * v[x]),
                           op, c)

    @staticmethod
    def value_row(draw):
        """A row whose value reads a clock: it holds with one value on one part of its windows and
        another on the rest."""
        x, c = draw.choice(CLOCKS), draw.choice((2.0, 1.25, 4.5, 0.7))
        if draw.random() < 0.5:
            reads = closed_atom(f"{x} * 1.0 >= {number(c)}", x, None, ">=", 1.0, [(c, -1)])
        else:
            s = math.sqrt(c)
            reads = probed_atom(f"sqrt({x}) >= {number(s)}", lambda v: square_root(v[x]), ">=", s)
        return Row("Val", [guard_atom(draw)], f"({reads.text} ? 1 : 2)",
                   lambda v: 1 if reads.holds(v) else 2, (1, 2))

    # --- The oracle ------------------------------------------------------------------------------

    def values(self, clock_names, clocks, n):
        values = {name: value for name, value in zip(clock_names, clocks)}
        values["d"] = self.double_initial
        values["m"] = 0
        values["n"] = n
        return values

    def invariant_holds(self, location, values):
        return all(atom.holds(values) for atom in self.locations[location][1])

    def rates(self, location):
        return {c: 0 if c in self.locations[location][2] else 1 for c in CLOCKS}

    def moving(self, location):
        """The clocks that move with the delay in the location, committed and urgent ones too:
        their windows are listed along the delays all the same."""
        return {c for c, rate in self.rates(location).items() if rate}

    def invariant_until(self, location, values, d):
        """Whether the location's invariant holds all along a delay d from these values: an
        invariant counts up to its first end, and code that fails past it makes it end. At a delay
        written in six digits the clocks are those a client sends there, written so too."""
        rates = self.rates(location)
        if any(d >= a.pole(values, rates) for a in self.locations[location][1] if a.pole):
            return False
        at = delayed(values, rates, d)
        try:
            return self.invariant_holds(location, written_clocks(at) if d == written(d) else at)
        except EvaluationError:
            return False

    def child_holds(self, k, values):
        if self.child_bound is None:
            return True
        clock, bound = self.child_bound
        return bound_holds(values[clock], 0.0, False, k + bound)

    def take(self, edge, values):
        """(refusal, successor, moving): what taking the edge at these values of its source answers
        (None where the step is taken: its guard holds, its updates run, no clock is below 0, and
        the target's invariant holds with the values the updates leave and with the double and the
        meta integer back at their initial values, as the client holds the successor, and the
        invariant of every child created holds), the successor as the client holds it, and whether
        an evaluation error refusing it came from code that read a clock moving with the delay."""
        moving = self.moving(edge.source)
        try:
            if not edge.guard_holds(values):
                return GUARDS, None, False
        except EvaluationError as error:
            return error.answer, None, any(a.fails_past in moving for a in edge.guard)
        after = dict(values)
        for update in edge.updates:
            try:
                update.apply(after)
            except EvaluationError as error:
                return error.answer, None, bool(moving.intersection(update.uses))
            moving = moved(moving, update)
        # The successor is the state as written: the client steps from it next, and a state with
        # a clock written "inf" is one the reader refuses.
        after = written_clocks(after)
        if not all(math.isfinite(after[c]) for c in CLOCKS):
            return BAD_NUMBER, None, False
        if any(after[c] < 0 for c in CLOCKS):
            return VIOLATES, None, False
        for atom in self.locations[edge.target][1]:
            try:
                if not atom.holds(after):
                    return VIOLATES, None, False
            except EvaluationError as error:
                return error.answer, None, atom.fails_past in moving
        held = dict(after, d=self.double_initial, m=0)
        held.pop("children", None)
        if not all(self.child_holds(k, after) for k in after.get("children", ())) or \
                not self.invariant_holds(edge.target, held):
            return VIOLATES, None, False
        return None, held, False

    def successor_rounding(self, edge):
        """How far the end of the edge's admissible window may lie from the turn of its oracle
        beyond the six digits it is written with: the successor's clocks are written in six digits,
        and one set at a rate below 1 (x = y * 0.3) turns between two written values over more
        delay than a millionth, past what its line in the delay tells."""
        rates = {c: 1.0 for c in CLOCKS}
        for update in edge.updates:
            if update.writes:
                # x = y * 0.3 after y = x * 0.3 moves at 0.09.
                rates[update.writes] = update.scale * rates[update.uses[0]] if update.uses else 0.0
        written = {u.writes for u in edge.updates if u.writes}
        slow = [rates[c] for c in written if rates[c] != int(rates[c])]
        return max((WRITTEN_ROUNDING / abs(rate) for rate in slow), default=0.0)

    def successor_standing(self, edge, values):
        """Whether the target's invariant compares two clocks of the successor that move alike
        with the delay before the step and are apart by its bound (x - y < 0.5 after y = y - 0.5
        from x equal to y): see standing."""
        after, moving = dict(values), self.moving(edge.source)
        for update in edge.updates:
            try:
                update.apply(after)
            except EvaluationError:
                return False
            moving = moved(moving, update)
        rates = {c: 1 if c in moving else 0 for c in CLOCKS}
        return self.standing(self.locations[edge.target][1], written_clocks(after), rates)

    def step_holds(self, edge, values):
        return self.take(edge, values)[0] is None

    def reach(self, location, values):
        """Two neighbouring delays between which the location's invariant ends along a delay from
        the values, the listing's reach: (inf, inf) where it does not end within FARTHEST_REACH."""
        holds = lambda d: self.invariant_until(location, values, d)
        if holds(FARTHEST_REACH):
            return INFINITY, INFINITY
        low, high = 0.0, 1.0
        while holds(high):
            low, high = high, 2 * high
        while True:
            middle = low + (high - low) / 2
            if middle <= low or middle >= high:
                return low, high
            low, high = (middle, high) if holds(middle) else (low, middle)

    def fails_throughout(self, edge, location, values, moving):
        """Whether the edge's guard, whose first atom fails to evaluate on a clock that moves with
        the delay, fails at every delay the listing reaches from the values (up to the first end
        of the location's invariant): (True, error) where it does, (None, error) where the reach
        ends too near where it starts to evaluate for the oracle to tell, (False, None) where it
        evaluates at some delay."""
        atom = edge.guard[0] if edge.guard else None
        if atom is None or atom.fails_where is None or atom.fails_past not in moving:
            return False, None
        try:
            atom.holds(values)
            return False, None
        except EvaluationError as error:
            failure = error.answer
        side, c = atom.fails_where
        # The clock moves at rate 1: it fails from c on at every later delay too.
        if side == "above":
            return True, failure
        low, high = self.reach(location, values)
        if side == "at":
            return (False, None) if high > REACH_MARGIN else (None, failure)
        starts = c - values[atom.fails_past]
        if starts > high + REACH_MARGIN:
            return True, failure
        return (False, None) if starts < low - REACH_MARGIN else (None, failure)

    def listing_errors(self, location, values):
        """The error answers of listing what the state can do next: (errors, doubtful), the
        listing answering one of the errors where there are any, and else one of the doubtful ones
        or "ok". They are a guard or a gantt row's condition that fails to evaluate without reading
        a clock that moves with the delay, and so at every delay, a guard that fails to evaluate at
        every delay the listing reaches (doubtful where the reach ends near where it starts to
        evaluate), a transition into a location whose clock rate is neither 0 nor 1, and one whose
        code fails without reading a clock that moves with the delay, and so at every delay of its
        guard window, in the order of the edges. Code that reads a moving clock refuses only the
        delays at which it fails, and a guard that evaluates at some delay or a row does not hold
        there. Every edge of these models whose updates or target invariant can fail so is enabled
        at once where it is enabled at all."""
        errors, doubtful, moving = [], [], self.moving(location)
        for row in range(len(self.rows)):
            try:
                self.row_holds(row, values, moving, location)
            except EvaluationError as error:
                errors.append(error.answer)
        for edge in self.edges:
            if edge.source != location:
                continue
            throughout, failure = self.fails_throughout(edge, location, values, moving)
            if throughout:
                errors.append(failure)
                continue
            if throughout is None:
                doubtful.append(failure)
            try:
                if not edge.guard_holds(values, moving):
                    continue
            except EvaluationError as error:
                errors.append(error.answer)
                continue
            if edge.rate_error:
                errors.append(edge.rate_error)
                continue
            refusal, _, read_moving = self.take(edge, values)
            if refusal not in (None, VIOLATES, GUARDS, BAD_NUMBER) and not read_moving:
                errors.append(refusal)
        return errors, doubtful

    def answer(self, location, values, edge=None):
        """The answers, any one of which a step of the edge from the state (without an edge: the
        state sent alone) gives: None where it answers "ok", else a list of errors, None among them
        where "ok" may be the answer too."""
        try:
            if not self.invariant_holds(location, values):
                return [VIOLATES]
        except EvaluationError as error:
            return [error.answer]
        target, successor = location, written_clocks(values)
        if edge is not None:
            refusal, successor, _ = self.take(edge, values)
            if refusal is not None:
                return [refusal]
            target = edge.target
        elif not self.invariant_holds(location, successor):
            return [VIOLATES]
        errors, doubtful = self.listing_errors(target, successor)
        if errors:
            return errors + doubtful
        return doubtful + [None] if doubtful else None

    def symbolic_refusals(self):
        """The refusals of a symbolic step from A, whose edges write a clock from a value, which a
        symbolic state does not have; None where none does. A spawn before it is refused too, and
        so may be a guard of A that fails to evaluate at the clock values of the state sent."""
        updates = [u for e in self.edges if e.source == 0 and e.target != 0 for u in e.updates]
        if not any(u.from_value for u in updates):
            return None
        failing = [a.failure for e in self.edges if e.source == 0 for a in e.guard if a.failure]
        return [CANNOT_CHECK] + ([NEEDS_CONCRETE] if self.spawns else []) + failing

    def atoms(self):
        return [a for _, inv, _ in self.locations for a in inv] + \
            [a for e in self.edges for a in e.guard] + \
            [a for e in self.edges for u in e.updates for a in u.compares] + \
            [a for row in self.rows for a in row.atoms]

    def instants(self, values, rates):
        """The delays at which the clocks of some closed form meet its bound."""
        found = []
        for atom in self.atoms():
            if atom.meets is None:
                continue
            i, j, bound = atom.meets(values)
            slope = (rates[i] if i else 0) - (rates[j] if j else 0)
            if slope != 0:
                found.append((bound - ((values[i] if i else 0.0) - (values[j] if j else 0.0)))
                             / slope)
        return found

    @staticmethod
    def standing(atoms, values, rates):
        """Whether some closed form of the atoms compares two clocks that move together and are
        apart by its bound, as far as rounding tells: in floating point their difference wobbles
        about the bound from one delay to the next, and the server takes it as constant."""
        for atom in atoms:
            if atom.meets is None:
                continue
            i, j, bound = atom.meets(values)
            if not i or not j or rates[i] != rates[j] or rates[i] == 0:
                continue
            if abs(values[i] - values[j] - bound) <= 1e-9 * max(1.0, abs(values[i]),
                                                                abs(values[j])):
                return True
        return False

    def row_holds(self, row, values, moving, location):
        """Whether the row's condition holds in the location; see conjunction for the clocks
        `moving`."""
        shown = self.rows[row].location
        return shown in (None, location) and conjunction(self.rows[row].atoms, values, moving)

    def probed(self):
        """Whether some comparison of the model has no closed form."""
        return any(not a.closed for a in self.atoms())

    def describe(self, edge):
        """The edge as written: where it goes, its guard, its updates and the target's
        invariant."""
        names = [name for name, _, _ in self.locations]
        invariant = " && ".join(a.text for a in self.locations[edge.target][1])
        return (f"the edge {names[edge.source]} -> {names[edge.target]} "
                f"[{' && '.join(a.text for a in edge.guard)}] "
                f"{{{', '.join(u.text for u in edge.updates)}}} into "
                f"{{{invariant}}}")

    # --- The document ----------------------------------------------------------------------------

    def row_condition(self, row):
        """The condition of the row as written: the location it is shown in first."""
        place = [f"P.{self.locations[row.location][0]}"] if row.location is not None else []
        return " && ".join(place + [a.text for a in row.atoms])

    def document(self, comment):
        def label(kind, text):
            return f'<label kind="{kind}">{escape(text)}</label>' if text else ""

        locations = ""
        for k, (name, invariant, stopped) in enumerate(self.locations):
            rates = [f"{c}' == 0" for c in stopped]
            if name == "R":
                rates = [f"{self.rate[0]}' == {self.rate[1]}"]
            text = " && ".join(rates + [a.text for a in invariant])
            kind = f"<{self.cannot_delay[k]}/>" if k in self.cannot_delay else ""
            locations += f'    <location id="l{k}"><name>{name}</name>{label("invariant", text)}' \
                         f'{kind}</location>\n'
        transitions = ""
        for e in self.edges:
            guard = " && ".join(a.text for a in e.guard)
            update = ", ".join(u.text for u in e.updates)
            transitions += f'    <transition><source ref="l{e.source}"/>' \
                           f'<target ref="l{e.target}"/>{label("guard", guard)}' \
                           f'{label("assignment", update)}</transition>\n'
        rows = "".join(f"  {row.name}: {self.row_condition(row)} -> {row.value_text};\n"
                       for row in self.rows)
        child = ""
        if self.spawns:
            bound = f" && {self.child_bound[0]} <= k + {number(self.child_bound[1])}" \
                if self.child_bound else ""
            child = f"""  <template><name>Child</name><parameter>const int[0,3] k</parameter>
    <declaration>clock c;</declaration>
    <location id="c0"><name>C</name><label kind="invariant">{escape("c <= 2" + bound)}</label>\
</location>
    <init ref="c0"/>
    <transition><source ref="c0"/><target ref="c0"/><label kind="guard">c &gt;= 2</label>""" \
                """<label kind="assignment">exit()</label></transition>
  </template>
"""
        dynamic = " dynamic Child(const int[0,3] k);" if self.spawns else ""
        return f"""<?xml version="1.0" encoding="utf-8"?>
<!-- {escape(comment)} -->
<nta>
  <declaration>clock x, y, z; double d = {number(self.double_initial)}; meta int[0,9] m; \
int[0,3] n;{dynamic}</declaration>
{child}  <template><name>P</name>
{locations}    <init ref="l0"/>
{transitions}  </template>
  <system>system P;
gantt {{
{escape(rows)}}}</system>
</nta>
"""
