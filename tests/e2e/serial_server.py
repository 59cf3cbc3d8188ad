"""One server given transcript after transcript, each answered as a fresh server would answer it.

Starting a server costs more than most loads it answers, so scripts that send many small
transcripts send them to one server in turn. A refused load leaves the server serving; after each
transcript a model refused at compilation leaves it without a model, as a fresh server starts (and
releases the model the transcript loaded, as "quit" would), and "version" marks the end of the
transcript's answers. A server that ended, stalled or wrote on standard error is replaced by a
fresh one, started while it served. A transcript whose answers show a problem is sent again to a
fresh server of its own, so that a problem of the transcript is told apart from one that the
earlier transcripts left behind.
"""

import os
import re
import select
import subprocess
import time

TIME_LIMIT_SECONDS = 20
GREETING = b"ok\n.\n"

# An initial value out of its range: the server refuses the model when it compiles it, which
# leaves it without a model.
CLEARING_MODEL = ('<nta><declaration>int[0,0] r = 1;</declaration><template><name>T</name>'
                  '<location id="t"><name>l</name></location><init ref="t"/></template>'
                  '<system>system T;</system></nta>')
CLEARING = f"newXMLSystem3\n{CLEARING_MODEL}\n.\nversion\n".encode()


class Fault(Exception):
    """The server ended, stalled, or answered the clearing load or "version" otherwise."""


class Server:
    """One server process, which starts up while it waits to be used. The answers to the clearing
    load and to "version" end the answers to each transcript."""

    def __init__(self, path):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        self.errors = b""
        self.ending = None

    def begin(self, ending):
        """Reads the greeting; learns the ending from this server unless it is given."""
        out = self.exchange(b"", lambda text: len(text) >= len(GREETING))
        if out != GREETING or self.errors:
            raise Fault(f"the server started with {out!r}, {self.errors!r}")
        self.ending = ending or self.learn_ending()

    def learn_ending(self):
        version = self.exchange(b"version\n", lambda text: text.count(b"\n") >= 2)
        ending = self.exchange(CLEARING, lambda text: text.endswith(version))
        if not version.startswith(b"ok\n") or self.errors or not re.fullmatch(
                rb"ok\nerror\n(?:.*\n){3}\.\n0\n", ending[:-len(version)]):
            raise Fault(f"the clearing load and version were answered {ending!r}, {self.errors!r}")
        return ending

    def exchange(self, text, complete):
        """Sends `text`, then reads standard output until `complete` holds for what came, and
        standard error alongside."""
        try:
            self.process.stdin.write(text)
            self.process.stdin.flush()
        except BrokenPipeError:
            pass
        out = b""
        deadline = time.monotonic() + TIME_LIMIT_SECONDS
        streams = [self.process.stdout, self.process.stderr]
        while not complete(out):
            ready = select.select(streams, [], [], max(deadline - time.monotonic(), 0))[0]
            if not ready:
                raise Fault(f"the server did not finish within {TIME_LIMIT_SECONDS} s")
            if self.process.stdout in ready:
                data = os.read(self.process.stdout.fileno(), 65536)
                if not data:
                    raise Fault(f"exit status {self.process.wait()}: {out[-300:]!r}")
                out += data
            if self.process.stderr in ready and not self.read_errors():
                streams.remove(self.process.stderr)
        while select.select([self.process.stderr], [], [], 0)[0] and self.read_errors():
            pass
        return out

    def read_errors(self):
        """Adds what standard error holds to the errors; whether it held anything."""
        data = os.read(self.process.stderr.fileno(), 65536)
        self.errors += data
        return bool(data)

    def answer(self, commands):
        """The run a fresh server given `commands` and then "quit" would make, as far as the
        answers and standard error go (its exit status is read once, by close)."""
        self.errors = b""
        out = self.exchange(commands.encode() + CLEARING, lambda text: text.endswith(self.ending))
        return subprocess.CompletedProcess(self.process.args, 0,
                                           GREETING + out[:-len(self.ending)], self.errors)

    def close(self):
        """Ends the server with "quit"; the problem if it did not end with status 0 and nothing on
        standard error."""
        try:
            self.process.stdin.write(b"quit\n")
            self.process.stdin.close()
            status = self.process.wait(timeout=TIME_LIMIT_SECONDS)
        except (BrokenPipeError, subprocess.TimeoutExpired):
            self.kill()
            return f"the server did not end with quit (status {self.process.returncode})"
        errors = self.process.stderr.read()
        if status != 0 or errors:
            return f"exit status {status} at quit, standard error {errors[:200]!r}"
        return None

    def kill(self):
        """Ends the server, if it still runs, and closes its pipes."""
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
            stream.close()


def answer_alone(server, commands):
    """The run of a fresh server given `commands` and then "quit"."""
    try:
        return subprocess.run([server], input=(commands + "quit\n").encode(), capture_output=True,
                              timeout=TIME_LIMIT_SECONDS)
    except subprocess.TimeoutExpired:
        raise Fault(f"the server did not finish within {TIME_LIMIT_SECONDS} s")


class Servers:
    """Fresh servers, each started while the one before it serves: on a busy machine a start
    waits long for the processor, and the transcripts need not wait with it."""

    def __init__(self, path):
        self.path = path
        self.spare = Server(path)
        self.ending = None

    def fresh(self):
        """A server that has greeted, or Fault."""
        server, self.spare = self.spare, Server(self.path)
        try:
            server.begin(self.ending)
        except Fault:
            server.kill()
            raise
        self.ending = server.ending
        return server

    def close(self):
        """Ends the server started last, which served nothing."""
        self.spare.kill()


def answer_in_turn(server, transcripts, check):
    """(run, problems) for each transcript, `check` giving the problems of a run; the run is None
    when the server ended or stalled on the transcript even alone."""
    results = []
    servers = Servers(server)
    process = None
    before = 0
    for commands in transcripts:
        try:
            if process is None:
                process, before = servers.fresh(), 0
            run = process.answer(commands)
            problems = check(run)
            fault = bool(run.stderr)
        except Fault as error:
            run, problems, fault = None, [str(error)], True
        if problems:
            run, problems = alone_or_after(server, commands, check, problems, before)
        if fault and process is not None:
            process.kill()
            process = None
        before += 1
        results.append((run, problems))
    servers.close()
    if process is not None:
        problem = process.close()
        if problem:
            results[-1][1].append(problem)
    return results


def alone_or_after(server, commands, check, problems, before):
    """The run and problems of the transcript on a fresh server; the problems it had on a server
    that had answered `before` transcripts when a fresh one answers it rightly."""
    try:
        run = answer_alone(server, commands)
        alone = check(run)
    except Fault as error:
        run, alone = None, [str(error)]
    if alone:
        return run, alone
    return run, [f"{problem} (after {before} transcripts on one server; a fresh server answers "
                 "it rightly)" for problem in problems]
