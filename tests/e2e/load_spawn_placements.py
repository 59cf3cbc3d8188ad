#!/usr/bin/env python3
"""A spawn placed in every kind of code, each model loaded into one real server in turn.

Code that runs only inside an update (the update itself, the local initialisers, assertions and
quantifier bodies of the functions it calls, a quantifier body in the update) may create
processes: the model loads, and the count of children is checked against what the placement
implies. In each model a process P takes its edge every two time units and each child exits three
time units after it was created, so a placement that creates k children per transition has 2k of
them at time 4 and never more within five time units: E[<=5; 2](max: numOf(Child)) is 2k, and
every run reaches 2k by time 5 but none before time 4.

Code that only reads the state (a guard, an invariant, a query, a global initialiser, a quantifier
body in one of them) refuses a spawn, also one that a function it calls holds where that function
alone would load. A refused model or query is answered "error" with the refusal and the server
serves the next model.

usage: load_spawn_placements.py SERVER
"""

import re
import subprocess
import sys
from xml.sax.saxutils import escape

from result_blocks import estimate, largest, never, query_answers, refused
from time_limits import scaled

TIME_LIMIT_SECONDS = scaled(60)

FUNCTIONS = ("int g(int i) { spawn Child(i); return 1; } int h(int i) { return g(i) + 0; } "
             "int quiet(int i) { return 1; }")


def model(declarations="", update="x = 0", guard="x >= 2", invariant="x <= 2", initialiser="0"):
    """P's edge and location carry the labels; m's initialiser and the declarations follow
    FUNCTIONS."""
    return (
        "<nta><declaration>dynamic Child(int p); clock x; int n; "
        f"{escape(FUNCTIONS)} int m = {escape(initialiser)}; {escape(declarations)}"
        "</declaration>"
        "<template><name>Child</name><parameter>int p</parameter><declaration>clock y;"
        '</declaration><location id="c0"><label kind="invariant">y &lt;= 3</label></location>'
        '<location id="c1"/><init ref="c0"/><transition><source ref="c0"/><target ref="c1"/>'
        '<label kind="guard">y &gt;= 3</label><label kind="assignment">exit()</label>'
        "</transition></template>"
        '<template><name>P</name><location id="a"><label kind="invariant">'
        f'{escape(invariant)}</label></location><init ref="a"/><transition><source ref="a"/>'
        f'<target ref="a"/><label kind="guard">{escape(guard)}</label>'
        f'<label kind="assignment">{escape(update)}</label></transition></template>'
        "<system>system P;</system></nta>")


# (placement, model, children created per transition)
LOADS = [
    ("spawn as the update", model(update="x = 0, spawn Child(1)"), 1),
    ("local initialiser", model("void f() { int id = spawn Child(1); n = id; }", "x = 0, f()"), 1),
    ("local initialiser by a call",
     model("void f() { int v = g(1); n = v; }", "x = 0, f()"), 1),
    ("local initialiser by nested calls",
     model("void f() { int v = h(1); n = v; }", "x = 0, f()"), 1),
    ("local initialiser of an inner block",
     model("void f() { if (n >= 0) { int v = g(1); n = v; } }", "x = 0, f()"), 1),
    ("assignment of a call", model("void f() { int v; v = g(1); n = v; }", "x = 0, f()"), 1),
    ("assertion", model("void f() { assert(g(1) == 1); }", "x = 0, f()"), 1),
    ("assertion by nested calls", model("void f() { assert(h(1) == 1); }", "x = 0, f()"), 1),
    ("two calls in an update", model(update="x = 0, n = g(0) + g(1)"), 2),
    ("sum body in an update", model(update="x = 0, n = sum (i : int[0,1]) g(i)"), 2),
    ("sum body by nested calls", model(update="x = 0, n = sum (i : int[0,2]) h(i)"), 3),
    ("forall body in an update",
     model(update="x = 0, n = (forall (i : int[0,1]) g(i) == 1) ? 1 : 0"), 2),
    ("sum body in a function",
     model("int s() { return sum (i : int[0,1]) g(i); }", "x = 0, n = s()"), 2),
]

