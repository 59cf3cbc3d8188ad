#!/usr/bin/env python3
"""Runs one end-to-end case against the real server binary.

A case is a folder holding:
  input     the bytes sent to the server's standard input (the whole transcript of commands);
  expected  the server's standard output, byte for byte, after masking;
  masks     (optional) one regular expression per line; every match in the output is replaced by
            "<masked>" before the comparison (for volatile fields such as times and memory);
  status    (optional) the expected exit status, 0 when missing;
  address_space
            (optional) the address-space limit (`ulimit -v`) in MiB under which the server runs,
            for cases whose answers depend on the memory the server may take, not on the
            machine's (the sanitizers need an unlimited address space: those cases are left out
            of sanitizer builds).
The server must write nothing to standard error and must finish within the time limit.

usage: run_case.py SERVER CASE_DIR
"""

import difflib
import pathlib
import re
import resource
import subprocess
import sys

from time_limits import scaled

TIME_LIMIT_SECONDS = scaled(20)


def read_masks(case):
    path = case / "masks"
    if not path.exists():
        return []
    lines = path.read_text().splitlines()
    return [re.compile(line.encode()) for line in lines if line]


def address_limit(case):
    """The function that limits the server's address space in the child, or None."""
    path = case / "address_space"
    if not path.exists():
        return None
    limit = int(path.read_text()) << 20
    return lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit))


def show(data):
    """The lines of an answer with every control character visible."""
    return [repr(line)[2:-1] for line in data.split(b"\n")]


def main():
    server, case = sys.argv[1], pathlib.Path(sys.argv[2])
    try:
        run = subprocess.run([server], input=(case / "input").read_bytes(), capture_output=True,
                             timeout=TIME_LIMIT_SECONDS, preexec_fn=address_limit(case))
    except subprocess.TimeoutExpired:
        print(f"{case.name}: the server did not finish within {TIME_LIMIT_SECONDS} s")
        return 1

    output = run.stdout
    for mask in read_masks(case):
        output = mask.sub(b"<masked>", output)
    expected = (case / "expected").read_bytes()
    status_path = case / "status"
    expected_status = int(status_path.read_text()) if status_path.exists() else 0

    failed = False
    if output != expected:
        failed = True
        print(f"{case.name}: the answer differs from the expected one")
        print("\n".join(difflib.unified_diff(show(expected), show(output), "expected", "actual",
                                             lineterm="")))
    if run.returncode != expected_status:
        failed = True
        print(f"{case.name}: exit status {run.returncode}, expected {expected_status}")
    if run.stderr:
        failed = True
        print(f"{case.name}: unexpected standard error output: {run.stderr!r}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
