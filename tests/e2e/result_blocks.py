"""The result blocks of queries asked of one server, for the scripts that check them by parsing."""

import re
import subprocess

TIME_LIMIT_SECONDS = 20


def session(server, model, commands, queries, time_limit=TIME_LIMIT_SECONDS):
    """The whole answer of a server that loads the model, runs the other commands (protocol text,
    each ending its payload) and asks each query, then quits; it must end well and write nothing on
    standard error."""
    transcript = b"newXMLSystem3\n" + model.read_bytes().rstrip(b"\n") + b"\n.\n" + commands
    for query in queries:
        transcript += b"modelCheck\n" + query.encode() + b"\n.\n"
    run = subprocess.run([server], input=transcript + b"quit\n", capture_output=True,
                         timeout=time_limit)
    if run.returncode != 0 or run.stderr:
        raise RuntimeError(f"status {run.returncode}, standard error {run.stderr!r}")
    return run.stdout.decode()


def result_blocks(server, model, queries):
    """Loads the model, asks each query and returns [(status letter, text field), ...] in order."""
    text = session(server, model, b"", queries)
    blocks = re.findall(r"^ok\n([TFMNE])\n(.*?)^\.\n-1 0 \n", text, re.M | re.S)
    if len(blocks) != len(queries):
        raise RuntimeError(f"{len(queries)} answers expected:\n{text}")
    return blocks
