"""Small random models of the comparisons users write about clock values, each with an oracle
that answers them at given clock values as the semantics says, for the concrete simulation
cross-check.

A model has one process P with the clocks x, y and z, a double d, a meta integer m and an integer
n. From its initial location A (no invariant) an edge leads to each location B1.. and one back
from each; A also loops on itself. Each location B has an invariant drawn from upper bounds
(closed, strict, a clock times a constant, a double, a clock that stops, a square root, the meta
integer), the edges into it updates drawn from clock resets, a clock set to a value that is no
straight line (x = y * y), steps of the double up or down and of the meta integer, and a spawn of
a child process; the edges out of it and A's loop carry guards of one or two comparisons drawn
from:
  - closed forms: a clock, reversed, times a constant, shifted by a number, a clock difference,
    or a clock against the double, compared with constants that are not whole (0.3, 2.7, 25.5);
  - forms without a closed form, found by probing: sqrt(x), x * y, x + y.
A guard that opens late under an invariant bound (x <= 30 and x >= 25.5) is drawn on purpose,
and the gantt block has one row per guard of a B edge, holding where that guard holds, and one
row of its own.

The oracle keeps the one rule of the server: a closed form is the clock constraint it amounts to
(x * 0.1 <= 0.3 is x <= 0.3 / 0.1 in floating point); a non-strict bound holds within 1e-14 of
it, a strict one fails at it; a form without a closed form is evaluated as written.
"""

import math
from xml.sax.saxutils import escape

TOLERANCE = 1e-14
CLOCKS = ("x", "y", "z")
# Constants with fractions, several of them not exact in binary.
CONSTANTS = (0.3, 0.5, 0.7, 1.25, 2.7, 3.3, 4.5, 0.1, 6.75, 9.9)
FACTORS = (0.1, 0.3, 0.5, 2, 3)
SHIFTS = (0.3, 0.25, 1.7)
DOUBLE_INITIALS = (0.3, 2.7, 4.5)
MIRRORED = {"<": ">", "<=": ">=", "==": "==", ">=": "<=", ">": "<"}


def number(value):
    return repr(float(value))


def bound_holds(value_i, value_j, strict, bound):
    difference = value_i - value_j
    return difference < bound if strict else difference <= bound + TOLERANCE


class Atom:
    """A comparison: its text, whether it has a closed form, and its answer at clock values
    (a dict from clock names, and "d" for the double, to floats)."""

    def __init__(self, text, closed, holds, meets=None):
        self.text, self.closed, self.holds = text, closed, holds
        # Closed forms: the clocks and the number their difference meets at the bound.
        self.meets = meets


def closed_atom(text, clock_i, clock_j, op, factor, offsets):
    """factor * (clock_i - clock_j) plus the offsets (value name or number, factor) op 0, as the
    clock constraint it amounts to: the offsets summed in order and divided by the factor."""

    def offset(values):
        total = 0.0
        for k, (value, offset_factor) in enumerate(offsets):
            term = values[value] if isinstance(value, str) else float(value)
            term = term if offset_factor == 1 else term * offset_factor
            total = term if k == 0 else total + term
        return total

    def holds(values):
        total = offset(values)
        kind = MIRRORED[op] if factor < 0 else op
        value_i = values[clock_i] if clock_i else 0.0
        value_j = values[clock_j] if clock_j else 0.0
        upper = lambda strict: bound_holds(value_i, value_j, strict, total / -factor)
        lower = lambda strict: bound_holds(value_j, value_i, strict, total / factor)
        if kind in ("<", "<="):
            return upper(kind == "<")
        if kind in (">", ">="):
            return lower(kind == ">")
        return upper(False) and lower(False)

    return Atom(text, True, holds, lambda values: (clock_i, clock_j, offset(values) / -factor))


def probed_atom(text, read, op, constant):
    compare = {"<": float.__lt__, "<=": float.__le__, "==": float.__eq__, ">=": float.__ge__,
               ">": float.__gt__}[op]
    return Atom(text, False, lambda values: compare(float(read(values)), float(constant)))


