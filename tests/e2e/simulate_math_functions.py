#!/usr/bin/env python3
"""An observed expression that calls a math function is plotted as its curve.

On a model where nothing happens the clock x grows from 0 for the whole run, so a plotted series
is a polyline that should follow its expression as a function of time. Between two samples the
polyline is straight: a series over a math function of a clock (sqrt(x), sin(x)) must be sampled in
small steps, so that at the middle of every segment the polyline stays close to the curve, up to
the end of the run. A series that is linear in the clocks needs no steps and keeps two points, also
when it is asked after a curved one: the small steps belong to the simulation that asked for them.

usage: simulate_math_functions.py SERVER MODEL
"""

import math
import pathlib
import re
import sys

from result_blocks import result_blocks

BOUND = 10
# Largest distance between the polyline and the curve at the middle of a segment. Near 0 the
# square root is steep: its first segment, of one delay step of 0.01, is off by about 0.02.
TOLERANCE = 0.03

CURVES = {"sqrt(x)": math.sqrt, "sin(x)": math.sin}


def series(server, model, queries):
    """The plotted series of each query, in order: {label: [(x, y), ...]} of its one run."""
    blocks = result_blocks(server, model, queries)
    if any(status != "T" for status, _ in blocks):
        raise RuntimeError(f"every simulation should answer T: {blocks}")
    result = []
    for _, block in blocks:
        plotted = {}
        for label, rest in re.findall(r"^D '(.*)' l 0x[0-9a-f]{6} (.*) \\$", block, re.M):
            numbers = [float(v.replace("..", ".")) for v in rest.split()]
            plotted[label] = list(zip(numbers[1::2], numbers[2::2]))
        result.append(plotted)
    return result


def worst_midpoint(points, curve):
    """The largest distance between the polyline and the curve at the middle of a segment."""
    worst = 0.0
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        middle = (x0 + x1) / 2
        worst = max(worst, abs((y0 + y1) / 2 - curve(middle)))
    return worst


def main():
    server, model = sys.argv[1], pathlib.Path(sys.argv[2])
    curved, linear = series(server, model, [
        "simulate 1 [<=%d] {%s}" % (BOUND, ", ".join(CURVES)),
        "simulate 1 [<=%d] {x, 2 * x + 1}" % BOUND,
    ])
    problems = []
    for label, curve in CURVES.items():
        points = curved.get(label, [])
        if not points or points[-1][0] < BOUND:
            problems.append(f"{label}: the run ends at {points[-1:]}")
            continue
        worst = worst_midpoint(points, curve)
        if worst > TOLERANCE:
            problems.append(f"{label}: {len(points)} points, off the curve by {worst:.3g}")
    for label, points in linear.items():
        # One delay to the end of the run: the bound and the extra tenth of the last delay.
        if len(points) != 2 or points[-1][0] != BOUND + 0.1:
            problems.append(f"{label} after the curves: {points}")
    for problem in problems:
        print(problem)
    print(f"{len(CURVES) + len(linear)} series, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
