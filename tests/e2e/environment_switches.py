#!/usr/bin/env python3
"""The environment switches of the real server binary, each against a server started without it.

The server reads its switches once, at start-up; a switch is on when its variable is present,
whatever the value, so every switch is set here to the empty string or to "0". Each check starts
servers in a fresh working folder with an environment cleared of every "KORVEL_" variable and of
TERM, then adds the switches of the case:

  KORVEL_OLD_SYNTAX                 a model in the old syntax loads as its twin in the current one
  KORVEL_DUMP_STATE                 reached states and costs, and every run of a probability
                                    estimate, on standard error; a simulation's tail log; the
                                    answers on standard output unchanged
  KORVEL_COMPILE_ONLY               the compile-only dump after the greeting, then exit status 0
  KORVEL_DISABLE_OPTIMISER          a longer instruction listing in that dump
  KORVEL_DEBUG_VM                   the debug listing before the load's answer, then serving on;
                                    with the compile-only switch too, the same
  KORVEL_FORCE_FULL_PRIORITY_ORDER  two channel priority declarations refused
  KORVEL_DISABLE_SWEEPLINE and KORVEL_DISABLE_SYMMETRY
                                    the same answers on a model both reductions apply to

usage: environment_switches.py SERVER CASE_DIR
"""

import os
import pathlib
import re
import subprocess
import sys
import tempfile

from time_limits import scaled

TIME_LIMIT_SECONDS = scaled(30)
GREETING = b"ok\n.\n"


class Case:
    def __init__(self, server, folder):
        self.server = server
        self.folder = folder
        self.failures = []

    def load(self, model):
        return b"newXMLSystem3\n" + (self.folder / model).read_bytes().rstrip(b"\n") + b"\n.\n"

    def serve(self, transcript, switches=None, workdir=None):
        """(exit status, standard output, standard error) of one server run."""
        environment = {k: v for k, v in os.environ.items()
                       if not k.startswith("KORVEL_") and k != "TERM"}
        environment.update(switches or {})
        with tempfile.TemporaryDirectory() as fresh:
            run = subprocess.run([self.server], input=transcript, capture_output=True,
                                 env=environment, cwd=workdir or fresh, timeout=TIME_LIMIT_SECONDS)
        return run.returncode, run.stdout, run.stderr

    def expect(self, condition, what, shown=b""):
        if not condition:
            self.failures.append(f"{what}\n    {shown[:600]!r}" if shown else what)


def query(text):
    return b"modelCheck\n" + text + b"\n.\n"


def old_syntax(case):
    old = case.load("worker_old_syntax.xml") + b"quit\n"
    status, plain, err = case.serve(old)
    case.expect(b"$Unknown_symbol" in plain and not err,
                "without the switch the old syntax is refused", plain)
    _, current, _ = case.serve(case.load("worker.xml") + b"quit\n")
    status, switched, err = case.serve(old, {"KORVEL_OLD_SYNTAX": ""})
    case.expect(status == 0 and not err and switched == current,
                "with KORVEL_OLD_SYNTAX the old model loads as its current-syntax twin", switched)


def dump_state(case):
    symbolic = (case.load("worker.xml") + query(b"E<> P.done") + b"setOptions\ntrace 2\n.\n" +
                query(b"E<> P.done") + b"quit\n")
    _, plain, plain_err = case.serve(symbolic)
    status, dumped, err = case.serve(symbolic, {"KORVEL_DUMP_STATE": "0"})
    case.expect(not plain_err, "without the switch nothing on standard error", plain_err)
    case.expect(status == 0 and dumped == plain,
                "with KORVEL_DUMP_STATE the answers on standard output are unchanged", dumped)
    case.expect(err.startswith(b"Reached:\n\n( P.done )\n n=3 \n"),
                "the reached state of the first search is dumped", err)
    case.expect(re.search(rb"\ncost=1073741823\n(cost=\d+\n)*cost=6\n$", err) is not None,
                "the fastest-trace search dumps each new best cost, down to 6", err)

    statistical = (case.load("worker.xml") + query(b"Pr[<=20](<> P.done)") +
                   query(b"simulate 3 [<=10] {n, x}") + b"quit\n")
    with tempfile.TemporaryDirectory() as workdir:
        status, out, err = case.serve(statistical, {"KORVEL_DUMP_STATE": ""}, workdir)
        tail = pathlib.Path(workdir, "simulation_tail.log")
        lines = tail.read_text().splitlines() if tail.exists() else None
    runs = re.search(rb"C Runs: (\d+) in total", out)
    records = re.findall(rb"^([01]) \( P\.\w+ \)", err, re.M)
    case.expect(runs is not None and len(records) == int(runs.group(1)),
                "one dumped record per run of the estimate", err)
    case.expect(records and all(r == b"1" for r in records),
                "every run reaches P.done within 20 time units", err)
    # One line per run: x and y of the last sample of each of the two series.
    case.expect(lines is not None and len(lines) == 3 and
                all(len(line.split()) == 4 for line in lines),
                "the simulation writes simulation_tail.log", str(lines).encode())
    with tempfile.TemporaryDirectory() as workdir:
        _, _, err = case.serve(statistical, None, workdir)
        written = os.listdir(workdir)
    case.expect(not err and not written, "without the switch no dump and no log file",
                err + str(written).encode())