def guard_atom(draw):
    """One comparison of the forms users write."""
    x, y = draw.sample(CLOCKS, 2)
    op = draw.choice(("<", "<=", ">=", ">", ">=", "==") if draw.random() < 0.2 else
                     ("<", "<=", ">=", ">"))
    c = draw.choice(CONSTANTS) * draw.choice((1, 1, 2, 10))
    form = draw.randrange(9)
    if form == 0:
        return closed_atom(f"{x} {op} {number(c)}", x, None, op, 1, [(c, -1)])
    if form == 1:
        return closed_atom(f"{number(c)} {op} {x}", x, None, op, -1, [(c, 1)])
    if form == 2:
        k = draw.choice(FACTORS)
        return closed_atom(f"{x} * {number(k)} {op} {number(c)}", x, None, op, float(k),
                           [(c, -1)])
    if form == 3:
        s = draw.choice(SHIFTS)
        return closed_atom(f"{x} + {number(s)} {op} {number(c)}", x, None, op, 1,
                           [(s, 1), (c, -1)])
    if form == 4:
        c = draw.choice(CONSTANTS)
        return closed_atom(f"{x} - {y} {op} {number(c)}", x, y, op, 1, [(c, -1)])
    if form == 5:
        return closed_atom(f"{x} {op} d", x, None, op, 1, [("d", -1)])
    op = op if op != "==" else ">="
    if form == 6:
        return probed_atom(f"sqrt({x}) {op} {number(math.sqrt(c))}", lambda v: math.sqrt(v[x]),
                           op, math.sqrt(c))
    if form == 7:
        return probed_atom(f"{x} * {y} {op} {number(c)}", lambda v: v[x] * v[y], op, c)
    return probed_atom(f"{x} + {y} {op} {number(c)}", lambda v: v[x] + v[y], op, c)


def invariant_atom(draw):
    """An upper bound: what an invariant may say."""
    x, y = draw.sample(CLOCKS, 2)
    op = draw.choice(("<", "<="))
    c = draw.choice(CONSTANTS) * draw.choice((1, 10))
    form = draw.randrange(6)
    if form == 0:
        return closed_atom(f"{x} {op} {number(c)}", x, None, op, 1, [(c, -1)])
    if form == 1:
        k = draw.choice(FACTORS)
        return closed_atom(f"{x} * {number(k)} {op} {number(c)}", x, None, op, float(k),
                           [(c, -1)])
    if form == 2:
        return closed_atom(f"{x} {op} d", x, None, op, 1, [("d", -1)])
    if form == 3:
        return closed_atom(f"{x} - {y} {op} {number(c)}", x, y, op, 1, [(c, -1)])
    if form == 4:
        return probed_atom(f"sqrt({x}) {op} {number(math.sqrt(c))}", lambda v: math.sqrt(v[x]),
                           op, math.sqrt(c))
    if form == 5 and draw.random() < 0.3:
        return Atom("m < 1", True, lambda v: v["m"] < 1)
    return closed_atom(f"{number(c)} {MIRRORED[op]} {x}", x, None, MIRRORED[op], -1, [(c, 1)])


class Update:
    """An assignment: its text and what it does to the clock values."""

    def __init__(self, text, apply=lambda values: None):
        self.text, self.apply = text, apply


def clock_update(draw):
    x, y = draw.sample(CLOCKS, 2)
    kind = draw.randrange(3)
    if kind == 0:
        return Update(f"{x} = 0", lambda v: v.__setitem__(x, 0.0))
    if kind == 1:
        return Update(f"{x} = {y} * {y}", lambda v: v.__setitem__(x, v[y] * v[y]))
    return Update(f"{x} = 2", lambda v: v.__setitem__(x, 2.0))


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


class Edge:
    def __init__(self, source, target, guard, updates):
        self.source, self.target, self.guard, self.updates = source, target, guard, updates

    def guard_holds(self, values):
        return all(atom.holds(values) for atom in self.guard)


