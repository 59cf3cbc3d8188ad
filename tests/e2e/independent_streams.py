#!/usr/bin/env python3
"""Servers started together draw different random streams.

Two servers are started at the same moment, load the same model and answer the same statistical
query; their answers must differ (a simulation whose runs take random delays). Two servers that
drew the same samples would make repetitions of an experiment in separate processes worthless.

usage: independent_streams.py SERVER MODEL
"""

import pathlib
import subprocess
import sys

from time_limits import scaled

TIME_LIMIT_SECONDS = scaled(20)
QUERY = b"simulate 5 [<=5] {n}"


def main():
    server, model = sys.argv[1], pathlib.Path(sys.argv[2])
    transcript = (b"newXMLSystem3\n" + model.read_bytes().rstrip(b"\n") + b"\n.\nmodelCheck\n" +
                  QUERY + b"\n.\nquit\n")
    servers = [subprocess.Popen([server], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE) for _ in range(2)]
    answers = []
    for process in servers:
        out, err = process.communicate(transcript, timeout=TIME_LIMIT_SECONDS)
        if process.returncode != 0 or err:
            print(f"status {process.returncode}, standard error {err!r}")
            return 1
        # The simulation's answer comes after the greeting and the load; it must hold samples.
        answer = out.split(b"\nok\nT\n", 1)[-1]
        if b"D 'n'" not in answer:
            print(f"no simulation in the answer: {out!r}")
            return 1
        answers.append(answer)
    if answers[0] == answers[1]:
        print(f"two servers started together drew the same samples: {answers[0]!r}")
        return 1
    print("the two servers drew different samples")
    return 0


if __name__ == "__main__":
    sys.exit(main())
