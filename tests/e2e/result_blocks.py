"""The result blocks of queries asked of one server, for the scripts that check them by parsing."""

import re
import subprocess

TIME_LIMIT_SECONDS = 20


def result_blocks(server, model, queries):
    """Loads the model, asks each query and returns [(status letter, text field), ...] in order."""
    transcript = b"newXMLSystem3\n" + model.read_bytes().rstrip(b"\n") + b"\n.\n"
    for query in queries:
        transcript += b"modelCheck\n" + query.encode() + b"\n.\n"
    run = subprocess.run([server], input=transcript + b"quit\n", capture_output=True,
                         timeout=TIME_LIMIT_SECONDS)
    if run.returncode != 0 or run.stderr:
        raise RuntimeError(f"status {run.returncode}, standard error {run.stderr!r}")
    text = run.stdout.decode()
    blocks = re.findall(r"^ok\n([TFMNE])\n(.*?)^\.\n-1 0 \n", text, re.M | re.S)
    if len(blocks) != len(queries):
        raise RuntimeError(f"{len(queries)} answers expected:\n{text}")
    return blocks
