"""The comparisons and updates users write about clock values, drawn at random for the models of
value forms (value_form_models.py), each answering at given clock values as the semantics says.

A comparison (Atom) is drawn from:
  - closed forms: a clock, reversed, times a constant, shifted by a number, a clock difference,
    or a clock against the double, compared with constants that are not whole (0.3, 2.7, 25.5);
    the oracle keeps the one rule of the server: a closed form is the clock constraint it amounts
    to (x * 0.1 <= 0.3 is x <= 0.3 / 0.1 in floating point), a non-strict bound holds within
    1e-14 of it, a strict one fails at it;
  - forms without a closed form, evaluated as written: sqrt(x), x * y, x + y, squares and cubes
    that turn where the clock reaches a number of a few digits (x * x < 1.69, pow(x, 3.0) >= 2.197),
    a bound that keeps failing code from running (x <= 4.0 && sqrt(5.0 - x) >= 1.0), and code that
    fails past or before some clock value (x / (c - x) <= k, sqrt(c - x) >= k, ln(c - x) >= k in
    invariants; ln(c - x) > k, 1.0 / (c - x) > 0, ln(x - c) < k in guards, first in them), which
    raises EvaluationError with the error answer the server gives;
  - conditions over the processes created at run time, alone or beside a clock bound, which a
    state a client holds never has (forall holds, exists fails, a sum is 0).
An assignment (Update) is drawn from clock resets, a clock set to a value that is no straight line
(x = y * y) or one that may be below 0 (x = y - 1.0, x = -0.5), a clock computed from a clock's
value whose written successor is not the value computed (x = x - 0.5, x = y * 3.0), n set by a
comparison of a clock's value (n = (x * 1.0 >= 2.7) ? 3 : 0), a clock set at a scale whose value
the same update then checks (x = y / 3.0, n = (sqrt(x) > 1.2) ? 5 : 0, which reads the value
computed from the y a client sends, not that value written in six digits), and updates paired
with a guard that fail where the guard does not hold or on part of where it does.
"""

import math
from decimal import Decimal

TOLERANCE = 1e-14
# A divisor this close to 0 is a division by zero, for doubles as for integers.
DIVISION_EPSILON = 2.220446049250313e-16
INFINITY = float("inf")
CLOCKS = ("x", "y", "z")
# Constants with fractions, several of them not exact in binary.
CONSTANTS = (0.3, 0.5, 0.7, 1.25, 2.7, 3.3, 4.5, 0.1, 6.75, 9.9)
FACTORS = (0.1, 0.3, 0.5, 2, 3)
SHIFTS = (0.3, 0.25, 1.7)
DOUBLE_INITIALS = (0.3, 2.7, 4.5)
MIRRORED = {"<": ">", "<=": ">=", "==": "==", ">=": "<=", ">": "<"}


def number(value):
    return repr(float(value))


def wire(message):
    """A message as an error answer writes it: a text field, its dots doubled, ended by a dot."""
    return message.replace(".", "..") + "."




class EvaluationError(Exception):
    """Code that cannot be evaluated at these values, with the error answer it gives."""

    def __init__(self, message):
        super().__init__(message)
        self.answer = wire(message)


DIVISION_BY_ZERO = "Division by zero"
NEGATIVE_ROOT = "Sqrt of negative number"
NON_POSITIVE_LOG = "Log of non-positive number"
DIVISION_FAILS, SQRT_FAILS, LOG_FAILS = (wire(m) for m in (DIVISION_BY_ZERO, NEGATIVE_ROOT,
                                                            NON_POSITIVE_LOG))


def divide(a, b):
    if -DIVISION_EPSILON <= b <= DIVISION_EPSILON:
        raise EvaluationError(DIVISION_BY_ZERO)
    return a / b


def square_root(a):
    if a < 0:
        raise EvaluationError(NEGATIVE_ROOT)
    return math.sqrt(a)


def logarithm(a):
    if a <= 0:
        raise EvaluationError(NON_POSITIVE_LOG)
    return math.log(a)


def written(value):
    """The value as the wire writes it, six digits after the point, and a client reads it back."""
    return float(f"{value:.6f}") if math.isfinite(value) else value


def written_sum(value, delay):
    """The clock value a client sends for a clock at the value after the delay: the two as written,
    added in decimal (1102677074.765516 + 2482235771.366081 is 3584912846.131597, though the sum
    in doubles is written 3584912846.131598)."""
    return float(Decimal(f"{value:.6f}") + Decimal(f"{delay:.6f}"))


