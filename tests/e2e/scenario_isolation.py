#!/usr/bin/env python3
"""Scenario queries leave the loaded model as it was.

On one model, each scenario query is answered by a server of its own, then all of them by one
server in a row, in order and in reverse order, with traces. Every answer in a row must equal the
answer alone, and the initial state and its transitions must read the same before and after.

usage: scenario_isolation.py SERVER MODEL CHART...
"""

import pathlib
import subprocess
import sys

from time_limits import scaled

TIME_LIMIT_SECONDS = scaled(20)


def load_command(model):
    return b"newXMLSystem3\n" + model.read_bytes().rstrip(b"\n") + b"\n.\nsetOptions\ntrace 1\n.\n"


def serve(server, transcript):
    """The answers of one server, split into one block per command after the greeting."""
    run = subprocess.run([server], input=transcript + b"quit\n", capture_output=True,
                         timeout=TIME_LIMIT_SECONDS)
    if run.returncode != 0 or run.stderr:
        raise RuntimeError(f"status {run.returncode}, standard error {run.stderr!r}")
    return run.stdout.split(b"ok\n")


def query(chart):
    return b"modelCheck\nsat: " + chart.encode() + b"\n.\n"


def main():
    server, model, charts = sys.argv[1], pathlib.Path(sys.argv[2]), sys.argv[3:]
    load = load_command(model)
    alone = {chart: serve(server, load + query(chart))[-1] for chart in charts}
    probe = b"getInitialState\n"
    before = serve(server, load + probe)[-1]
    # The initial state as a client saved it: the answer without its "ok" line.
    transitions = b"getTransitions\n" + before
    before_transitions = serve(server, load + transitions)[-1]
    failed = 0
    for order in (charts, list(reversed(charts))):
        transcript = load + b"".join(query(chart) for chart in order) + probe + transitions
        answers = serve(server, transcript)
        in_row, after, after_transitions = answers[-len(order) - 2:-2], answers[-2], answers[-1]
        for chart, answer in zip(order, in_row):
            if answer != alone[chart]:
                failed += 1
                print(f"{chart} after {order}: {answer!r}, alone {alone[chart]!r}")
        if after != before or after_transitions != before_transitions:
            failed += 1
            print(f"the initial state after {order} reads differently")
    print(f"{len(charts)} charts, {failed} problems")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
