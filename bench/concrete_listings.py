#!/usr/bin/env python3
"""Processor time of concrete listings ("concreteGetSuccessor" with no transition), through the
real server, for models whose updates read clock values.

Each case has a twin that differs only in writing a constant where the case writes a value read
from a clock (or, for the probed cases, the closed form of the same comparison); the table gives
both and their ratio, so that what following a clock's value costs shows apart from what the
listing itself costs:

  copy-N      N processes (1, 4, 16, 32), each C -> A and A -> B with di = x
              (clock x, y; double d0 .. d(N-1)); nothing reads di. Twin: di = 0.0
  create-K    K processes Pi with a clock xi, each A (xi <= 20) -> B guarded xi >= 1 with
              d = xi, spawn Child(1), and B -> A with xi = 0; Child has a clock y, C0 (y <= 5)
              -> C1 guarded y >= 1 with exit(). Twin: d = 0.0, spawn Child(1)
  double-line A -> B with d = x * 2.0 into B's invariant d <= 4.0. Twin: d = 2.0
  clock-line  A -> B with x = y - 1.0 (the successor's clocks are checked to be at least 0).
              Twin: x = 1.0
  sqrt        A -> B with n = (sqrt(x) >= 1.5) ? 1 : 0 into int[0,1] n. Twin: n = 1
  probed-guard
              A -> B guarded sqrt(x) >= 2, whose window is probed along the delay. Twin: the
              closed form x >= 4
  probed-invariant
              A under the invariant y * y <= 4, whose end (the largest delay) is probed along the
              delay, with an edge A -> B. Twin: the closed form y <= 2

A session loads the model, asks for the listing of the state with every process in A (clocks at
0.5 for create-K, at 0 otherwise) R times and quits; R is chosen for each form once, from a
session of 20 listings on the first server, so that the listings take about --seconds of a
session. A row's time for one listing is the server's processor time (user + system, from the
operating system's accounting of the finished process) for that session, less the time of the
session that only loads the model, divided by R; the median over --repeat sessions. With --vs a second server runs every session in turn with the
first (A B A B ...), and the row adds the median of the pairwise ratios A/B. The answers of the
two servers are not compared: the point of a second server is an older build.

    bench/concrete_listings.py build/src/server/korvel
    bench/concrete_listings.py --repeat 5 --vs /path/to/other/korvel build/src/server/korvel copy-1
    bench/concrete_listings.py --print create-3 > session.txt   # the session of one case

The exit status is 1 when a listing of the first server is refused.
"""

import argparse
import statistics
import sys
from xml.sax.saxutils import escape

import process_time


def template(name, declarations, locations, edges, parameters=""):
    """A template: locations as (name, invariant), the first one initial; edges as (source,
    target, guard, update)."""
    text = f"<template><name>{name}</name>"
    if parameters:
        text += f"<parameter>{escape(parameters)}</parameter>"
    if declarations:
        text += f"<declaration>{escape(declarations)}</declaration>"
    for k, (location, invariant) in enumerate(locations):
        label = f'<label kind="invariant">{escape(invariant)}</label>' if invariant else ""
        text += f'<location id="{name}{k}"><name>{location}</name>{label}</location>'
    text += f'<init ref="{name}0"/>'
    ids = {location: f"{name}{k}" for k, (location, _) in enumerate(locations)}
    for source, target, guard, update in edges:
        text += f'<transition><source ref="{ids[source]}"/><target ref="{ids[target]}"/>'
        if guard:
            text += f'<label kind="guard">{escape(guard)}</label>'
        if update:
            text += f'<label kind="assignment">{escape(update)}</label>'
        text += "</transition>"
    return text + "</template>"


def document(declarations, templates, system):
    return (f"<nta><declaration>{escape(declarations)}</declaration>{''.join(templates)}"
            f"<system>{escape(system)}</system></nta>")


def copies(n, update):
    """(model, state): n processes in A, each copying x into its own double."""
    templates = [template(f"P{i}", "", [("A", ""), ("B", ""), ("C", "")],
                          [("C", "A", "", ""), ("A", "B", "", update.format(i=i))])
                 for i in range(n)]
    declarations = "clock x, y; " + " ".join(f"double d{i};" for i in range(n))
    system = "system " + ", ".join(f"P{i}" for i in range(n)) + ";"
    state = f"{n} " + "0 " * n + "3 0 0 0"
    return document(declarations, templates, system), state


def creations(k, record):
    """(model, state): k processes in A, each recording its clock and creating a child."""
    child = template("Child", "clock y;", [("C0", "y <= 5"), ("C1", "")],
                     [("C0", "C1", "y >= 1", "exit()")], "const int[0,9] id")
    templates = [child] + [
        template(f"P{i}", f"clock x{i};", [("A", f"x{i} <= 20"), ("B", "")],
                 [("A", "B", f"x{i} >= 1", f"{record.format(i=i)}, spawn Child(1)"),
                  ("B", "A", "", f"x{i} = 0")]) for i in range(k)]
    declarations = "int[0,9] n; double d; clock z; dynamic Child(const int[0,9] id);"
    system = "system " + ", ".join(f"P{i}" for i in range(k)) + ";"
    state = f"{k} " + "0 " * k + f"{3 + k} 0 0 0.5 " + "0.5 " * k
    return document(declarations, templates, system), state.strip()