def written_clocks(values):
    """The values with every clock as written: a step answers its successor so."""
    return dict(values, **{c: written(values[c]) for c in CLOCKS})


def bound_holds(value_i, value_j, strict, bound):
    difference = value_i - value_j
    return difference < bound if strict else difference <= bound + TOLERANCE


def delayed(values, rates, d):
    """The values after a delay d, each clock moving at its rate."""
    return dict(values, **{c: values[c] + d if rates[c] else values[c] for c in CLOCKS})


class Atom:
    """A comparison: its text, whether it has a closed form, and its answer at clock values
    (a dict from clock names, "d" for the double and "n" for the integer, to numbers), which may
    raise EvaluationError."""

    def __init__(self, text, closed, holds, meets=None, pole=None, fails_past=None,
                 failure=None, fails_where=None):
        self.text, self.closed, self.holds = text, closed, holds
        # Closed forms: the clocks and the number their difference meets at the bound.
        self.meets = meets
        # Code that turns back to holding past where it failed: the delay, from given values and
        # clock rates, from which on its answer no longer counts.
        self.pole = pole
        # Code that fails to evaluate at some values of this clock (past or before some value),
        # and, for a guard, the error answer it gives there.
        self.fails_past, self.failure = fails_past, failure
        # For a guard: where it fails, ("above", c) from the clock value c on, ("below", c) up to
        # it, ("at", c) at it alone.
        self.fails_where = fails_where
        # Code without a closed form that turns where a clock reaches a number of a few digits:
        # (clock, number).
        self.decimal_turn = None


def conjunction(atoms, values, moving=None):
    """Whether every atom holds, evaluated in order as && evaluates them. An atom that fails to
    evaluate raises its error, unless it fails on one of the clocks `moving`, those that move with
    the delay along which a guard or a gantt row is listed: code that fails there at some delays
    does not hold at them, and only code that fails at every delay alike is an error."""
    for atom in atoms:
        try:
            if not atom.holds(values):
                return False
        except EvaluationError:
            if moving is not None and atom.fails_past in moving:
                return False
            raise
    return True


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


def failing_atom(draw, x):
    """(atom, c): code without a closed form that fails past the clock value c (x / (c - x) at c
    alone, holding again beyond it) and holds from 0 up to its first end, before c."""
    kind = draw.randrange(3)
    if kind == 0:
        c, k = draw.choice((3.0, 5.0, 7.5)), draw.choice((10.0, 2.0, 0.5))
        return Atom(f"{x} / ({number(c)} - {x}) <= {number(k)}", False,
                    lambda v: divide(v[x], c - v[x]) <= k,
                    pole=lambda v, rates: c - v[x] if rates[x] and v[x] < c else INFINITY,
                    fails_past=x), c
    if kind == 1:
        c, k = draw.choice((5.0, 7.5, 3.3)), draw.choice((1.0, 0.5, 1.5))
        return Atom(f"sqrt({number(c)} - {x}) >= {number(k)}", False,
                    lambda v: square_root(c - v[x]) >= k, fails_past=x), c
    c, k = draw.choice((5.0, 7.5, 3.3)), draw.choice((0.0, 0.5, 1.0))
    return Atom(f"ln({number(c)} - {x}) >= {number(k)}", False,
                lambda v: logarithm(c - v[x]) >= k, fails_past=x), c


