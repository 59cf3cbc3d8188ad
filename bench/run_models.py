#!/usr/bin/env python3
"""Runs the benchmark model families and prints one row per run.

For each family and each size N from the family's smallest up to --max-n, and for each of the
family's two queries (a safety property that holds, so the whole state space is explored, and a
reachability property with a witness), one fresh process checks the query on the model:

- by default korvel_model_harness, which checks in process and reports the states explored and
  stored and its own peak memory;
- with --server, the real server binary, driven through its protocol ("newXMLSystem3", then
  "modelCheck"); the result block carries no state counts, so those columns stay empty.

A row shows the status letter of the answer, the state counts, the wall time and the peak
resident set size of the process. A run that does not answer within --time-limit seconds is
killed and ends its family: larger sizes would only take longer.

    bench/run-models.sh --max-n 6 --families fischer,fddi
    bench/run-models.sh --option 'representation 0' --families csma_cd
    bench/run-models.sh --server build/src/server/korvel --smallest

The exit status is 1 when a run failed (a refused model, an error answer, a crashed process) or
answered anything but "T" (both queries of every family hold), and 0 otherwise; time-outs are not
failures.
"""

import argparse
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import time

# The family modules are imported from the source tree, which stays free of caches.
sys.dont_write_bytecode = True
HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE / "models"))
sys.path.insert(0, str(HERE))
from families import FAMILIES  # noqa: E402
from server_client import Server, ServerError, Timeout  # noqa: E402

QUERY_KINDS = ("safety", "reachability")
EXPECTED_ANSWER = "T"
STATUS_LETTERS = set("TFMNE")
# The option keys of "setOptions" that the harness takes as --KEY VALUE.
HARNESS_OPTIONS = ("representation", "order", "extrapolation", "reuse", "trace", "reduction",
                   "hashsize")
HARNESS_PEAK = re.compile(r"^peak RSS KiB (-?\d+)$", re.MULTILINE)
HARNESS_PER_STATE = re.compile(r"^bytes per stored state (-?\d+)$", re.MULTILINE)


class Row:
    def __init__(self, family, n, kind):
        self.family, self.n, self.kind = family, n, kind
        self.answer = "-"
        self.explored = self.stored = self.load = "-"
        self.seconds = None
        self.rss_kib = None
        self.bytes_per_state = None
        self.failed = False

    def take_status(self, status):
        self.answer = status
        self.failed = status != EXPECTED_ANSWER
        if status not in STATUS_LETTERS:
            self.answer = f"bad status {status!r}"


def harness_arguments(option_lines):
    """The harness's --KEY VALUE arguments for setOptions lines such as 'order 1'."""
    arguments = []
    for line in option_lines:
        key, _, value = line.strip().partition(" ")
        value = value.strip()
        if key not in HARNESS_OPTIONS:
            raise ValueError(f"the harness takes no option {key!r}")
        if key == "reuse":
            value = {"T": "1", "F": "0"}.get(value, value)
        arguments += [f"--{key}", value]
    return arguments


def run_harness(args, module, n, kind, row):
    """Checks one query with the harness; fills the row's answer, counts, time and memory."""
    with tempfile.NamedTemporaryFile("w", suffix=".xml", prefix=f"{row.family}{n}-") as model:
        model.write(module.model(n))
        model.flush()
        command = [args.harness, model.name, module.queries(n)[kind]]
        command += harness_arguments(args.option)
        start = time.monotonic()
        process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   text=True)
        try:
            out, err = process.communicate(timeout=args.time_limit)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            row.answer = "timeout"
            return
        row.seconds = time.monotonic() - start
    peak = HARNESS_PEAK.search(err)
    if peak and int(peak.group(1)) >= 0:
        row.rss_kib = int(peak.group(1))
    per_state = HARNESS_PER_STATE.search(err)
    if per_state:
        row.bytes_per_state = int(per_state.group(1))
    fields = out.split(maxsplit=3)
    if process.returncode != 0 or len(fields) < 3:
        problem = (out.strip() or err.strip() or f"exit status {process.returncode}")
        row.answer = "error: " + problem.splitlines()[0]
        row.failed = True
        return
    row.take_status(fields[0])
    row.explored, row.stored = fields[1], fields[2]