def single(declarations, update, invariant, values):
    """(model, state): one process in A whose edge to B has the update, into the invariant."""
    model = document(declarations, [template("P", "", [("A", ""), ("B", invariant)],
                                             [("A", "B", "", update)])], "system P;")
    return model, f"1 0 {len(values.split())} {values}"


def guarded(declarations, guard, invariant, values):
    """(model, state): one process in A, under the invariant, whose edge to B has the guard."""
    model = document(declarations, [template("P", "", [("A", invariant), ("B", "")],
                                             [("A", "B", guard, "")])], "system P;")
    return model, f"1 0 {len(values.split())} {values}"


def case_table():
    cases = {}
    for n in (1, 4, 16, 32):
        cases[f"copy-{n}"] = (copies(n, "d{i} = x"), copies(n, "d{i} = 0.0"))
    for k in range(1, 6):
        cases[f"create-{k}"] = (creations(k, "d = x{i}"), creations(k, "d = 0.0"))
    cases["double-line"] = (single("clock x; double d;", "d = x * 2.0", "d <= 4.0", "0 0"),
                            single("clock x; double d;", "d = 2.0", "d <= 4.0", "0 0"))
    cases["clock-line"] = (single("clock x, y;", "x = y - 1.0", "", "0 0 0"),
                           single("clock x, y;", "x = 1.0", "", "0 0 0"))
    cases["sqrt"] = (single("clock x; int[0,1] n;", "n = (sqrt(x) >= 1.5) ? 1 : 0", "", "0 0 0"),
                     single("clock x; int[0,1] n;", "n = 1", "", "0 0 0"))
    cases["probed-guard"] = (guarded("clock x;", "sqrt(x) >= 2", "", "0 0"),
                             guarded("clock x;", "x >= 4", "", "0 0"))
    cases["probed-invariant"] = (guarded("clock x, y;", "", "y * y <= 4", "0 0 0"),
                                 guarded("clock x, y;", "", "y <= 2", "0 0 0"))
    return cases


CASES = case_table()
CALIBRATION = 20
MOST_LISTINGS = 20000


def session(model, state, listings):
    request = f"concreteGetSuccessor\n0\n{state}\n0\n.\n"
    return f"newXMLSystem3\n{model}\n.\n" + request * listings + "quit\n"


def processor_seconds(server, text):
    """The server's user + system seconds for the whole session, and whether every listing was
    answered."""
    seconds, status, output = process_time.processor_seconds(server, text)
    return seconds, status == 0 and "\nerror\n" not in output


def listing_seconds(server, model, state, listings):
    """The processor seconds of one listing: a session of `listings` less one that only loads."""
    full, answered = processor_seconds(server, session(model, state, listings))
    empty, _ = processor_seconds(server, session(model, state, 0))
    return max(full - empty, 0.0) / listings, answered


def listings_for(server, model, state, seconds):
    """How many listings take about `seconds` of processor time, from a first count of 20."""
    once, _ = listing_seconds(server, model, state, CALIBRATION)
    return min(MOST_LISTINGS, max(CALIBRATION, int(seconds / max(once, 1e-6))))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("server", nargs="?", help="the server binary")
    parser.add_argument("cases", nargs="*", help=f"cases to run (default all: {list(CASES)})")
    parser.add_argument("--repeat", type=int, default=5, help="sessions per row (default 5)")
    parser.add_argument("--seconds", type=float, default=0.5,
                        help="processor seconds of listings per session (default 0.5)")
    parser.add_argument("--vs", metavar="SERVER", help="a second server, run in turn with the first")
    parser.add_argument("--print", metavar="CASE", choices=CASES,
                        help="print the session of one case instead")
    args = parser.parse_args()
    if args.print:
        (model, state), _ = CASES[args.print]
        print(session(model, state, 1), end="")
        return 0
    if not args.server:
        parser.error("give the server binary")
    cases = args.cases or list(CASES)
    for case in cases:
        if case not in CASES:
            parser.error(f"unknown case {case}; the cases: {list(CASES)}")

    head = "| case | ms per listing | twin ms | against twin |"
    if args.vs:
        head += " --vs ms | --vs twin ms | --vs against twin | ratio A/B (median of pairs) |"
    print(head)
    print("|" + " --- |" * (head.count("|") - 1))
    refused = False
    for case in cases:
        forms = CASES[case]
        counts = [listings_for(args.server, model, state, args.seconds) for model, state in forms]
        times = {(server, k): [] for server in ("a", "b") for k in (0, 1)}
        ratios = []
        for _ in range(args.repeat):
            for k, (model, state) in enumerate(forms):
                mine, answered = listing_seconds(args.server, model, state, counts[k])
                times[("a", k)].append(mine)
                refused = refused or not answered
                if args.vs:
                    theirs, _ = listing_seconds(args.vs, model, state, counts[k])
                    times[("b", k)].append(theirs)
                    if k == 0:
                        ratios.append(mine / theirs if theirs > 0 else float("inf"))
        median = {key: statistics.median(values) if values else None
                  for key, values in times.items()}
        line = (f"| {case} | {1000 * median[('a', 0)]:.3f} | {1000 * median[('a', 1)]:.3f} | "
                f"{median[('a', 0)] / median[('a', 1)]:.2f} |")
        if args.vs:
            line += (f" {1000 * median[('b', 0)]:.3f} | {1000 * median[('b', 1)]:.3f} | "
                     f"{median[('b', 0)] / median[('b', 1)]:.2f} | {statistics.median(ratios):.2f} |")
        print(line, flush=True)
    if refused:
        print("a listing was refused", file=sys.stderr)
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main())
