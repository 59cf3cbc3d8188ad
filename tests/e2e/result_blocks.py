"""The result blocks of queries asked of one server, for the scripts that check them by parsing."""

import pathlib
import re
import subprocess
import sys
import tempfile

from time_limits import scaled

TIME_LIMIT_SECONDS = scaled(20)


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


def statistical_options(alpha, step):
    """The options command setting the statistical parameters: deltaMinus deltaPlus alpha beta
    epsilon u0 u1 bucket-width bucket-count resolution time-step."""
    line = f"statistical 0.01 0.01 {alpha} 0.05 0.05 0.9 1.1 0 0 4000 {step}"
    return f"setOptions\n{line}\n.\n".encode()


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


# Checks of one query's answer: (status letter, lines) -> what is wrong, or None.


def estimate(value):
    """The interval of an estimate contains the value, and no report came with it."""
    def check(status, lines):
        low, high = interval(lines)
        if not low <= value <= high:
            return f"interval [{low}, {high}] misses {value:.4f}"
        if any("time-locked" in line for line in lines):
            return f"a time-lock report: {lines}"
        return None
    return check


def mitl(value):
    """An MITL estimate: its interval, the estimate plus and minus epsilon, contains the value."""
    def check(status, lines):
        for line in lines:
            match = re.search(rf"Pr\(MITL \) in \[{NUMBER},{NUMBER}\]", line)
            if match:
                low, high = float(match.group(1)), float(match.group(2))
                return None if low <= value <= high else (
                    f"interval [{low}, {high}] misses {value:.4f}")
        return f"no MITL estimate: {lines}"
    return check


def never(status, lines):
    """No run satisfied the query: the estimate ended as soon as its interval allowed."""
    low, high = interval(lines)
    return None if low == 0 and high < 0.1 else f"interval [{low}, {high}], expected [0, 0.1)"


def largest(value):
    """An expected value answered exactly: every run found the same extreme."""
    def check(status, lines):
        means = [re.fullmatch(rf"R {NUMBER} \u00b1 {NUMBER}", line) for line in lines]
        means = [float(m.group(1)) for m in means if m]
        return None if means == [value] else f"largest value {means}, expected {value}"
    return check


def refused(message):
    """The query was answered "error" with exactly this message."""
    def check(status, lines):
        return None if status == "error" and lines == [message] else f"answered {status} {lines}"
    check.expects_error = True
    return check


def simulated(status, lines):
    """A simulation ran to its end."""
    return None if status == "T" else f"status {status}: {lines}"


def checked_sessions(server, sessions, time_limit):
    """Runs each session (model text, options as protocol text, [(query, check)]) on a server of
    its own, checks every answer and prints each problem; returns the number of problems."""
    failed = 0
    asked = 0
    for model, options, checks in sessions:
        queries = [query for query, _ in checks]
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder) / "model.xml"
            path.write_text(model)
            got = query_answers(session(server, path, options, queries, time_limit))
        if len(got) != len(queries):
            failed += 1
            print(f"{len(got)} answers to {len(queries)} queries on\n{model}")
            continue
        for (query, check), (head, status, lines) in zip(checks, got):
            asked += 1
            if getattr(check, "expects_error", False):
                problem = check(head, lines)
            else:
                problem = f"answered {lines}" if head == "error" else check(status, lines)
            if problem:
                failed += 1
                print(f"{query}: {problem}")
    print(f"{asked} answers, {failed} problems")
    return failed


def checked_case_folder(sessions, time_limit):
    """The exit status of a script run as `SCRIPT SERVER CASE_DIR`: the sessions that
    sessions(CASE_DIR) gives, checked on SERVER, 1 when any answer is wrong."""
    server, case = sys.argv[1], pathlib.Path(sys.argv[2])
    return 1 if checked_sessions(server, sessions(case), time_limit) else 0
