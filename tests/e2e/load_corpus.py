#!/usr/bin/env python3
"""Loads every model of the language corpus into the real server, one server per model.

Each model must load: the server answers "ok" to the load with no "error" record (warnings are
allowed), writes nothing to standard error and ends with status 0 after "quit".

usage: load_corpus.py SERVER CORPUS_DIR
"""

import pathlib
import subprocess
import sys

TIME_LIMIT_SECONDS = 20


def load(server, model):
    """The problems found loading one model; empty when it loaded."""
    transcript = b"newXMLSystem3\n" + model.read_bytes().rstrip(b"\n") + b"\n.\nquit\n"
    try:
        run = subprocess.run([server], input=transcript, capture_output=True,
                             timeout=TIME_LIMIT_SECONDS)
    except subprocess.TimeoutExpired:
        return [f"the server did not finish within {TIME_LIMIT_SECONDS} s"]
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
    failed = 0
    for model in models:
        for problem in load(server, model):
            failed += 1
            print(f"{model.name}: {problem}")
    print(f"{len(models)} models, {failed} problems")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
