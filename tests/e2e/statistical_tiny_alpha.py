#!/usr/bin/env python3
"""Every statistical query answers at every alpha the options accept.

The options take any alpha in (0, 1), down to the smallest positive double. For each alpha of a
table, one server is set to it and asked every kind of statistical query on a model whose outcomes
are known (done by time 5 in every run, by time 1 in none): probability estimates, hypothesis tests,
comparisons, expected values, a simulation with a predicate and an MITL formula. The server seeds
its random numbers from the clock, so each answer is parsed and checked for its shape and sense:
no error, the verdict the model implies, intervals inside [0, 1] and no wider than 2 epsilon where
the estimate asks for that, a half-width that is a number or "inf" (the stream's infinity, where
it passes the largest double), and no "nan" anywhere. Epsilon 0.3 and indifference distances 0.4
keep the run counts small even at the smallest alpha (a few thousand runs).

usage: statistical_tiny_alpha.py SERVER MODEL
"""

import pathlib
import re
import sys

from result_blocks import NUMBER, interval, query_answers, session
from time_limits import scaled

TIME_LIMIT_SECONDS = scaled(60)
ALPHAS = ["1e-15", "1e-16", "1e-50", "1e-300", "4.9406564584124654e-324"]
EPSILON = 0.3
# deltaMinus deltaPlus alpha beta epsilon u0 u1 bucket-width bucket-count resolution time-step
OPTIONS = "statistical 0.4 0.4 {alpha} 0.05 " + str(EPSILON) + " 0.9 1.1 0 0 4000 0.01"

# (query, kind, expected status letter)
QUERIES = [
    ("Pr[<=5](<> P.done)", "estimate", "T"),
    ("Pr[<=2](<> P.done)", "estimate", "T"),
    ("Pr[<=5](<> P.done) >= 0.5", "test", "T"),
    ("Pr[<=1](<> P.done) >= 0.5", "test", "F"),
    ("Pr[<=5](<> P.done) >= Pr[<=1](<> P.done)", "comparison", "T"),
    ("Pr[<=5](<> P.done) >= Pr[<=5](<> P.done)", "comparison", "T"),
    ("E[<=5; 30](max: x)", "expectation", "T"),
    ("E[<=5; 2](max: x)", "expectation", "T"),
    ("simulate 20 [<=5] {x} : P.done", "simulation", "T"),
    ("Pr(<>[0;5] (P.done))", "mitl", "T"),
]

def answers(server, model, alpha):
    """[("ok", status letter, result lines) or ("error", "", [message])] of every query."""
    options = b"setOptions\n" + OPTIONS.format(alpha=alpha).encode() + b"\n.\n"
    text = session(server, model, options, [query for query, _, _ in QUERIES], TIME_LIMIT_SECONDS)
    result = query_answers(text)
    if len(result) != len(QUERIES):
        raise RuntimeError(f"{len(QUERIES)} answers expected:\n{text}")
    return result


def problems(kind, letter, answer):
    """What is wrong with one answer, as text lines."""
    head, status, lines = answer
    if head != "ok":
        return [f"answered {head}: {lines[0]}"]
    found = []
    if status != letter:
        found.append(f"status {status}, expected {letter}: {lines}")
    if any("nan" in line for line in lines):
        found.append("a number is nan")
    for line in lines:
        if "inf" in line and kind != "expectation":
            found.append(f"an infinite number in {line!r}")
    if kind in ("estimate", "simulation", "mitl"):
        low, high = interval(lines)
        if not 0 <= low <= high <= 1:
            found.append(f"interval [{low}, {high}] outside [0, 1]")
        if kind == "estimate" and high - low > 2 * EPSILON + 1e-9:
            found.append(f"interval [{low}, {high}] wider than 2 epsilon")
    if kind == "expectation":
        means = [re.fullmatch(rf"R {NUMBER} \u00b1 {NUMBER}", line) for line in lines]
        means = [m for m in means if m]
        if len(means) != 1:
            found.append(f"no estimate line: {lines}")
        else:
            mean, width = float(means[0].group(1)), float(means[0].group(2))
            if not 1 <= mean <= 3 or not width >= 0:
                found.append(f"estimate {mean} \u00b1 {width}")
    return found


def main():
    server, model = sys.argv[1], pathlib.Path(sys.argv[2])
    failed = 0
    for alpha in ALPHAS:
        for (query, kind, letter), answer in zip(QUERIES, answers(server, model, alpha)):
            for problem in problems(kind, letter, answer):
                failed += 1
                print(f"alpha {alpha}, {query}: {problem}")
    print(f"{len(ALPHAS) * len(QUERIES)} answers, {failed} problems")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