# (placement, model, refusals of the load): code that only reads the state reaching a spawn
# through a function that an update may call, or holding one in place; and a write, which code
# that runs only inside an update refuses as before.
LOCAL = "int f() { int v = g(1); return v; } "
ASSERTS = "int f() { assert(g(1) == 1); return 1; } "
REFUSED_LOADS = [
    ("guard calling a function whose local initialiser spawns",
     model(LOCAL, guard="x >= 2 && f() == 1"), ["$Guard_must_be_side-effect_free"]),
    ("invariant calling a function whose assertion spawns",
     model(ASSERTS, invariant="x <= 2 && f() == 1"), ["$Invariant_must_be_side-effect_free"]),
    ("quantifier body in a guard",
     model(guard="x >= 2 && exists (i : int[0,1]) g(i) == 1"),
     ["$Expression_must_be_side-effect_free", "$Guard_must_be_side-effect_free"]),
    ("global initialiser", model(initialiser="spawn Child(1)"),
     ["$Initialiser_must_be_side-effect_free"]),
    ("write in a local initialiser of a function called from an update",
     model("int w() { int v = n++; return v; } void f() { n = w(); }", "x = 0, f()"),
     ["$Initialiser_must_be_side-effect_free"]),
]

# Queries on a model that loads, each answered by the server that answered the ones before.
QUERY_MODEL = model(ASSERTS + "void u() { int v = g(1); n = v; }", "x = 0, u()")
QUERIES = [
    ("E<> f() == 1", refused("$Property_must_be_side-effect_free.")),
    ("Pr[<=5](<> exists (i : int[0,1]) g(i) > i)",
     refused("$Expression_must_be_side-effect_free.")),
    ("E[<=5; 2](max: n + f())", refused("$Property_must_be_side-effect_free.")),
    ("E[<=5; 2](max: numOf(Child) + quiet(1))", largest(3)),
]


def children_checks(per_transition):
    """The queries of a model that loads and what each must answer."""
    most = 2 * per_transition
    return [("E[<=5; 2](max: numOf(Child))", largest(most)),
            (f"Pr[<=5](<> numOf(Child) == {most})", estimate(1.0)),
            (f"Pr[<=3](<> numOf(Child) >= {most})", never)]


def mark(index):
    """An unknown command that ends the answers of transcript `index`."""
    return f"mark{index}"


def transcript(index, document, queries):
    text = f"newXMLSystem3\n{document}\n.\n"
    text += "".join(f"modelCheck\n{query}\n.\n" for query in queries)
    return text + mark(index) + "\n"


def load_errors(answers):
    """The messages of the error entries of a load's answer."""
    return re.findall(r"^error\n/nta[^\n]*\n[0-9 ]+\n([^\n]*)\.\n", answers, re.M)


def main():
    server = sys.argv[1]
    sessions = ([(name, document, children_checks(k), []) for name, document, k in LOADS] +
                [(name, document, [], errors) for name, document, errors in REFUSED_LOADS] +
                [("queries", QUERY_MODEL, QUERIES, [])])
    text = "".join(transcript(i, document, [query for query, _ in checks])
                   for i, (_, document, checks, _) in enumerate(sessions))
    run = subprocess.run([server], input=(text + "quit\n").encode(), capture_output=True,
                         timeout=TIME_LIMIT_SECONDS)
    if run.returncode != 0 or run.stderr:
        print(f"status {run.returncode}, standard error {run.stderr!r}")
        return 1
    output = run.stdout.decode()
    problems = 0
    for i, (name, _, checks, errors) in enumerate(sessions):
        ending = f"error\n{mark(i)}: Unknown command.\n"
        answers, found, output = output.partition(ending)
        if not found:
            print(f"{name}: no answer")
            return 1
        got_errors = load_errors(answers)
        if got_errors != errors:
            problems += 1
            print(f"{name}: load answered {got_errors}, expected {errors}")
            continue
        # The load's error entries are no query answers.
        got = query_answers(re.sub(r"^error\n/nta[^\n]*\n", "", answers, flags=re.M))
        if len(got) != len(checks):
            problems += 1
            print(f"{name}: {len(got)} answers to {len(checks)} queries:\n{answers}")
            continue
        for (query, check), (head, status, lines) in zip(checks, got):
            if getattr(check, "expects_error", False):
                problem = check(head, lines)
            else:
                problem = f"answered {lines}" if head == "error" else check(status, lines)
            if problem:
                problems += 1
                print(f"{name}: {query}: {problem}")
    print(f"{len(sessions)} models, {problems} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
