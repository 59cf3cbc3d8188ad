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


NUMBER = r"(-?[0-9.e+-]+|inf)"


def query_answers(text):
    """Each query's answer in a session's output, in order: ("ok", status letter, its lines with
    their dots undoubled) or ("error", "", [message]). The greeting, a load and the options answer
    without a status letter and are passed over."""
    blocks = re.findall(r"^ok\n([TFMNE])\n(.*?)^\.\n-1 0 \n|^error\n(.*?)\n", text, re.M | re.S)
    result = []
    for status, field, error in blocks:
        if not status:
            result.append(("error", "", [error]))
            continue
        lines = [line.removesuffix("\\").replace("..", ".") for line in field.split("\n")]
        result.append(("ok", status, [line for line in lines if line]))
    return result


def interval(lines):
    """The interval of the first line "R [low,high]"."""
    for line in lines:
        match = re.fullmatch(rf"R \[{NUMBER},{NUMBER}\]", line)
        if match:
            return float(match.group(1)), float(match.group(2))
    raise ValueError("no interval line")
