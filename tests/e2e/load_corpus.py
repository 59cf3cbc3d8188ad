#!/usr/bin/env python3
"""Loads every model of the language corpus into the real server.

Each model must load: the server answers "ok" to the load with no "error" record (warnings are
allowed), writes nothing to standard error and ends with status 0 after "quit". The models are
loaded into one server in turn, each answered as by a fresh server (see serial_server.py).

usage: load_corpus.py SERVER CORPUS_DIR
"""

import pathlib
import sys

import serial_server


def transcript(model):
    return "newXMLSystem3\n" + model.read_text(encoding="utf-8").rstrip("\n") + "\n.\n"


def problems_of(run):
    """The problems found in a server's answer to the load of one model; empty when it loaded."""
    problems = []
    lines = run.stdout.decode(errors="replace").split("\n")
    if "ok" not in lines:
        problems.append("no \"ok\" answer")
    if "error" in lines:
        problems.append("an \"error\" answer:\n  " + "\n  ".join(lines))
    if run.returncode != 0:
        problems.append(f"exit status {run.returncode}")
    if run.stderr:
        problems.append(f"standard error output: {run.stderr!r}")
    return problems


def main():
    server, corpus = sys.argv[1], pathlib.Path(sys.argv[2])
    models = sorted(corpus.glob("*.xml"))
    if not models:
        print(f"no models in {corpus}")
        return 1
    answers = serial_server.answer_in_turn(server, [transcript(model) for model in models],
                                           problems_of)
    failed = 0
    for model, (_, problems) in zip(models, answers):
        for problem in problems:
            failed += 1
            print(f"{model.name}: {problem}")
    print(f"{len(models)} models, {failed} problems")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