def run_server(args, module, n, kind, row):
    """Checks one query through the server's protocol; the check alone is timed."""
    server = None
    killed = False
    try:
        server = Server(args.server, args.option, args.progress, args.time_limit)
        server.load_model(module.model(n))
        server.restart_clock()
        start = time.monotonic()
        status, _ = server.model_check(module.queries(n)[kind])
        row.seconds = time.monotonic() - start
        row.take_status(status)
        if server.peak_load is not None:
            row.load = str(server.peak_load)
    except Timeout:
        row.answer = "timeout"
        killed = True
    except (ServerError, OSError) as e:
        row.answer = f"error: {e}"
        row.failed = True
        killed = True
    finally:
        if server is not None:
            row.rss_kib = server.finish(kill=killed)


def run_one(args, family, n, kind):
    row = Row(family, n, kind)
    module = FAMILIES[family]
    if args.server:
        run_server(args, module, n, kind, row)
    else:
        run_harness(args, module, n, kind, row)
    return row


def columns(args):
    load = ("peak load",) if args.server else ()
    return ("model", "N", "query", "answer", "explored", "stored") + load + \
        ("wall s", "peak RSS MiB", "B/state")


def cells(args, row):
    seconds = "-" if row.seconds is None else f"{row.seconds:.2f}"
    rss = "-" if row.rss_kib is None else f"{row.rss_kib / 1024:.1f}"
    answer = row.answer if not row.failed or row.answer.startswith("error") else \
        f"{row.answer} (expected {EXPECTED_ANSWER})"
    load = (row.load,) if args.server else ()
    per_state = "-" if row.bytes_per_state is None else str(row.bytes_per_state)
    return (row.family, str(row.n), row.kind, answer, row.explored, row.stored) + load + \
        (seconds, rss, per_state)


def print_row(values):
    print("| " + " | ".join(values) + " |", flush=True)


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--harness", default="build/bench/korvel_model_harness",
                        help="the in-process checker (default: %(default)s)")
    parser.add_argument("--server", metavar="PATH",
                        help="check through this server binary's protocol instead of the harness")
    parser.add_argument("--time-limit", type=float, default=150.0, metavar="S",
                        help="seconds per check; a size that takes longer ends its family "
                             "(default: %(default)s)")
    parser.add_argument("--min-n", type=int, default=None, metavar="N",
                        help="smallest size of every family (default: the family's smallest)")
    parser.add_argument("--max-n", type=int, default=12, metavar="N",
                        help="largest size of every family (default: %(default)s)")
    parser.add_argument("--smallest", action="store_true",
                        help="run only the smallest size of each family")
    parser.add_argument("--families", default=",".join(FAMILIES),
                        help="comma-separated families (default: all)")
    parser.add_argument("--queries", default=",".join(QUERY_KINDS),
                        help="comma-separated query kinds (default: both)")
    parser.add_argument("--option", action="append", default=[], metavar="'KEY VALUE'",
                        help="an option as a setOptions line, e.g. 'order 1'; repeatable. The "
                             "harness takes " + ", ".join(HARNESS_OPTIONS))
    parser.add_argument("--progress", action="store_true",
                        help="with --server: ask for progress reports and show the largest "
                             "waiting-list load")
    args = parser.parse_args(argv)
    args.families = [f for f in args.families.split(",") if f]
    args.queries = [q for q in args.queries.split(",") if q]
    for f in args.families:
        if f not in FAMILIES:
            parser.error(f"unknown family {f!r}; known: {', '.join(FAMILIES)}")
    for q in args.queries:
        if q not in QUERY_KINDS:
            parser.error(f"unknown query kind {q!r}; known: {', '.join(QUERY_KINDS)}")
    program = args.server or args.harness
    if not os.access(program, os.X_OK):
        parser.error(f"{program} is not an executable program")
    if args.progress and not args.server:
        parser.error("--progress needs --server")
    if not args.server:
        try:
            harness_arguments(args.option)
        except ValueError as e:
            parser.error(str(e))
    return args


def main(argv):
    args = parse_args(argv)
    print_row(columns(args))
    print_row(tuple("---" for _ in columns(args)))
    failed = False
    for family in args.families:
        smallest = max(FAMILIES[family].MIN_N, args.min_n or 0)
        largest = smallest if args.smallest else args.max_n
        for n in range(smallest, largest + 1):
            rows = [run_one(args, family, n, kind) for kind in args.queries]
            for row in rows:
                print_row(cells(args, row))
                failed = failed or row.failed
            if any(row.answer == "timeout" for row in rows):
                break
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