class ValueFormModel:
    """A drawn model and its oracle."""

    def __init__(self, draw):
        self.double_initial = draw.choice(DOUBLE_INITIALS)
        self.spawns = draw.random() < 0.4
        late = draw.random() < 0.5
        self.locations = [("A", [], ())]
        for k in range(1, draw.randint(2, 4)):
            self.locations.append(late_location(draw) if late and k == 1 else
                                  draw_location(draw, k))
        self.edges = [Edge(0, k, [], self.draw_updates(draw))
                      for k in range(1, len(self.locations))]
        for k in range(1, len(self.locations)):
            guard = [guard_atom(draw) for _ in range(1 if draw.random() < 0.7 else 2)]
            if late and k == 1:
                guard = [late_guard(self.locations[1][1][0])]
            updates = [clock_update(draw)] if draw.random() < 0.3 else []
            self.edges.append(Edge(k, 0, guard, updates))
        self.edges.append(Edge(0, 0, [guard_atom(draw)], []))
        # A row for the guard of each edge back to A, then one of its own.
        self.rows = [(f"G{e}", self.edges[e].guard)
                     for e in range(len(self.locations) - 1, len(self.edges) - 1)]
        self.rows.append(("Own", [guard_atom(draw)]))

    @staticmethod
    def draw_location(draw, k):
        invariant = [invariant_atom(draw) for _ in range(draw.choice((0, 1, 1, 2)))]
        stopped = tuple(draw.sample(CLOCKS, 1)) if draw.random() < 0.3 else ()
        return (f"B{k}", invariant, stopped)

    def draw_updates(self, draw):
        updates = [clock_update(draw) for _ in range(draw.choice((0, 1, 2)))]
        if draw.random() < 0.4:
            step = draw.choice((0.3, -0.3))
            updates.append(Update(f"d = d + {number(step)}",
                                  lambda v: v.__setitem__("d", v["d"] + step)))
        if draw.random() < 0.3:
            updates.append(Update("m = m + 1", lambda v: v.__setitem__("m", v["m"] + 1)))
        if draw.random() < 0.3:
            updates.append(Update("n = (n + 1) % 4"))
        if self.spawns and draw.random() < 0.6:
            updates.append(Update("spawn Child(n)"))
        draw.shuffle(updates)
        return updates

    # --- The oracle ------------------------------------------------------------------------------

    def values(self, clock_names, clocks):
        values = {name: value for name, value in zip(clock_names, clocks)}
        values["d"] = self.double_initial
        values["m"] = 0
        return values

    def invariant_holds(self, location, values):
        return all(atom.holds(values) for atom in self.locations[location][1])

    def rates(self, location):
        return {c: 0 if c in self.locations[location][2] else 1 for c in CLOCKS}

    def step_holds(self, edge, values):
        """Whether taking the edge at these values of its source is allowed: the guard holds and
        the target's invariant holds after the updates, both with the values they leave and with
        the double and the meta integer back at their initial values, as the client holds the
        successor (the source's invariant is asked apart)."""
        if not edge.guard_holds(values):
            return False
        after = dict(values)
        for update in edge.updates:
            update.apply(after)
        held = dict(after, d=self.double_initial, m=0)
        return self.invariant_holds(edge.target, after) and self.invariant_holds(edge.target, held)

    def steps_where_listed(self, edge):
        """Whether the admissible window of the edge is where taking it is allowed. An edge that
        creates a process is not taken to find that window (it would change the model): its
        admissible window is its guard window."""
        return not any(u.text.startswith("spawn") for u in edge.updates)

    def instants(self, clock_names, clocks, rates):
        """The delays at which the clocks of some closed form meet its bound."""
        values = self.values(clock_names, clocks)
        rate = dict(zip(clock_names, rates))
        atoms = [a for _, inv, _ in self.locations for a in inv] + \
            [a for e in self.edges for a in e.guard] + [a for _, g in self.rows for a in g]
        found = []
        for atom in atoms:
            if atom.meets is None:
                continue
            i, j, bound = atom.meets(values)
            slope = (rate[i] if i else 0) - (rate[j] if j else 0)
            if slope != 0:
                found.append((bound - ((values[i] if i else 0.0) - (values[j] if j else 0.0)))
                             / slope)
        return found

    def standing(self, atoms, clock_names, clocks, rates):
        """Whether some closed form of the atoms compares two clocks that move together and are
        apart by its bound, as far as rounding tells: in floating point their difference wobbles
        about the bound from one delay to the next, and the server takes it as constant."""
        values = self.values(clock_names, clocks)
        rate = dict(zip(clock_names, rates))
        for atom in atoms:
            if atom.meets is None:
                continue
            i, j, bound = atom.meets(values)
            if not i or not j or rate[i] != rate[j] or rate[i] == 0:
                continue
            if abs(values[i] - values[j] - bound) <= 1e-9 * max(1.0, abs(values[i]),
                                                                abs(values[j])):
                return True
        return False

    def row_holds(self, row, values):
        return all(atom.holds(values) for atom in self.rows[row][1])

    def probed(self):
        """Whether some comparison of the model has no closed form."""
        atoms = [a for _, inv, _ in self.locations for a in inv] + \
            [a for e in self.edges for a in e.guard] + [a for _, g in self.rows for a in g]
        return any(not a.closed for a in atoms)

    # --- The document ----------------------------------------------------------------------------

    def document(self, comment):
        def label(kind, text):
            return f'<label kind="{kind}">{escape(text)}</label>' if text else ""

        locations = ""
        for k, (name, invariant, stopped) in enumerate(self.locations):
            text = " && ".join([f"{c}' == 0" for c in stopped] + [a.text for a in invariant])
            locations += f'    <location id="l{k}"><name>{name}</name>{label("invariant", text)}' \
                         f'</location>\n'
        transitions = ""
        for e in self.edges:
            guard = " && ".join(a.text for a in e.guard)
            update = ", ".join(u.text for u in e.updates)
            transitions += f'    <transition><source ref="l{e.source}"/>' \
                           f'<target ref="l{e.target}"/>{label("guard", guard)}' \
                           f'{label("assignment", update)}</transition>\n'
        rows = "".join(f"  {name}: {' && '.join(a.text for a in guard)} -> 1;\n"
                       for name, guard in self.rows)
        child = ""
        if self.spawns:
            child = """  <template><name>Child</name><parameter>const int[0,3] k</parameter>
    <declaration>clock c;</declaration>
    <location id="c0"><name>C</name><label kind="invariant">c &lt;= 2</label></location>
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