def failing_guard_atom(draw, x):
    """A guard without a closed form that fails to evaluate past or before some value c of the
    clock x: ln(c - x) > k and sqrt(c - x) >= k hold below c and fail from c on; 1.0 / (c - x) > 0
    holds below c and 1.0 / (c - x) < 0 above it, both failing at c alone; ln(x - c) < k and
    sqrt(x - c) <= k fail below c."""
    c = draw.choice((1.0, 3.0, 5.0, 7.5))
    kind = draw.randrange(5)
    if kind == 0:
        k = draw.choice((0.0, 0.5))
        return Atom(f"ln({number(c)} - {x}) > {number(k)}", False,
                    lambda v: logarithm(c - v[x]) > k, fails_past=x, failure=LOG_FAILS,
                    fails_where=("above", c))
    if kind == 1:
        k = draw.choice((0.0, 0.5, 1.0))
        return Atom(f"sqrt({number(c)} - {x}) >= {number(k)}", False,
                    lambda v: square_root(c - v[x]) >= k, fails_past=x, failure=SQRT_FAILS,
                    fails_where=("above", c))
    if kind == 2:
        op = draw.choice((">", "<"))
        compare = float.__gt__ if op == ">" else float.__lt__
        return Atom(f"1.0 / ({number(c)} - {x}) {op} 0", False,
                    lambda v: compare(divide(1.0, c - v[x]), 0.0), fails_past=x,
                    failure=DIVISION_FAILS, fails_where=("at", c))
    if kind == 3:
        k = draw.choice((0.0, 0.5, 1.0))
        return Atom(f"ln({x} - {number(c)}) < {number(k)}", False,
                    lambda v: logarithm(v[x] - c) < k, fails_past=x, failure=LOG_FAILS,
                    fails_where=("below", c))
    k = draw.choice((0.5, 2.0))
    return Atom(f"sqrt({x} - {number(c)}) <= {number(k)}", False,
                lambda v: square_root(v[x] - c) <= k, fails_past=x, failure=SQRT_FAILS,
                fails_where=("below", c))


# Numbers of a few digits whose squares and cubes, written to as many digits, are the bounds of
# forms that turn where a clock reaches them: from x = 1.269, x * x < 1.69 turns where a client
# holds x = 1.3 (1.3 * 1.3 is 1.6900000000000002) after 0.031, though 1.269 + 0.031 is
# 1.2999999999999998.
DECIMAL_TURNS = (1.3, 0.7, 2.7, 1.1, 3.3, 0.3)


def power_atom(draw, x, op, turn):
    """x * x, pow(x, 2.0), x * x * x or pow(x, 3.0) compared with the square or cube of `turn` as
    a number of a few digits: no closed form, turning where x reaches `turn`, give or take the
    last place of the product."""
    form = draw.randrange(4)
    power = 2 if form < 2 else 3
    bound = float(f"{turn ** power:.6g}")
    text = (f"{x} * {x}", f"pow({x}, 2.0)", f"{x} * {x} * {x}", f"pow({x}, 3.0)")[form]
    # A whole exponent is taken by multiplying: pow(x, 3.0) is x * (x * x), 0.027 at x = 0.3,
    # where the library's pow gives 0.026999999999999996.
    read = (lambda v: v[x] * v[x], lambda v: v[x] * v[x],
            lambda v: v[x] * v[x] * v[x], lambda v: v[x] * (v[x] * v[x]))[form]
    atom = probed_atom(f"{text} {op} {number(bound)}", read, op, bound)
    atom.decimal_turn = (x, turn)
    return atom


def kept_from_failing(draw, x):
    """Failing code behind a bound of the clock that keeps it from running where it would fail."""
    inner, c = failing_atom(draw, x)
    below = max(0.1, c - draw.choice((0.25, 1.0, 2.5)))
    bound = closed_atom(f"{x} <= {number(below)}", x, None, "<=", 1, [(below, -1)])
    return Atom(f"{bound.text} && {inner.text}", False,
                lambda v: bound.holds(v) and inner.holds(v))


def guard_atom(draw):
    """One comparison of the forms users write."""
    x, y = draw.sample(CLOCKS, 2)
    op = draw.choice(("<", "<=", ">=", ">", ">=", "==") if draw.random() < 0.2 else
                     ("<", "<=", ">=", ">"))
    c = draw.choice(CONSTANTS) * draw.choice((1, 1, 2, 10))
    kind = draw.random()
    form = 9 if kind < 0.05 else 10 if kind < 0.15 else 11 if kind < 0.25 else draw.randrange(9)
    if form == 10:
        return failing_guard_atom(draw, x)
    if form == 11:
        return power_atom(draw, x, op if op != "==" else ">=", draw.choice(DECIMAL_TURNS))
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
    if form == 9:
        return kept_from_failing(draw, x)
    op = op if op != "==" else ">="
    if form == 6:
        return probed_atom(f"sqrt({x}) {op} {number(math.sqrt(c))}", lambda v: square_root(v[x]),
                           op, math.sqrt(c))
    if form == 7:
        return probed_atom(f"{x} * {y} {op} {number(c)}", lambda v: v[x] * v[y], op, c)
    return probed_atom(f"{x} + {y} {op} {number(c)}", lambda v: v[x] + v[y], op, c)


