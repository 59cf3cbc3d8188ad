"""One server given transcript after transcript, each answered as a fresh server would answer it.

Starting a server costs more than most loads it answers, so scripts that send many small
transcripts send them to one server in turn. A refused load leaves the server serving. After each
transcript the server is given three requests that mark where the transcript's answers end:

- a model refused at compilation, which leaves the server without a model, as a fresh server
  starts (and releases the model the transcript loaded, as "quit" would);
- a model refused when it is checked, whose initialiser names a variable: the server writes the
  initialiser's text, a name of the transcript's own, on standard error, which ends the
  transcript's part of standard error;
- that name as a command, which the server refuses by naming it, which ends the transcript's part
  of standard output.

So the transcripts need not wait for one another: several are sent ahead while the server
answers. A server that ended, stalled or wrote on standard error is replaced by a fresh one,
started while it served, and the transcripts sent to it after that one are sent again. A
transcript whose answers show a problem is sent again to a fresh server of its own, so that a
problem of the transcript is told apart from one that the earlier transcripts left behind.
"""

import os
import re
import select
import subprocess
import time

from time_limits import scaled

TIME_LIMIT_SECONDS = scaled(20)
GREETING = b"ok\n.\n"
# Transcripts sent ahead of the one being answered.
AHEAD = 8


def model_declaring(declarations):
    """A model of one process with nothing but a location, and the global declarations."""
    return (f"<nta><declaration>{declarations}</declaration><template><name>T</name>"
            '<location id="t"><name>l</name></location><init ref="t"/></template>'
            "<system>system T;</system></nta>")


def name_of(index):
    """The transcript's own name, of one length for all, so that the answers naming it differ in
    that name only."""
    return f"m{index:09d}"


def ending(index):
    """The requests sent after the transcript `index`: a model with an initial value out of its
    range, a model whose initialiser names a variable, and the transcript's name."""
    name = name_of(index)
    return (f"newXMLSystem3\n{model_declaring('int[0,0] r = 1;')}\n.\n"
            f"newXMLSystem3\n{model_declaring(f'int {name}; int w = {name};')}\n.\n"
            f"{name}\n")


def output_mark(index):
    """The refusal of the transcript's name as a command, which ends its answers."""
    return f"error\n{name_of(index)}: Unknown command.\n".encode()


def error_mark(index):
    """The line the refused initialiser writes on standard error, which ends the transcript's part
    of it."""
    return f"{name_of(index)}\n".encode()


class Fault(Exception):
    """The server ended, stalled, or answered the requests after a transcript otherwise."""


