"""A client of the server's line protocol, enough to load a model and check one query.

The benchmark runner uses it to check answers through the real binary:

    server = Server("build/src/server/korvel", ["order 1"], progress=False, time_limit=150)
    server.load_model(document)
    status, result = server.model_check("A[] not deadlock")
    peak_kib = server.finish()
"""

import queue
import subprocess
import threading
import time


class ServerError(Exception):
    """The server answered "error", refused the model or stopped answering."""


class Timeout(Exception):
    pass


def server_and_cases(parser, arguments, cases):
    """The server binary and the (CASE, [N, ...]) pairs that the "CASE=N[,N...]" arguments after it
    name, each CASE a key of `cases`; anything else ends the program with a usage error."""
    if len(arguments) < 2:
        parser.error("give the server binary and at least one case")
    named = []
    for text in arguments[1:]:
        name, _, sizes = text.partition("=")
        if name not in cases or not sizes:
            parser.error(f"expected CASE=N[,N...] with CASE in {sorted(cases)}")
        named.append((name, [int(s) for s in sizes.split(",")]))
    return arguments[0], named


def ends_text_field(line):
    """Whether a line holds the closing "." of a text field (every other "." is doubled)."""
    i = 0
    while i < len(line):
        if line[i] == ".":
            if line[i + 1:i + 2] != ".":
                return True
            i += 2
        else:
            i += 1
    return False


def undouble(text):
    return text.replace("..", ".")


class Server:
    """One server process driven through its standard input and output.

    A thread reads the answer lines so that every read can wait with a deadline.
    """

    def __init__(self, path, option_lines, progress, time_limit):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, bufsize=1)
        self.lines = queue.Queue()
        self.errors = []
        self.time_limit = time_limit
        self.restart_clock()
        self.peak_load = None
        threading.Thread(target=self._pump, daemon=True).start()
        threading.Thread(target=self._pump_errors, daemon=True).start()
        self.expect_line("ok")
        self.expect_line(".")
        if option_lines:
            self.send("setOptions\n" + "".join(line + "\n" for line in option_lines) + ".\n")
            self.expect_status()
            self.expect_line(".")
        if progress:
            self.send("getSystemInfo\n")
            self.expect_status()
            self.read_line()
            self.expect_line(".")
            self.peak_load = 0

    def restart_clock(self):
        """Every read from now on waits until time_limit seconds from now at most."""
        self.deadline = time.monotonic() + self.time_limit

    def _pump(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def _pump_errors(self):
        for line in self.process.stderr:
            self.errors.append(line.rstrip("\n"))

    def send(self, text):
        try:
            self.process.stdin.write(text)
            self.process.stdin.flush()
        except BrokenPipeError as e:
            raise ServerError("the server closed its input") from e

    def read_line(self):
        try:
            line = self.lines.get(timeout=max(0.0, self.deadline - time.monotonic()))
        except queue.Empty:
            raise Timeout() from None
        if line is None:
            last = f": {self.errors[-1]}" if self.errors else ""
            raise ServerError(f"the server closed its output{last}")
        return line

    def read_text_field(self):
        lines = []
        while True:
            line = self.read_line()
            lines.append(line)
            if ends_text_field(line):
                return undouble("\n".join(lines)[:-1])

    def expect_line(self, expected):
        line = self.read_line()
        if line != expected:
            raise ServerError(f"expected {expected!r}, got {line!r}")

    def expect_status(self):
        """Reads the status line of an answer; progress reports before it are taken in."""
        line = self.read_line()
        while line == "progress":
            figures = self.read_line().split()
            if self.peak_load is not None and figures:
                self.peak_load = max(self.peak_load, int(figures[0]))
            line = self.read_line()
        if line == "error":
            raise ServerError(self.read_text_field().strip())
        if line != "ok":
            raise ServerError(f"expected 'ok', got {line!r}")

    def load_model(self, document):
        self.send("newXMLSystem3\n" + document + ".\n")
        self.expect_status()
        problems = []
        line = self.read_line()
        while line in ("error", "warning"):
            kind = line
            self.read_text_field()  # the path of the element
            self.read_line()  # line and column numbers
            problems.append(f"{kind}: {self.read_text_field()}")
            line = self.read_line()
        if line != ".":
            raise ServerError(f"expected '.', got {line!r}")
        if self.read_line() != "1":
            raise ServerError("model refused: " + "; ".join(problems))
        self._skip_system_description()

    def _skip_system_description(self):
        self.read_line()  # variable names
        self.expect_line(".")
        self.read_line()  # clock names
        self.expect_line(".")
        while self.read_line() != ".":  # a process name, or the end of the process list
            self.read_line()  # its template
            while self.read_line() != ".":  # a parameter name, or the end of the bindings
                self.read_text_field()
            self.expect_line(".")  # the second closing line of a process in version 3
        self.read_line()  # gantt chart rows
        self.expect_line(".")

    def model_check(self, query):
        """The status letter and the result lines of one query."""
        self.send("modelCheck\n" + query + "\n.\n")
        self.expect_status()
        status = self.read_line()
        result = self.read_text_field()
        trace_lengths = self.read_line()
        if not trace_lengths.startswith("-1"):
            while self.read_line() != ".":  # the trace's states and transitions
                pass
        return status, result

    def peak_resident_kib(self):
        """The high-water mark of the server's memory image (VmHWM), read while it still runs.

        The resource usage that wait4 returns does not do: the exec carries the spawning
        Python process's own peak over into the child's record.
        """
        try:
            with open(f"/proc/{self.process.pid}/status") as status:
                for line in status:
                    if line.startswith("VmHWM:"):
                        return int(line.split()[1])
        except OSError:
            pass
        return None

    def finish(self, kill=False):
        """Ends the process; returns its peak resident set size in KiB when it can be read."""
        peak = self.peak_resident_kib()
        if kill:
            self.process.kill()
        else:
            try:
                self.process.stdin.write("quit\n")
                self.process.stdin.close()
            except BrokenPipeError:
                pass
        self.process.wait()
        return peak
