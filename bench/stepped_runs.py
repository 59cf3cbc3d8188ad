#!/usr/bin/env python3
"""Processor time of stochastic runs in steps of delta time, through the real server.

One process P waits in Wait under an invariant that closes at 1500.5 and may leave for Out from
x = 1400 on; the time step is 0.01 and the query "Pr[<=3000](<> P.Out)" (36 runs, every one of
about 150,000 steps). The cases differ only in how the invariant is written:

  plain     x <= 1500.5 && d <= 1.0   a clock constraint; the double d (0, never changed) makes
                                      the model run in steps, as the others do
  times     x * 1.0 <= 1500.5         comparisons that read the clock's value, each of a closed
  reversed  1500.5 >= x               form: the clock constraint they amount to
  divided   x / 2.0 <= 750.25
  variable  x <= b                    (double b = 1500.5)
  sqrt      sqrt(x) <= 38.7363        no closed form: the turn is searched for by reading values

Each row starts one server per repetition, sends the whole session (model, options, query, quit)
and takes the server's own processor time (user + system, from the operating system's accounting
of the finished process); the answer must be the interval "[0.902606,1]". With --vs a second
server runs each case in turn with the first (A B A B ...), and the row adds the median of the
pairwise ratios A/B. Every row also gives its median over the median of "plain" on the same
server: the cost of the form against the constraint.

    bench/stepped_runs.py build/src/server/korvel
    bench/stepped_runs.py --repeat 5 --vs /path/to/other/korvel build/src/server/korvel times plain
    bench/stepped_runs.py --print times > session.txt   # the session of one case, for a timer

The exit status is 1 when an answer is not the expected one.
"""

import argparse
import statistics
import sys

import process_time

MODEL = """<nta>
  <declaration>clock x;
double d = 0.0;
double b = 1500.5;</declaration>
  <template><name>P</name>
    <location id="p0"><name>Wait</name><label kind="invariant">{}</label></location>
    <location id="p1"><name>Out</name></location><init ref="p0"/>
    <transition><source ref="p0"/><target ref="p1"/><label kind="guard">x &gt;= 1400</label>
    </transition>
  </template>
  <system>system P;</system>
</nta>
"""

CASES = {
    "plain": "x &lt;= 1500.5 &amp;&amp; d &lt;= 1.0",
    "times": "x * 1.0 &lt;= 1500.5",
    "reversed": "1500.5 &gt;= x",
    "divided": "x / 2.0 &lt;= 750.25",
    "variable": "x &lt;= b",
    "sqrt": "sqrt(x) &lt;= 38.7363",
}

OPTIONS = "statistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 0 4000 0.01"
QUERY = "Pr[<=3000](<> P.Out)"


def session(case):
    return (f"newXMLSystem3\n{MODEL.format(CASES[case])}.\nsetOptions\n{OPTIONS}\n.\n"
            f"modelCheck\n{QUERY}\n.\nquit\n")


def answered(output):
    """Whether the query's answer is the interval of 36 runs that all reach Out (a text field
    doubles its dots)."""
    return "R [0..902606,1]" in output


def processor_seconds(server, text):
    """The server's user + system seconds for the whole session, and whether it answered right."""
    seconds, status, output = process_time.processor_seconds(server, text)
    return seconds, status == 0 and answered(output)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("server", nargs="?", help="the server binary")
    parser.add_argument("cases", nargs="*", help=f"cases to run (default all: {list(CASES)})")
    parser.add_argument("--repeat", type=int, default=3, help="sessions per row (default 3)")
    parser.add_argument("--vs", metavar="SERVER", help="a second server, run in turn with the first")
    parser.add_argument("--print", metavar="CASE", choices=CASES,
                        help="print the session of one case instead")
    args = parser.parse_args()
    if args.print:
        print(session(args.print), end="")
        return 0
    if not args.server:
        parser.error("give the server binary")
    cases = args.cases or list(CASES)
    for case in cases:
        if case not in CASES:
            parser.error(f"unknown case {case}; the cases: {list(CASES)}")

    medians = {}
    rows = []
    wrong = False
    for case in cases:
        mine, other, ratios = [], [], []
        for _ in range(args.repeat):
            seconds, right = processor_seconds(args.server, session(case))
            mine.append(seconds)
            wrong = wrong or not right
            if args.vs:
                theirs, right = processor_seconds(args.vs, session(case))
                other.append(theirs)
                ratios.append(seconds / theirs)
                wrong = wrong or not right
        medians[case] = (statistics.median(mine), statistics.median(other) if other else None)
        rows.append((case, ratios))

    head = "| case | CPU s (median) | against plain |"
    if args.vs:
        head += " --vs CPU s (median) | --vs against plain | ratio A/B (median of pairs) |"
    print(head)
    print("|" + " --- |" * (head.count("|") - 1))
    for case, ratios in rows:
        a, b = medians[case]
        line = f"| {case} | {a:.2f} | "
        line += f"{a / medians['plain'][0]:.2f} |" if "plain" in medians else "- |"
        if args.vs:
            line += f" {b:.2f} | "
            line += f"{b / medians['plain'][1]:.2f} |" if "plain" in medians else "- |"
            line += f" {statistics.median(ratios):.2f} |"
        print(line)
    if wrong:
        print("an answer was not the expected interval", file=sys.stderr)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
