#!/usr/bin/env python3
"""Runs the benchmark model families through the real server and prints one row per run.

For each family and each size N from the family's smallest up to --max-n, and for each of the
family's two queries (a safety property that holds, so the whole state space is explored, and a
reachability property with a witness), a fresh server process gets the model with
"newXMLSystem3" and the query with "modelCheck". A row shows the status letter of the answer,
the state counts when the answer's result lines report them, the wall time of the check alone
and the peak resident set size of the server process. A run that does not answer within
--time-limit seconds is killed and ends its family: larger sizes would only take longer.

    bench/run-models.sh --max-n 6 --families fischer,fddi
    bench/run-models.sh build/src/server/korvel --smallest   # one run per query, smallest size

The exit status is 1 when a run failed (a refused model, an error answer, a crashed server) or
answered anything but "T" (both queries of every family hold), and 0 otherwise; time-outs are not
failures.
"""

import argparse
import os
import pathlib
import queue
import re
import subprocess
import sys
import threading
import time

# The family modules are imported from the source tree, which stays free of caches.
sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent / "models"))
from families import FAMILIES  # noqa: E402

QUERY_KINDS = ("safety", "reachability")
EXPECTED_ANSWER = "T"
STATUS_LETTERS = set("TFMNE")
EXPLORED = re.compile(r"states explored\D*(\d+)", re.IGNORECASE)
STORED = re.compile(r"states stored\D*(\d+)", re.IGNORECASE)


class ServerError(Exception):
    """The server answered "error", refused the model or stopped answering."""


class Timeout(Exception):
    pass


def ends_text_field(line):
    """Whether a line holds the closing "." of a text field (every other "." is doubled)."""
    i = 0
    while i < len(line):
        if line[i] == ".":
            if line[i + 1:i + 2] != ".":
                return True
            i += 2
        else:
            i += 1
    return False


def undouble(text):
    return text.replace("..", ".")


