#!/usr/bin/env python3
"""Checks every model family under every search order and both exact representations.

For the three smallest sizes of each family and both of its queries, the harness runs with
each search order (breadth first, depth first, random depth first) and each representation
(0 DBM, 1 compact store). Every run must answer "T" (both queries of every family hold), and
for each order the two representations must agree on the states explored and stored: they
store the same zones, only encoded differently, and the random order is seeded the same way.

    bench/cross_check_options.py build/bench/korvel_model_harness

Prints one line per disagreement; the exit status is 1 when there was any.
"""

import argparse
import sys
from types import SimpleNamespace

sys.dont_write_bytecode = True  # keeps the source tree free of caches
from run_models import FAMILIES, QUERY_KINDS, Row, run_harness  # noqa: E402

ORDERS = (0, 1, 2)
REPRESENTATIONS = (0, 1)
SIZES_PER_FAMILY = 3


def run(harness, time_limit, module, family, n, kind, order, representation):
    row = Row(family, n, kind)
    args = SimpleNamespace(harness=harness, time_limit=time_limit,
                           option=[f"order {order}", f"representation {representation}"])
    run_harness(args, module, n, kind, row)
    return row


def check_case(harness, time_limit, family, n, kind):
    """The disagreements of one family, size and query across the options."""
    module = FAMILIES[family]
    problems = []
    for order in ORDERS:
        rows = [run(harness, time_limit, module, family, n, kind, order, r)
                for r in REPRESENTATIONS]
        for representation, row in zip(REPRESENTATIONS, rows):
            if row.answer != "T":
                problems.append(f"order {order} representation {representation}: {row.answer}")
        counts = {(row.explored, row.stored) for row in rows}
        if len(counts) > 1:
            problems.append(f"order {order}: (explored, stored) differ between representations: "
                            f"{sorted(counts)}")
    return problems


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("harness", help="the korvel_model_harness binary")
    parser.add_argument("--time-limit", type=float, default=60.0, metavar="S")
    args = parser.parse_args(argv)
    failed = False
    for family, module in FAMILIES.items():
        for n in range(module.MIN_N, module.MIN_N + SIZES_PER_FAMILY):
            for kind in QUERY_KINDS:
                for problem in check_case(args.harness, args.time_limit, family, n, kind):
                    print(f"{family} N={n} {kind}: {problem}")
                    failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
