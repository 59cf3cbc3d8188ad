#!/usr/bin/env python3
"""Peak memory and time of simulation queries with per-instance series, through the real server.

Each row starts one server, loads a model, asks one simulation query, reads its whole answer
(counting its bytes and data records without keeping them), then asks a small query to see that
the server still serves, and reads the server's peak resident set size (VmHWM) before it quits.

Cases:
  spawning N   "simulate N [<=10] {foreach (c : Child) (c.id)}" on a parent that spawns children
               which exit again: about twenty instances a run, each a series of its own that
               holds one trajectory per run, empty outside the run the instance lived in
  walk N       "simulate N [<=100] {x}" on a random walk of x: one series of about two hundred
               points a run, the plain case

    bench/simulate_series.py build/src/server/korvel spawning=10,1000,100000 walk=1000
    bench/simulate_series.py --print spawning      # the model document of one case

A row gives the answer ("T", or "error" with its message), the data records and the bytes of the
result lines, the seconds from sending the query to the end of its answer, the peak resident set
size, and whether the small query after it was answered. The exit status is 1 when a server did
not answer within the time limit or stopped serving.
"""

import argparse
import os
import pathlib
import selectors
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from server_client import ServerError, Timeout, server_and_cases  # noqa: E402

SPAWNING = """<nta>
  <declaration>int[0,9] made;
int n;
dynamic Child(const int[0,3] id);</declaration>
  <template><name>Child</name><parameter>const int[0,3] id</parameter>
    <declaration>clock y; int k;</declaration>
    <location id="c0"><name>A</name><label kind="exponentialrate">1</label></location>
    <location id="c1"><name>B</name><label kind="exponentialrate">1</label></location>
    <init ref="c0"/>
    <transition><source ref="c0"/><target ref="c1"/>
      <label kind="assignment">made = (made + id) % 10, k = k + 1</label></transition>
    <transition><source ref="c1"/><target ref="c1"/>
      <label kind="assignment">exit()</label></transition></template>
  <template><name>Parent</name>
    <location id="p0"><name>L</name><label kind="exponentialrate">2</label></location>
    <init ref="p0"/>
    <transition><source ref="p0"/><target ref="p0"/>
      <label kind="guard">made &lt; 8</label>
      <label kind="assignment">spawn Child(made % 4), n++</label></transition>
    <transition><source ref="p0"/><target ref="p0"/>
      <label kind="guard">made &gt;= 8</label>
      <label kind="assignment">made = 0</label></transition></template>
  <system>system Parent;</system>
</nta>
"""

WALK = """<nta>
  <declaration>int[-100,100] x;</declaration>
  <template><name>Walk</name>
    <location id="w0"><name>L</name><label kind="exponentialrate">2</label></location>
    <init ref="w0"/>
    <transition><source ref="w0"/><target ref="w0"/>
      <label kind="guard">x &lt; 100</label><label kind="assignment">x = x + 1</label></transition>
    <transition><source ref="w0"/><target ref="w0"/>
      <label kind="guard">x &gt; -100</label><label kind="assignment">x = x - 1</label></transition>
  </template>
  <system>system Walk;</system>
</nta>
"""

# name: (model, query for N runs, small query asked after it)
CASES = {
    "spawning": (SPAWNING, "simulate {} [<=10] {{foreach (c : Child) (c.id)}}",
                 "simulate 1 [<=10] {n}"),
    "walk": (WALK, "simulate {} [<=100] {{x}}", "simulate 1 [<=10] {x}"),
}


