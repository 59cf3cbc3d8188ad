#!/usr/bin/env python3
"""A query with floating-point values concerns that query alone.

On a model without floating point, each query that compiles floating-point code (a simulation, a
probability estimation, a symbolic query over a floating-point function) is asked, and after it
every symbolic query of a list. Each answer after it must equal the answer of a fresh server that
loaded the same model and was asked that query alone; the floating-point query itself must answer
as it does on a fresh server too, where its answer does not depend on random draws.

usage: floating_point_queries.py SERVER MODEL
"""

import pathlib
import subprocess
import sys

from time_limits import scaled

TIME_LIMIT_SECONDS = scaled(20)

# The symbolic queries and the status letter each must get on a fresh server.
SYMBOLIC = [
    ("E<> P.done", b"T"),
    ("A[] P.idle imply x <= 4", b"T"),
    ("A[] n < 3", b"F"),
    ("E<> P.done and x < 3", b"F"),
]

# The floating-point queries, and whether their answer is drawn at random.
FLOATING_POINT = [
    ("simulate 1 [<=5] {n}", True),
    ("Pr[<=5](<> x >= 2.5)", True),
    ("E<> fabs(n) > 2.0", False),
]


def serve(server, load, queries):
    """The answer to each query, after the server loaded the model."""
    transcript = load + b"".join(b"modelCheck\n" + q.encode() + b"\n.\n" for q in queries)
    run = subprocess.run([server], input=transcript + b"quit\n", capture_output=True,
                         timeout=TIME_LIMIT_SECONDS)
    if run.returncode != 0 or run.stderr:
        raise RuntimeError(f"status {run.returncode}, standard error {run.stderr!r}")
    # Every answer starts with a line "ok" or "error"; the greeting and the load come first.
    answers = []
    for line in run.stdout.splitlines(keepends=True):
        if line in (b"ok\n", b"error\n"):
            answers.append(b"")
        answers[-1] += line
    return answers[-len(queries):]


def main():
    server, model = sys.argv[1], pathlib.Path(sys.argv[2])
    load = b"newXMLSystem3\n" + model.read_bytes().rstrip(b"\n") + b"\n.\n"
    failed = 0
    fresh = {}
    for query, letter in SYMBOLIC:
        fresh[query] = serve(server, load, [query])[0]
        if not fresh[query].startswith(b"ok\n" + letter + b"\n"):
            failed += 1
            print(f"{query} on a fresh server: {fresh[query]!r}")
    for query, drawn in FLOATING_POINT:
        alone = serve(server, load, [query])[0]
        answers = serve(server, load, [query] + [q for q, _ in SYMBOLIC])
        if answers[0] != alone and (not drawn or not answers[0].startswith(b"ok\n")):
            failed += 1
            print(f"{query}: {answers[0]!r}, on a fresh server {alone!r}")
        for (symbolic, _), answer in zip(SYMBOLIC, answers[1:]):
            if answer != fresh[symbolic]:
                failed += 1
                print(f"{symbolic} after {query}: {answer!r}, on a fresh server "
                      f"{fresh[symbolic]!r}")
    print(f"{len(FLOATING_POINT)} floating-point queries, {failed} problems")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