# Conditions over the processes created at run time (of the template Child(const int[0,3] k),
# with a clock c), with their value in every state a client holds: the wire carries no created
# process, so forall holds, exists fails and a sum is 0, before a creation and after one.
QUANTIFIED = (("forall (ch : Child) false", True), ("!exists (ch : Child) (ch.c < 2)", True),
              ("exists (ch : Child) true", False), ("(sum (ch : Child) (ch.k)) == 0", True),
              ("(sum (ch : Child) (ch.k)) >= 1", False))


def dynamic_atom(draw):
    """A condition over the processes created at run time, alone or beside a clock bound."""
    text, value = draw.choice(QUANTIFIED)
    kind = draw.randrange(3)
    if kind == 0:
        return Atom(text, True, lambda v: value)
    x, op = draw.choice(CLOCKS), draw.choice(("<", "<=", ">=", ">"))
    c = draw.choice(CONSTANTS) * draw.choice((1, 10))
    bound = closed_atom(f"{x} {op} {number(c)}", x, None, op, 1, [(c, -1)])
    if kind == 1:
        return Atom(f"{bound.text} && {text}", True, lambda v: value and bound.holds(v),
                    bound.meets if value else None)
    return Atom(f"({bound.text} || {text})", True, lambda v: value or bound.holds(v),
                None if value else bound.meets)


def guard_atoms(draw):
    """The comparisons of a guard, one or two, at most one of which may fail to evaluate, and that
    one first: whether code fails at every delay alike then depends on that code alone."""
    atoms = [guard_atom(draw) for _ in range(1 if draw.random() < 0.7 else 2)]
    if all(a.fails_past for a in atoms):
        atoms = atoms[:1]
    return sorted(atoms, key=lambda a: a.fails_past is None)


def n_bound_atom(x, c):
    """x * 1.0 <= n + c: a closed form whose bound is the integer n, which updates may set."""
    return closed_atom(f"{x} * 1.0 <= n + {number(c)}", x, None, "<=", 1.0, [("n", -1), (c, -1)])


def invariant_atom(draw):
    """An upper bound: what an invariant may say."""
    x, y = draw.sample(CLOCKS, 2)
    op = draw.choice(("<", "<="))
    c = draw.choice(CONSTANTS) * draw.choice((1, 10))
    kind = draw.random()
    if kind < 0.22:
        return failing_atom(draw, x)[0]
    if kind < 0.3:
        return n_bound_atom(x, draw.choice((0.5, 3.0, 2.7)))
    if kind < 0.4:
        return power_atom(draw, x, op, draw.choice(DECIMAL_TURNS))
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
        return probed_atom(f"sqrt({x}) {op} {number(math.sqrt(c))}", lambda v: square_root(v[x]),
                           op, math.sqrt(c))
    if form == 5 and draw.random() < 0.3:
        return Atom("m < 1", True, lambda v: v["m"] < 1)
    return closed_atom(f"{number(c)} {MIRRORED[op]} {x}", x, None, MIRRORED[op], -1, [(c, 1)])


class Update:
    """An assignment: its text, what it does to the values (it may raise EvaluationError), whether
    it writes a clock from a value (a symbolic state has no such value), the comparisons of clock
    values it reads, the values it reads and the clock it writes from them."""

    def __init__(self, text, apply=lambda values: None, from_value=False, compares=(), uses=(),
                 writes=None, scale=1.0):
        self.text, self.apply, self.from_value = text, apply, from_value
        self.compares, self.uses, self.writes = compares, uses, writes
        # The rate at which the clock written moves with the delay before the step.
        self.scale = scale
        # A check that turns where a clock reaches a value: (clock, value).
        self.check_turn = None


def clock_update(draw):
    """A clock written: reset, set to a constant, or computed from a clock's value in floating
    point, where the successor as written in six digits is not the value computed
    (x = x - 0.5 from 0.7 is 0.19999999999999996, written 0.200000; x = y * 3.0 from 0.7 is
    2.0999999999999996)."""
    x, y = draw.sample(CLOCKS, 2)
    kind = draw.randrange(16)
    if kind >= 14:
        s = draw.choice((0.5, 0.3))
        return Update(f"{x} = {x} - {number(s)}", lambda v: v.__setitem__(x, v[x] - s), True,
                      uses=(x,), writes=x)
    if kind >= 12:
        k = draw.choice((3.0, 0.3))
        return Update(f"{x} = {y} * {number(k)}", lambda v: v.__setitem__(x, v[y] * k), True,
                      uses=(y,), writes=x, scale=k)
    if kind < 3:
        return Update(f"{x} = 0", lambda v: v.__setitem__(x, 0.0), writes=x)
    if kind < 6:
        return Update(f"{x} = {y} * {y}", lambda v: v.__setitem__(x, v[y] * v[y]), True,
                      uses=(y,), writes=x)
    if kind < 9:
        return Update(f"{x} = 2", lambda v: v.__setitem__(x, 2.0), writes=x)
    if kind < 11:
        s = draw.choice((1.0, 0.5, 2.7))
        return Update(f"{x} = {y} - {number(s)}", lambda v: v.__setitem__(x, v[y] - s), True,
                      uses=(y,), writes=x)
    return Update(f"{x} = -0.5", lambda v: v.__setitem__(x, -0.5), True, writes=x)