class Client:
    """The server on binary pipes, read in large blocks: an answer of many millions of lines is
    counted at the speed the server writes it."""

    def __init__(self, path, time_limit):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.buffer = b""
        self.time_limit = time_limit
        self.deadline = time.monotonic() + time_limit
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.process.stdout, selectors.EVENT_READ)
        self.expect(b"ok")
        self.expect(b".")

    def send(self, text):
        self.deadline = time.monotonic() + self.time_limit
        self.process.stdin.write(text.encode())
        self.process.stdin.flush()

    def fill(self):
        """Reads the next block; false at the end of the output."""
        if not self.selector.select(max(0.0, self.deadline - time.monotonic())):
            raise Timeout()
        block = os.read(self.process.stdout.fileno(), 1 << 20)
        self.buffer += block
        return bool(block)

    def line(self):
        while b"\n" not in self.buffer:
            if not self.fill():
                raise ServerError("the server closed its output")
        line, _, self.buffer = self.buffer.partition(b"\n")
        return line

    def expect(self, expected):
        line = self.line()
        if line != expected:
            raise ServerError(f"expected {expected!r}, got {line!r}")

    def text_field(self):
        """The bytes and the data records of a text field, up to its closing "." line; the
        buffer is cut after whole lines only, so it always starts at the start of a line."""
        size = records = 0
        while True:
            if self.buffer.startswith(b".\n"):
                self.buffer = self.buffer[2:]
                return size, records
            end = self.buffer.find(b"\n.\n")
            cut = end + 1 if end >= 0 else self.buffer.rfind(b"\n") + 1
            body, self.buffer = self.buffer[:cut], self.buffer[cut:]
            size += len(body)
            records += body.count(b"\nD ") + body.startswith(b"D ")
            if end >= 0:
                self.buffer = self.buffer[2:]
                return size, records
            if not self.fill():
                raise ServerError("the server closed its output")

    def load(self, document):
        self.send("newXMLSystem3\n" + document + ".\n")
        self.expect(b"ok")
        while self.line() != b"1":  # diagnostics, none expected, then the acceptance line
            pass
        self.line()  # variable names
        self.expect(b".")
        self.line()  # clock names
        self.expect(b".")
        while self.line() != b".":  # a process name, or the end of the process list
            self.line()  # its template
            while self.line() != b".":  # its parameters, none in these models
                pass
            self.expect(b".")
        self.line()  # gantt chart rows
        self.expect(b".")

    def check(self, query):
        """The status letter (or "error" and the message), the data records and the bytes of the
        result lines."""
        self.send("modelCheck\n" + query + "\n.\n")
        first = self.line()
        if first == b"error":
            message = self.line().decode()
            self.expect(b".")
            return "error " + message, 0, 0
        if first != b"ok":
            raise ServerError(f"expected 'ok', got {first!r}")
        status = self.line().decode()
        size, records = self.text_field()
        if not self.line().startswith(b"-1"):
            raise ServerError("a simulation answered a trace")
        return status, records, size

    def finish(self, kill=False):
        """Ends the process; its peak resident set size in KiB, read while it still ran."""
        peak = None
        try:
            with open(f"/proc/{self.process.pid}/status") as status:
                for line in status:
                    if line.startswith("VmHWM:"):
                        peak = int(line.split()[1])
        except OSError:
            pass
        if kill:
            self.process.kill()
        else:
            try:
                self.process.stdin.write(b"quit\n")
                self.process.stdin.close()
            except BrokenPipeError:
                pass
        self.process.wait()
        return peak


def run_once(server_path, case, runs, time_limit):
    model, query, after = CASES[case]
    server = Client(server_path, time_limit)
    try:
        server.load(model)
        start = time.monotonic()
        answer, records, size = server.check(query.format(runs))
        seconds = time.monotonic() - start
        serving = server.check(after)[0] == "T"
        peak = server.finish()
    except (ServerError, Timeout):
        server.finish(kill=True)
        raise
    return answer, records, size, seconds, peak, serving


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("arguments", nargs="*", metavar="SERVER CASE=N[,N...]",
                        help="the server binary, then the cases")
    parser.add_argument("--repeat", type=int, default=1, help="runs per row (default 1)")
    parser.add_argument("--time-limit", type=float, default=600, help="seconds per read")
    parser.add_argument("--print", metavar="CASE", help="print the model of one case instead")
    args = parser.parse_intermixed_args()
    if args.print:
        print(CASES[args.print][0], end="")
        return 0
    server_path, cases = server_and_cases(parser, args.arguments, CASES)

    print("| case | runs | answer | data records | answer MiB | s (median) | peak RSS MiB (median) "
          "| serving after |")
    print("| --- | --- | --- | --- | --- | --- | --- | --- |")
    failed = False
    for case, sizes in cases:
        for runs in sizes:
            times, peaks, row = [], [], None
            for _ in range(args.repeat):
                try:
                    answer, records, size, seconds, peak, serving = run_once(
                        server_path, case, runs, args.time_limit)
                except Timeout:
                    row = f"| {case} | {runs} | timeout | - | - | - | - | - |"
                    break
                except ServerError as e:
                    row = f"| {case} | {runs} | stopped: {e} | - | - | - | - | no |"
                    break
                times.append(seconds)
                if peak is not None:
                    peaks.append(peak / 1024)
                failed = failed or not serving
            if row is None:
                rss = f"{statistics.median(peaks):.1f}" if peaks else "-"
                row = (f"| {case} | {runs} | {answer} | {records} | {size / 2**20:.1f} | "
                       f"{statistics.median(times):.2f} | {rss} | {'yes' if serving else 'no'} |")
            else:
                failed = True
            print(row, flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