class Server:
    """One server process, which starts up while it waits to be used. The answers to the loads
    after a transcript (`refusals`) are learnt from the first server."""

    def __init__(self, path):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        os.set_blocking(self.process.stdin.fileno(), False)
        self.out = b""
        self.errors = b""
        self.unsent = b""
        self.refusals = None

    def begin(self, refusals):
        """Reads the greeting; learns the refusals from this server unless they are given."""
        self.pump(lambda: len(self.out) >= len(GREETING))
        if self.out != GREETING or self.errors:
            raise Fault(f"the server started with {self.out!r}, {self.errors!r}")
        self.out = b""
        self.refusals = refusals or self.learn_refusals()

    def learn_refusals(self):
        """The answers to the loads after a transcript, from the requests after transcript 0 sent
        alone (their marks taken off before transcript 0 is sent)."""
        self.unsent = ending(0).encode()
        self.pump(lambda: output_mark(0) in self.out and error_mark(0) in self.errors)
        refusals = self.out[:self.out.index(output_mark(0))]
        if self.errors != error_mark(0) or not re.fullmatch(
                rb"(?:ok\nerror\n(?:.*\n){3}\.\n0\n){2}", refusals):
            raise Fault(f"the requests after a transcript were answered {self.out!r}, "
                        f"{self.errors!r}")
        self.out, self.errors = b"", b""
        return refusals

    def pump(self, done):
        """Writes what is unsent and reads both outputs until `done` holds."""
        deadline = time.monotonic() + TIME_LIMIT_SECONDS
        readers = [self.process.stdout, self.process.stderr]
        while not done():
            writers = [self.process.stdin] if self.unsent else []
            ready = select.select(readers, writers, [], max(deadline - time.monotonic(), 0))
            if ready == ([], [], []):
                raise Fault(f"the server did not finish within {TIME_LIMIT_SECONDS} s")
            if ready[1]:
                self.write()
            if self.process.stdout in ready[0]:
                data = os.read(self.process.stdout.fileno(), 65536)
                if not data:
                    raise Fault(f"exit status {self.process.wait()}: {self.out[-300:]!r}")
                self.out += data
            if self.process.stderr in ready[0]:
                data = os.read(self.process.stderr.fileno(), 65536)
                self.errors += data
                if not data:
                    readers.remove(self.process.stderr)

    def write(self):
        """Writes as much of what is unsent as the pipe takes."""
        try:
            self.unsent = self.unsent[os.write(self.process.stdin.fileno(), self.unsent):]
        except BrokenPipeError:
            self.unsent = b""

    def answers(self, transcripts, first):
        """From transcript `first` on, (index, run) for each transcript as it is answered: the run
        a fresh server given the transcript and then "quit" would make, as far as the answers and
        standard error go (its exit status is read once, by close). Fault for the transcript after
        the last one given."""
        sent = first
        for index in range(first, len(transcripts)):
            while sent < len(transcripts) and sent - index < AHEAD:
                self.unsent += (transcripts[sent] + ending(sent)).encode()
                sent += 1
            self.pump(lambda: output_mark(index) in self.out and error_mark(index) in self.errors)
            yield index, self.take(index)

    def take(self, index):
        """The run of the transcript whose marks both outputs now hold, taken off them."""
        mark = self.out.index(output_mark(index))
        out, self.out = self.out[:mark], self.out[mark + len(output_mark(index)):]
        mark = self.errors.index(error_mark(index))
        errors, self.errors = self.errors[:mark], self.errors[mark + len(error_mark(index)):]
        if not out.endswith(self.refusals):
            raise Fault(f"the loads after it were answered otherwise: {out[-400:]!r}")
        return subprocess.CompletedProcess(self.process.args, 0,
                                           GREETING + out[:-len(self.refusals)], errors)

    def close(self):
        """Ends the server with "quit"; the problem if it did not end with status 0 and nothing on
        standard error."""
        os.set_blocking(self.process.stdin.fileno(), True)
        try:
            self.process.stdin.write(b"quit\n")
            self.process.stdin.close()
            status = self.process.wait(timeout=TIME_LIMIT_SECONDS)
        except (BrokenPipeError, subprocess.TimeoutExpired):
            self.kill()
            return f"the server did not end with quit (status {self.process.returncode})"
        errors = self.errors + self.process.stderr.read()
        if status != 0 or errors:
            return f"exit status {status} at quit, standard error {errors[:200]!r}"
        return None

    def kill(self):
        """Ends the server, if it still runs, and closes its pipes."""
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
            try:
                stream.close()
            except BrokenPipeError:
                pass


class Servers:
    """Fresh servers, each started while the one before it serves: on a busy machine a start
    waits long for the processor, and the transcripts need not wait with it."""

    def __init__(self, path):
        self.path = path
        self.spare = Server(path)
        self.refusals = None

    def fresh(self):
        """A server that has greeted, or Fault."""
        server, self.spare = self.spare, Server(self.path)
        try:
            server.begin(self.refusals)
        except Fault:
            server.kill()
            raise
        self.refusals = server.refusals
        return server

    def close(self):
        """Ends the server started last, which served nothing."""
        self.spare.kill()


def answer_alone(server, commands):
    """The run of a fresh server given `commands` and then "quit"."""
    try:
        return subprocess.run([server], input=(commands + "quit\n").encode(), capture_output=True,
                              timeout=TIME_LIMIT_SECONDS)
    except subprocess.TimeoutExpired:
        raise Fault(f"the server did not finish within {TIME_LIMIT_SECONDS} s")


def answer_in_turn(server, transcripts, check):
    """(run, problems) for each transcript, `check` giving the problems of a run; the run is None
    when the server ended or stalled on the transcript even alone."""
    results = []
    servers = Servers(server)
    while len(results) < len(transcripts):
        process = None
        before = 0
        served = False
        try:
            process = servers.fresh()
            for index, run in process.answers(transcripts, len(results)):
                results.append(judged(server, transcripts[index], check, run, before))
                before += 1
                if run.stderr:
                    break
            else:
                served = True
        except Fault as error:
            results.append(alone_or_after(server, transcripts[len(results)], check,
                                          [str(error)], before))
        if served:
            problem = process.close()
            if problem:
                results[-1][1].append(problem)
        elif process is not None:
            process.kill()
    servers.close()
    return results


def judged(server, commands, check, run, before):
    """The run and its problems, those of a fresh server of its own when it has any."""
    problems = check(run)
    if problems:
        return alone_or_after(server, commands, check, problems, before)
    return run, problems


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