def compiler_dumps(case):
    transcript = case.load("worker.xml") + b"version\nquit\n"
    _, plain, _ = case.serve(transcript)
    status, dump, err = case.serve(transcript, {"KORVEL_COMPILE_ONLY": ""})
    sections = [b"layout", b"instructions", b"processes", b"locations", b"edges", b"expressions"]
    headed = [line for line in dump.split(b"\n") if line in sections]
    case.expect(status == 0 and not err and dump.startswith(GREETING + b"layout\n") and
                headed == sections and b"KORVEL version" not in dump,
                "KORVEL_COMPILE_ONLY writes the dump after the greeting and ends with status 0",
                dump)
    case.expect(b"0:4:P\n" in dump and b"\n98:2::n < 1 + 2\n" in dump,
                "the dump names the process and the expression rows", dump)

    status, unoptimised, err = case.serve(transcript, {"KORVEL_COMPILE_ONLY": "",
                                                       "KORVEL_DISABLE_OPTIMISER": ""})
    case.expect(status == 0 and instructions(unoptimised) > instructions(dump),
                "KORVEL_DISABLE_OPTIMISER keeps the code as emitted: more instructions",
                unoptimised)

    status, listed, err = case.serve(transcript, {"KORVEL_DEBUG_VM": ""})
    answer = plain[len(GREETING):]
    case.expect(status == 0 and not err and listed.startswith(GREETING) and
                listed.endswith(answer) and len(listed) > len(plain) and
                b"\nlayout\n" not in listed,
                "KORVEL_DEBUG_VM writes the listing before the load's answer and serves on", listed)
    status, both, err = case.serve(transcript, {"KORVEL_DEBUG_VM": "", "KORVEL_COMPILE_ONLY": ""})
    case.expect(status == 0 and both.endswith(answer) and b"\nlayout\n" not in both,
                "with both switches only the listing is written and the server serves on", both)


def instructions(dump):
    section = dump.split(b"\ninstructions\n", 1)[-1].split(b"\n\n", 1)[0]
    return len(section.split(b"\n"))


def priority_order(case):
    transcript = case.load("priorities.xml") + b"quit\n"
    _, plain, _ = case.serve(transcript)
    case.expect(b"error" not in plain, "two priority declarations load without the switch", plain)
    status, forced, err = case.serve(transcript, {"KORVEL_FORCE_FULL_PRIORITY_ORDER": ""})
    case.expect(status == 0 and not err and
                b"$Priority_declaration_must_be_on_single_line" in forced,
                "KORVEL_FORCE_FULL_PRIORITY_ORDER refuses the second declaration", forced)
    partial = case.load("priorities_partial.xml") + case.load("worker.xml") + query(b"E<> P.done")
    status, forced, err = case.serve(partial + b"quit\n", {"KORVEL_FORCE_FULL_PRIORITY_ORDER": ""})
    refused = (GREETING + b"ok\nerror\n/nta/declaration.\n2 15 2 16\nPriority-order not total.\n"
               b".\n0\nok\n")
    case.expect(status == 0 and not err and forced.startswith(refused) and
                forced.endswith(b"ok\nT\n.\n-1 0 \n"),
                "KORVEL_FORCE_FULL_PRIORITY_ORDER refuses a declaration that is not a full order, "
                "and the server serves on", forced)


def reductions(case):
    queries = [b"E<> count == 2", b"A[] count <= 2", b"E<> rounds == 4 and count == 2",
               b"E<> (sum (i : id_t) P(i).crit) == 3", b"A[] not deadlock",
               b"A[] forall (i : id_t) P(i).wait imply P(i).x <= 2"]
    transcript = case.load("reduced.xml") + b"".join(query(q) for q in queries) + b"quit\n"
    _, plain, _ = case.serve(transcript)
    verdicts = re.findall(rb"\nok\n([TF])\n", plain)
    case.expect(verdicts == [b"T", b"T", b"T", b"F", b"F", b"T"], "the reduced model's verdicts",
                plain)
    for switches in ({"KORVEL_DISABLE_SWEEPLINE": ""}, {"KORVEL_DISABLE_SYMMETRY": ""},
                     {"KORVEL_DISABLE_SWEEPLINE": "", "KORVEL_DISABLE_SYMMETRY": ""}):
        status, out, err = case.serve(transcript, switches)
        case.expect(status == 0 and not err and out == plain,
                    f"{', '.join(switches)}: the same answers", out)


CHECKS = [old_syntax, dump_state, compiler_dumps, priority_order, reductions]


def main():
    case = Case(os.path.abspath(sys.argv[1]), pathlib.Path(sys.argv[2]))
    for check in CHECKS:
        before = len(case.failures)
        check(case)
        print(f"{check.__name__}: {'ok' if len(case.failures) == before else 'FAILED'}")
    for failure in case.failures:
        print(failure)
    return 1 if case.failures else 0


if __name__ == "__main__":
    sys.exit(main())
