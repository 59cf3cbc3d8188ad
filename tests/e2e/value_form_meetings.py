"""A location of a model of value forms (value_form_models.py) where the end of a clock bound meets
code that reads a clock's value at the same delay.

The edge into the location sets x to a whole number a and y to 0, so that x reaches a + t at the
delay t at which y reaches t. A bound of x at a + t (x <= 10, x * 0.1 <= 1.0, 10.0 >= x, strict
or not, upper or lower) then ends where code without a closed form that reads y (y * y <= 25,
sqrt(y) <= 2.23606797749979) turns, or a hair before or after it where t * t is not exact
(1.1 * 1.1 is 1.2100000000000002, above 1.21). The two meet, drawn at random, in the location's
invariant, in the guard of the edge out of it, between that guard and an update that sets n out
of its range where y is past t, between a bound guarding an edge and the invariant of its target
(a location T whose invariant reads y), between a lower bound and an update x = y - t that leaves
x below 0 before the delay t, and in a gantt row whose condition is the bound and whose value
reads y. The delay as written, where a client steps, is the end of the bound: the code read there
is read at that delay, which the oracle does as it does at every delay.
"""

import math

from value_form_atoms import (MIRRORED, Update, closed_atom, n_from, number, probed_atom,
                              set_clock, square_root)

STARTS = (5, 2, 3, 7, 0)
DELAYS = (5.0, 1.5, 2.0, 2.5, 1.0, 0.5, 1.1, 0.3)
UPPER = ("<=", "<")
EVERY = ("<=", "<", ">=", ">")


class Meeting:
    """The forms of one meeting: x set to `start` and y to 0 on the way in, both reaching their
    bounds after `delay`."""

    def __init__(self, draw):
        self.draw = draw
        self.start = draw.choice(STARTS)
        self.delay = draw.choice(DELAYS)

    def bound(self, ops):
        """A closed form of x whose bound x reaches at the delay."""
        c, op = self.start + self.delay, self.draw.choice(ops)
        form = self.draw.randrange(3)
        if form == 0:
            return closed_atom(f"x {op} {number(c)}", "x", None, op, 1, [(c, -1)])
        if form == 1:
            scaled = round(c * 0.1, 9)
            return closed_atom(f"x * 0.1 {op} {number(scaled)}", "x", None, op, 0.1,
                               [(scaled, -1)])
        mirrored = MIRRORED[op]
        return closed_atom(f"{number(c)} {mirrored} x", "x", None, mirrored, -1, [(c, 1)])

    def read(self, op):
        """Code without a closed form that reads y and turns about where y reaches the delay."""
        t = self.delay
        if self.draw.random() < 0.6:
            square = round(t * t, 9)
            return probed_atom(f"y * y {op} {number(square)}", lambda v: v["y"] * v["y"], op,
                               square)
        root = math.sqrt(t)
        return probed_atom(f"sqrt(y) {op} {number(root)}", lambda v: square_root(v["y"]), op,
                           root)

    def entry(self):
        """The updates of the edge into the location."""
        return [set_clock("x", self.start), set_clock("y", 0)]

    def invariant(self):
        kind = self.draw.random()
        if kind < 0.5:
            return [self.bound(UPPER), self.read("<=")]
        return [self.bound(UPPER)] if kind < 0.7 else []

    def exit(self):
        """(guard, updates) of the edge out of the location back to A: a bound with the read, or
        with an update that sets n out of its range where the read fails, or alone."""
        kind = self.draw.randrange(3)
        if kind == 0:
            return [self.bound(EVERY), self.read("<=")], []
        if kind == 1:
            return [self.bound(EVERY)], [self.out_of_range()]
        return [self.bound(EVERY)], []

    def out_of_range(self):
        """n = (the read past the delay) ? 5 : 0, refused where y is past the delay."""
        return n_from(self.read(">"), "y", 5, 0)

    def below_zero(self):
        """x = y - t: x is below 0 before the delay."""
        t = self.delay
        return Update(f"x = y - {number(t)}", lambda v: v.__setitem__("x", v["y"] - t), True,
                      uses=("y",), writes="x")

    def aligned(self, draw):
        """Clock values of the location from which the bound and the read still meet: x ahead of
        y by the start, y drawn below the delay."""
        y = round(draw.uniform(0, self.delay), draw.choice((1, 3, 6)))
        return {"x": self.start + y, "y": y}
