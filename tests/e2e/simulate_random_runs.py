#!/usr/bin/env python3
"""Simulations whose runs differ, checked through their plots.

The server seeds its random numbers from the clock, so these answers cannot be compared byte for
byte; each is parsed and checked against what the model allows, on a few servers in a row.

Instances that spawn in some runs and not others ("instances.xml"): at times 1 and 2 the parent
spawns Child(made) with probability 1/2 each and counts made up. One series per instance that
lived in a run: the prototype records nothing; each copy records in one run only, flat at its id
argument from its spawn time on; the copies of a run follow those of the runs before it, as many
as that run's final made, in spawn order.

A run that stops the experiment ("stuck.xml"): after time 1 a process goes on for ever with weight
3, or into a location it cannot leave (time-locked) with weight 1. The runs kept before the stuck
one are a result: the answer is "T" when there are any; with a predicate the message counts the
runs tried and accepted, without one it is the report. The trajectories are not cut: one record
per planned run, the kept ones and the interrupted one with points, the rest empty.

usage: simulate_random_runs.py SERVER CASE_DIR
"""

import pathlib
import re
import sys

from result_blocks import result_blocks

SERVERS = 3


def answers(server, model, queries):
    """The result blocks of the queries: (status letter, message lines, plot records)."""
    blocks = result_blocks(server, model, queries)
    result = []
    for status, field in blocks:
        # Text with its dots undoubled; each result line ends with a backslash.
        lines = [line.removesuffix("\\").replace("..", ".") for line in field.split("\n")]
        lines = [line for line in lines if line]
        messages = [line for line in lines if not re.match(r"[RPD] ", line)]
        result.append((status, "\n".join(messages), plot(lines)))
    return result


def plot(lines):
    """The planned runs of the plot and its series: (label, [[(x, y), ...] per run])."""
    head = [line for line in lines if line.startswith("P ")]
    runs = int(re.match(r"P 'Simulations \((\d+)\)'", head[0]).group(1)) if head else 0
    records = []
    for line in lines:
        if not line.startswith("D "):
            continue
        label, rest = re.match(r"D '(.*)' l 0x[0-9a-f]{6} (.*) $", line).groups()
        numbers = [float(v) for v in rest.split()]
        points = list(zip(numbers[1::2], numbers[2::2]))
        if len(points) != int(numbers[0]):
            raise RuntimeError(f"point count of {line}")
        records.append((label, points))
    series = []
    for k in range(0, len(records), max(runs, 1)):
        series.append((records[k][0], [points for _, points in records[k:k + runs]]))
    return runs, series


def check_instances(server, case):
    problems = []
    query = "simulate 60 [<=3] {foreach (c : Child) (c.id), made}"
    status, _, (runs, series) = answers(server, case / "instances.xml", [query])[0]
    expect = problems.append
    if status != "T" or runs != 60:
        expect(f"answer {status}, {runs} runs")
        return problems
    prototype, made, copies = series[0], series[1], series[2:]
    if any(run for run in prototype[1]):
        expect("the prototype recorded points")
    if any(label != prototype[0] for label, _ in copies):
        expect("a copy without the prototype's label")
    spawned = [int(points[-1][1]) for points in made[1]]
    if 0 not in spawned or max(spawned) == 0:
        expect(f"runs spawned {spawned}: expected runs with and without instances")
    order = []
    for label, per_run in copies:
        live = [r for r, points in enumerate(per_run) if points]
        if len(live) != 1:
            expect(f"a copy records in runs {live}")
            continue
        points = per_run[live[0]]
        order.append((live[0], points[0][1]))
        if points[0][0] not in (1, 2) or any(y != points[0][1] for _, y in points):
            expect(f"copy points {points}")
    expected = [(r, float(i)) for r, count in enumerate(spawned) for i in range(count)]
    if order != expected:
        expect(f"copies by run and id {order}, expected {expected}")
    return problems


def check_stuck(server, case):
    problems = []
    queries = ["simulate 100 [<=5] {n} : P.x >= 4", "simulate 100 [<=5] {n}"]
    for query, (status, message, (runs, series)) in zip(
            queries, answers(server, case / "stuck.xml", queries)):
        expect = lambda text, query=query: problems.append(f"{query}: {text}")
        per_run = series[0][1] if series else []
        if runs != 100 or len(per_run) != 100:
            expect(f"{runs} planned runs in the plot, {len(per_run)} records")
            continue
        recorded = sum(1 for points in per_run if points)
        if any(not points for points in per_run[:recorded]):
            expect("an empty record among the recorded runs")
        # Every run that ends is kept; the last recorded one was interrupted, unless none was.
        stopped = not (recorded == 100 and message.startswith("M Tried 100 "))
        kept = recorded - 1 if stopped else recorded
        if ":" in query:
            tried = f"M Tried {kept} runs in total and found {kept} accepting runs."
            if message != tried:
                expect(f"message {message!r}, expected {tried!r}")
        elif not message.endswith("is time-locked."):
            expect(f"message {message!r}")
        if status != ("T" if kept > 0 else "F"):
            expect(f"answer {status} after {kept} kept runs")
    return problems


def main():
    server, case = sys.argv[1], pathlib.Path(sys.argv[2])
    problems = []
    for _ in range(SERVERS):
        problems += check_instances(server, case) + check_stuck(server, case)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
