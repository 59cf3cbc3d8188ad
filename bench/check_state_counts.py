#!/usr/bin/env python3
"""Checks the states explored and stored on small sizes of every model family against a table.

The store may change inside (how it keeps zones, how it finds the ones to compare with a new
zone) but never what the search does: for each case below, breadth first with both queries and
depth first with the safety query, representations 0 (DBM) and 1 (compact store) must answer
"T" with exactly the recorded counts. The sizes are chosen to have several zones per discrete
state, where the inclusion check has work to do, and to run in a few seconds in all.

    bench/check_state_counts.py build/bench/korvel_model_harness

Prints one line per mismatch; the exit status is 1 when there was any.
"""

import argparse
import concurrent.futures
import sys
from types import SimpleNamespace

sys.dont_write_bytecode = True  # keeps the source tree free of caches
from run_models import FAMILIES, Row, run_harness  # noqa: E402

# (family, N, query, order) -> (explored, stored), the same for both representations.
EXPECTED = {
    ("fischer", 4, "safety", 0): (268, 220),
    ("fischer", 4, "reachability", 0): (15, 35),
    ("fischer", 4, "safety", 1): (241, 220),
    ("fischer", 6, "safety", 0): (3458, 2378),
    ("fischer", 6, "reachability", 0): (28, 84),
    ("fischer", 6, "safety", 1): (4004, 2378),
    ("csma_cd", 4, "safety", 0): (235, 235),
    ("csma_cd", 4, "reachability", 0): (2, 11),
    ("csma_cd", 4, "safety", 1): (815, 242),
    ("csma_cd", 7, "safety", 0): (6900, 6900),
    ("csma_cd", 7, "reachability", 0): (2, 20),
    ("csma_cd", 7, "safety", 1): (18110, 7169),
    ("fddi", 4, "safety", 0): (143, 87),
    ("fddi", 4, "reachability", 0): (47, 52),
    ("fddi", 4, "safety", 1): (275, 87),
    ("fddi", 7, "safety", 0): (1009, 252),
    ("fddi", 7, "reachability", 0): (160, 159),
    ("fddi", 7, "safety", 1): (2453, 252),
    ("train_gate", 4, "safety", 0): (413, 233),
    ("train_gate", 4, "reachability", 0): (24, 33),
    ("train_gate", 4, "safety", 1): (413, 233),
    ("train_gate", 6, "safety", 0): (12955, 7105),
    ("train_gate", 6, "reachability", 0): (48, 73),
    ("train_gate", 6, "safety", 1): (12955, 7105),
    ("critical_region", 4, "safety", 0): (96, 96),
    ("critical_region", 4, "reachability", 0): (72, 86),
    ("critical_region", 4, "safety", 1): (96, 96),
    ("critical_region", 7, "safety", 0): (1344, 1344),
    ("critical_region", 7, "reachability", 0): (912, 1069),
    ("critical_region", 7, "safety", 1): (1344, 1344),
    ("dining_philosophers", 4, "safety", 0): (328, 328),
    ("dining_philosophers", 4, "reachability", 0): (25, 57),
    ("dining_philosophers", 4, "safety", 1): (535, 328),
    ("dining_philosophers", 5, "safety", 0): (2052, 2052),
    ("dining_philosophers", 5, "reachability", 0): (36, 94),
    ("dining_philosophers", 5, "safety", 1): (4726, 2082),
    ("leader_election", 4, "safety", 0): (263, 263),
    ("leader_election", 4, "reachability", 0): (262, 263),
    ("leader_election", 4, "safety", 1): (446, 265),
    ("leader_election", 5, "safety", 0): (1343, 1343),
    ("leader_election", 5, "reachability", 0): (1342, 1343),
    ("leader_election", 5, "safety", 1): (3046, 1396),
}
REPRESENTATIONS = (0, 1)


def check(harness, case, representation):
    family, n, kind, order = case
    row = Row(family, n, kind)
    args = SimpleNamespace(harness=harness, time_limit=120.0,
                           option=[f"order {order}", f"representation {representation}"])
    run_harness(args, FAMILIES[family], n, kind, row)
    got = (row.answer, row.explored, row.stored)
    explored, stored = EXPECTED[case]
    if got != ("T", str(explored), str(stored)):
        return (f"{family} {n} {kind} order {order} representation {representation}: "
                f"{got[0]} {got[1]} {got[2]}, expected T {explored} {stored}")
    return None


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("harness", help="the korvel_model_harness binary")
    args = parser.parse_args(argv)
    jobs = [(case, r) for case in EXPECTED for r in REPRESENTATIONS]
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        problems = [p for p in pool.map(lambda job: check(args.harness, *job), jobs) if p]
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