class Server:
    """One server process driven through its standard input and output.

    A thread reads the answer lines so that every read can wait with a deadline.
    """

    def __init__(self, path, option_lines, progress, time_limit):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, bufsize=1)
        self.lines = queue.Queue()
        self.errors = []
        self.time_limit = time_limit
        self.restart_clock()
        self.peak_load = None
        threading.Thread(target=self._pump, daemon=True).start()
        threading.Thread(target=self._pump_errors, daemon=True).start()
        self.expect_line("ok")
        self.expect_line(".")
        if option_lines:
            self.send("setOptions\n" + "".join(line + "\n" for line in option_lines) + ".\n")
            self.expect_status()
            self.expect_line(".")
        if progress:
            self.send("getSystemInfo\n")
            self.expect_status()
            self.read_line()
            self.expect_line(".")
            self.peak_load = 0

    def restart_clock(self):
        """Every read from now on waits until time_limit seconds from now at most."""
        self.deadline = time.monotonic() + self.time_limit

    def _pump(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def _pump_errors(self):
        for line in self.process.stderr:
            self.errors.append(line.rstrip("\n"))

    def send(self, text):
        try:
            self.process.stdin.write(text)
            self.process.stdin.flush()
        except BrokenPipeError as e:
            raise ServerError("the server closed its input") from e

    def read_line(self):
        try:
            line = self.lines.get(timeout=max(0.0, self.deadline - time.monotonic()))
        except queue.Empty:
            raise Timeout() from None
        if line is None:
            last = f": {self.errors[-1]}" if self.errors else ""
            raise ServerError(f"the server closed its output{last}")
        return line

    def read_text_field(self):
        lines = []
        while True:
            line = self.read_line()
            lines.append(line)
            if ends_text_field(line):
                return undouble("\n".join(lines)[:-1])

    def expect_line(self, expected):
        line = self.read_line()
        if line != expected:
            raise ServerError(f"expected {expected!r}, got {line!r}")

    def expect_status(self):
        """Reads the status line of an answer; progress reports before it are taken in."""
        line = self.read_line()
        while line == "progress":
            figures = self.read_line().split()
            if self.peak_load is not None and figures:
                self.peak_load = max(self.peak_load, int(figures[0]))
            line = self.read_line()
        if line == "error":
            raise ServerError(self.read_text_field().strip())
        if line != "ok":
            raise ServerError(f"expected 'ok', got {line!r}")

    def load_model(self, document):
        self.send("newXMLSystem3\n" + document + ".\n")
        self.expect_status()
        problems = []
        line = self.read_line()
        while line in ("error", "warning"):
            kind = line
            self.read_text_field()  # the path of the element
            self.read_line()  # line and column numbers
            problems.append(f"{kind}: {self.read_text_field()}")
            line = self.read_line()
        if line != ".":
            raise ServerError(f"expected '.', got {line!r}")
        if self.read_line() != "1":
            raise ServerError("model refused: " + "; ".join(problems))
        self._skip_system_description()

    def _skip_system_description(self):
        self.read_line()  # variable names
        self.expect_line(".")
        self.read_line()  # clock names
        self.expect_line(".")
        while self.read_line() != ".":  # a process name, or the end of the process list
            self.read_line()  # its template
            while self.read_line() != ".":  # a parameter name, or the end of the bindings
                self.read_text_field()
            self.expect_line(".")  # the second closing line of a process in version 3
        self.read_line()  # gantt chart rows
        self.expect_line(".")

    def model_check(self, query):
        """The status letter and the result lines of one query."""
        self.send("modelCheck\n" + query + "\n.\n")
        self.expect_status()
        status = self.read_line()
        result = self.read_text_field()
        trace_lengths = self.read_line()
        if not trace_lengths.startswith("-1"):
            while self.read_line() != ".":  # the trace's states and transitions
                pass
        return status, result

    def finish(self, kill=False):
        """Ends the process and returns its peak resident set size in KiB."""
        if kill:
            self.process.kill()
        else:
            try:
                self.process.stdin.write("quit\n")
                self.process.stdin.close()
            except BrokenPipeError:
                pass
        _, status, usage = os.wait4(self.process.pid, 0)
        self.process.returncode = os.waitstatus_to_exitcode(status)
        return usage.ru_maxrss


class Row:
    def __init__(self, family, n, kind):
        self.family, self.n, self.kind = family, n, kind
        self.answer = "-"
        self.explored = self.stored = self.load = "-"
        self.seconds = None
        self.rss_kib = None
        self.failed = False


def run_one(args, family, n, kind):
    module = FAMILIES[family]
    row = Row(family, n, kind)
    server = None
    killed = False
    try:
        server = Server(args.server, args.option, args.progress, args.time_limit)
        server.load_model(module.model(n))
        server.restart_clock()
        start = time.monotonic()
        status, result = server.model_check(module.queries(n)[kind])
        row.seconds = time.monotonic() - start
        row.answer = status
        row.failed = status != EXPECTED_ANSWER
        if status not in STATUS_LETTERS:
            row.answer = f"bad status {status!r}"
        explored, stored = EXPLORED.search(result), STORED.search(result)
        row.explored = explored.group(1) if explored else "-"
        row.stored = stored.group(1) if stored else "-"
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
    return row


COLUMNS = ("model", "N", "query", "answer", "explored", "stored", "peak load", "wall s",
           "peak RSS MiB")


def cells(row):
    seconds = "-" if row.seconds is None else f"{row.seconds:.2f}"
    rss = "-" if row.rss_kib is None else f"{row.rss_kib / 1024:.1f}"
    answer = row.answer if not row.failed or row.answer.startswith("error") else \
        f"{row.answer} (expected {EXPECTED_ANSWER})"
    return (row.family, str(row.n), row.kind, answer, row.explored, row.stored, row.load,
            seconds, rss)


def print_row(values):
    print("| " + " | ".join(values) + " |", flush=True)


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("server", nargs="?", default="build/src/server/korvel",
                        help="the server binary (default: %(default)s)")
    parser.add_argument("--time-limit", type=float, default=150.0, metavar="S",
                        help="seconds per check; a size that takes longer ends its family "
                             "(default: %(default)s)")
    parser.add_argument("--max-n", type=int, default=12, metavar="N",
                        help="largest size of every family (default: %(default)s)")
    parser.add_argument("--smallest", action="store_true",
                        help="run only the smallest size of each family")
    parser.add_argument("--families", default=",".join(FAMILIES),
                        help="comma-separated families (default: all)")
    parser.add_argument("--queries", default=",".join(QUERY_KINDS),
                        help="comma-separated query kinds (default: both)")
    parser.add_argument("--option", action="append", default=[], metavar="'KEY VALUE'",
                        help="a setOptions line sent before the model, e.g. 'order 1'; repeatable")
    parser.add_argument("--progress", action="store_true",
                        help="ask for progress reports and show the largest waiting-list load")
    args = parser.parse_args(argv)
    args.families = [f for f in args.families.split(",") if f]
    args.queries = [q for q in args.queries.split(",") if q]
    for f in args.families:
        if f not in FAMILIES:
            parser.error(f"unknown family {f!r}; known: {', '.join(FAMILIES)}")
    for q in args.queries:
        if q not in QUERY_KINDS:
            parser.error(f"unknown query kind {q!r}; known: {', '.join(QUERY_KINDS)}")
    if not os.access(args.server, os.X_OK):
        parser.error(f"{args.server} is not an executable server")
    return args


def main(argv):
    args = parse_args(argv)
    print_row(COLUMNS)
    print_row(tuple("---" for _ in COLUMNS))
    failed = False
    for family in args.families:
        smallest = FAMILIES[family].MIN_N
        largest = smallest if args.smallest else args.max_n
        for n in range(smallest, largest + 1):
            rows = [run_one(args, family, n, kind) for kind in args.queries]
            for row in rows:
                print_row(cells(row))
                failed = failed or row.failed
            if any(row.answer == "timeout" for row in rows):
                break
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
