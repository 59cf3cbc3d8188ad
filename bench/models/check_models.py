#!/usr/bin/env python3
"""Checks that every benchmark family, at its three smallest sizes, generates a model that the
model language accepts without errors and two queries that the query builder accepts.

usage: check_models.py QUERY_CHECK_TOOL
(QUERY_CHECK_TOOL is the korvel_query_check program built from bench/query_check.cpp.)
"""

import pathlib
import subprocess
import sys
import tempfile

# The family modules are imported from the source tree, which stays free of caches.
sys.dont_write_bytecode = True
from families import FAMILIES

SIZES_PER_FAMILY = 3


def main():
    tool = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        for name, family in FAMILIES.items():
            for n in range(family.MIN_N, family.MIN_N + SIZES_PER_FAMILY):
                path = pathlib.Path(scratch) / f"{name}{n}.xml"
                path.write_text(family.model(n))
                queries = family.queries(n)
                run = subprocess.run([tool, str(path), queries["safety"], queries["reachability"]],
                                     capture_output=True, text=True)
                if run.returncode != 0:
                    failures += 1
                    print(f"{name} N={n}:\n{run.stdout}{run.stderr}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