def set_clock(clock, value):
    """The clock set to a whole number."""
    return Update(f"{clock} = {value}", lambda v: v.__setitem__(clock, float(value)),
                  writes=clock)


def set_n(values, value):
    if not 0 <= value <= 3:
        raise EvaluationError("Assignment is out of range")
    values["n"] = value


def conditional_update(draw, x, c, high, low):
    """n = (a comparison of x's value with c) ? high : low, the comparison closed or probed."""
    if draw.random() < 0.5:
        condition = closed_atom(f"{x} * 1.0 >= {number(c)}", x, None, ">=", 1.0, [(c, -1)])
    else:
        s = math.sqrt(c)
        condition = probed_atom(f"sqrt({x}) >= {number(s)}", lambda v: square_root(v[x]), ">=", s)
    return n_from(condition, x, high, low)


def n_from(condition, x, high, low):
    """n = (the condition, which reads the clock x) ? high : low."""
    return Update(f"n = ({condition.text}) ? {high} : {low}",
                  lambda v: set_n(v, high if condition.holds(v) else low), compares=(condition,),
                  uses=(x,))


# Scales of a clock set from another and then checked by the same update, each with its text.
CHECKED_SCALES = ((0.25, "* 0.25"), (0.3, "* 0.3"), (0.5, "* 0.5"), (1 / 3, "/ 3.0"))


def scaled_check(draw):
    """[x = y scaled, n = (a comparison of x's value with c) ? 5 : 0]: the check sets n out of its
    range from where the scaled y reaches c on, which the second update tells (check_turn)."""
    x, y = draw.sample(CLOCKS, 2)
    k, scaling = draw.choice(CHECKED_SCALES)
    scaled = (lambda v: v[y] / 3.0) if scaling == "/ 3.0" else (lambda v: v[y] * k)
    write = Update(f"{x} = {y} {scaling}", lambda v: v.__setitem__(x, scaled(v)), True,
                   uses=(y,), writes=x, scale=k)
    c = draw.choice((1.44, 2.7, 4.5, 14.0625))
    if draw.random() < 0.5:
        condition = closed_atom(f"{x} * 1.0 >= {number(c)}", x, None, ">=", 1.0, [(c, -1)])
    else:
        s = math.sqrt(c)
        condition = probed_atom(f"sqrt({x}) > {number(s)}", lambda v: square_root(v[x]), ">", s)
    check = n_from(condition, x, 5, 0)
    check.check_turn = (y, c / k)
    return [write, check]


def paired_guard(draw):
    """(guard atom, update) of an edge back to A whose update fails where its guard does not hold:
    a division by x - c under x < c or x > c, n set out of its range from some value of x on,
    beyond the guard's bound or inside it."""
    x = draw.choice(CLOCKS)
    if draw.random() < 0.5:
        c = draw.choice(CONSTANTS) * draw.choice((1, 10))
        op = draw.choice(("<", ">"))
        return (closed_atom(f"{x} {op} {number(c)}", x, None, op, 1, [(c, -1)]),
                Update(f"d = 1.0 / ({x} - {number(c)})",
                       lambda v: v.__setitem__("d", divide(1.0, v[x] - c)), uses=(x,)))
    bound = draw.choice(CONSTANTS) * draw.choice((1, 10))
    fails = bound + draw.choice((0.5, 2.7)) if draw.random() < 0.5 else \
        max(0.1, bound - draw.choice((0.5, 1.25)))
    return (closed_atom(f"{x} <= {number(bound)}", x, None, "<=", 1, [(bound, -1)]),
            conditional_update(draw, x, fails, 5, 0))
