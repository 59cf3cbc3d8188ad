#!/usr/bin/env python3
"""Places every kind of declaration in every scope that takes it and loads each model into the
real server.

The models share one skeleton: global declarations, a plain template P, a template R with
reference and constant parameters, a dynamic template D (declared globally, spawned once by P),
and a system block that instantiates R and lists the processes. Each scope (the global
declarations, P's declarations, R's declarations, D's declarations and the system block) declares
a few things of its own, and a construct placed in a scope names things of that scope or of any
other: a declaration of each form of the declaration language (variables of every type, prefix,
array and initialiser form, type names, records, functions, templates, before and after updates,
instantiations, channel priorities, dynamic templates) and, in the system block, process
priorities, progress measures, gantt charts and input/output declarations; selects, guards,
synchronisations, spawn and exit go on an edge of P.

Each model must be answered as a load: either refused with error entries that each name a place
(a path and four numbers), the server serving on, or accepted, in which case a query is answered
too. An internal error, a signal, an exit or a stuck server is a fault. A name of another scope
is usually not visible where it is used: then the load is refused with "$Unknown_identifier",
which is also an answer.

The models are loaded into one server in turn, each answered as by a fresh server (see
serial_server.py).

The default run loads one model per scope, construct and naming choice; --seed N with --count K
also loads K random models that each put several constructs into random scopes. --jobs J shares
the models among J servers at once.

usage: load_declaration_scopes.py SERVER [--seed N --count K] [--jobs J]
"""

import argparse
import concurrent.futures
import itertools
import random
import re
import sys
from xml.sax.saxutils import escape

import serial_server


SCOPES = ["global", "P", "R", "D", "system"]

# What each scope declares of its own, and the names it offers by kind: integer values ("int"),
# assignable integers ("var"), channels ("chan"), channel arrays ("chans"), functions returning an
# int ("fun"), void functions ("proc") and type names ("type").
OWN_DECLARATIONS = {
    "global": "int gi; int ga[2]; const int GN = 1; chan gc; urgent chan gu; broadcast chan gb; "
              "chan gca[2]; clock gx; meta int gm; typedef int[0,1] GT; typedef scalar[2] GS; "
              "int gf(int v) { return v; } void gw() { gi = 1; }",
    "P": "int pi; const int PN = 1; chan pc; chan pca[2]; clock px; typedef int[0,1] PT; "
         "typedef scalar[2] PS; "
         "int pf(int v) { return v; } void pw() { pi = 1; }",
    "R": "int ri; const int RN = 1; chan rc; chan rca[2]; typedef int[0,1] RT; "
         "int rf(int v) { return v + k; } void rw() { r = 1; }",
    "D": "int di; const int DN = 1; chan dc; int df(int v) { return v + a; } void dw() { di = a; }",
    "system": "int si; const int SN = 1; chan sc; chan sca[2]; typedef int[0,1] ST; "
              "typedef scalar[2] SS; "
              "int sf(int v) { return v; } void sw() { si = 1; }",
}
R_PARAMETERS = "int &r, const int k, chan &c, urgent chan &uc, const int[0,1] kr, int val"
D_PARAMETERS = "int a"

NAMES = {
    "int": {"global": ["gi", "GN", "gf(1)"], "P": ["pi", "PN", "pf(1)"],
            "R": ["ri", "RN", "r", "k", "kr", "val", "rf(1)"], "D": ["di", "DN", "a", "df(1)"],
            "system": ["si", "SN", "sf(1)"]},
    "var": {"global": ["gi", "gm"], "P": ["pi"], "R": ["ri", "r", "val"], "D": ["di", "a"],
            "system": ["si"]},
    "chan": {"global": ["gc", "gu", "gb", "gca[GN]"], "P": ["pc", "pca[PN]"],
             "R": ["rc", "c", "uc", "rca[k]", "rca[kr]", "gca[k]", "gca[RN]"],
             "D": ["dc", "gca[a]"], "system": ["sc", "sca[SN]", "gca[SN]"]},
    "chans": {"global": ["gca"], "P": ["pca"], "R": ["rca"], "D": [], "system": ["sca"]},
    "proc": {"global": ["gw()"], "P": ["pw()"], "R": ["rw()"], "D": ["dw()"],
             "system": ["sw()"]},
    "type": {"global": ["GT", "GS"], "P": ["PT", "PS"], "R": ["RT"], "D": [],
             "system": ["ST", "SS"]},
}

# The constructs of the declaration language, with the kinds of names their holes take. A hole is
# written {kind} or {kind2} (a second name of the same kind); {n} makes the declared names unique.
DECLARATIONS = [
    "int v{n} = {int};",
    "int v{n}[{int}];",
    "int[0,{int}] v{n};",
    "const int v{n} = {int};",
    "bool v{n} = {int};",
    "double v{n} = {int};",
    "meta int v{n} = {int};",
    "int v{n}[2] = {{ {int}, 0 }};",
    "struct {{ int f; bool g; }} v{n} = {{ f: {int}, g: true }};",
    "chan v{n}[{int}];",
    "urgent broadcast chan v{n}[{int}];",
    "scalar[{int}] v{n};",
    "int v{n}[{type}];",
    "{type} v{n};",
    "const {type} v{n} = 0;",
    "clock v{n}; int w{n} = {int};",
    "typedef int[0,{int}] T{n}; T{n} v{n};",
    "typedef struct {{ int f[{int}]; }} T{n}; T{n} v{n};",
    "int f{n}() {{ return {int}; }}",
    "bool f{n}() {{ return forall (i : int[0,{int}]) i >= 0; }}",
    "void f{n}() {{ {var} = {int}; }}",
    "int f{n}(int &x) {{ int y = {int}; x = y; return x; }}",
    "void f{n}() {{ {proc}; }}",
    "void f{n}() {{ spawn D({int}); }}",
    "process Q{n}(const int x) {{ int w = x; state s; init s; "
    "trans s -> s {{ assign w = {int}; }}; }}",
    "before_update {{ {var} = {int} }}",
    "after_update {{ {var} = {int} }}",
    "before_update {{ {proc} }}",
    "after_update {{ {var} = sum (i : int[0,{int}]) i }}",
    "I{n} = H({int}, {var}, {chan});",
    "I{n}(const int[0,{int}] i) = H(i, gi, gc);",
    "chan priority {chan};",
    "chan priority {chan} < {chan2};",
    "chan priority default < {chan};",
    "chan priority {chans}, {chan} < default;",
    "dynamic E{n}(int x);",
]

# Constructs only the system block takes, after its system line.
SYSTEM_LEVEL = [
    "progress {{ {int} : {int}; }}",
    "progress {{ {int}; }}",
    "gantt {{ G{n}: {int} > 0 -> {int}; }}",
    "gantt {{ G{n}(i : int[0,{int}]): i == {int} -> 1, for (j : int[0,1]) j < {int} -> j; }}",
    "IO Rr {{ {chan}? }}",
    "IO P {{ {chan}! }}",
]

# Labels of P's edge (which P takes after it has spawned D), and invariants of the location it
# leads to.
EDGE_LABELS = [
    ("guard", "{int} >= 0"),
    ("guard", "spawn D({int}) == 1"),
    ("assignment", "{var} = {int}"),
    ("assignment", "spawn D({int})"),
    ("assignment", "ga[spawn D({int})] = 1"),
    ("synchronisation", "{chan}!"),
    ("synchronisation", "gca[spawn D({int})]!"),
    ("select", "s : int[0,{int}]"),
    ("assignment", "exit()"),
    ("invariant", "px <= {int}"),
    ("invariant", "ga[{int}] == 0"),
    ("invariant", "spawn D({int}) == 1"),
]

SYSTEM_LINES = ["system P, Rr;", "system P < Rr;", "system Rr < P;", "system P, Rr, I;"]

QUERY = "E<> true"


def template(name, parameters, declarations, edges):
    """A template with a location l0 (and l1 for D, which leaves through exit, and for P)."""
    labels = "".join(f'<label kind="{kind}">{escape(text)}</label>' for kind, text in edges
                     if kind != "invariant")
    invariants = " && ".join(f"({text})" for kind, text in edges if kind == "invariant")
    text = (f"<template><name>{name}</name><parameter>{escape(parameters)}</parameter>"
            f"<declaration>{escape(declarations)}</declaration>"
            f'<location id="{name}0"><name>l0</name></location>')
    if name == "D":
        text += f'<location id="D1"><name>l1</name></location><init ref="D0"/>'
        text += (f'<transition><source ref="D0"/><target ref="D1"/>{labels}'
                 f'<label kind="assignment">exit()</label></transition>')
    elif name == "P":
        invariant = f'<label kind="invariant">{escape(invariants)}</label>' if invariants else ""
        text += f'<location id="P1"><name>l1</name>{invariant}</location><init ref="P0"/>'
        text += (f'<transition><source ref="P0"/><target ref="P1"/>'
                 f'<label kind="assignment">spawn D(1)</label></transition>')
        if labels:
            text += f'<transition><source ref="P1"/><target ref="P1"/>{labels}</transition>'
    else:
        text += f'<init ref="{name}0"/>'
        if labels:
            text += (f'<transition><source ref="{name}0"/><target ref="{name}0"/>{labels}'
                     '</transition>')
    return text + "</template>"


def document(placed, edges, system_level, system_line):
    """A model with the constructs `placed` (scope -> list of texts) added to each scope."""
    parts = {scope: OWN_DECLARATIONS[scope] + " " + " ".join(placed.get(scope, []))
             for scope in SCOPES}
    globals_text = "dynamic D(int a); " + parts["global"]
    helper = template("H", "const int p, int &q, chan &hc", "", [])
    system_text = (f"{parts['system']} Rr = R(gi, 1, gc, gu, 0, 2); I = H(1, gi, gc);\n"
                   f"{system_line}\n{' '.join(system_level)}")
    return ("<nta>"
            f"<declaration>{escape(globals_text)}</declaration>"
            + helper
            + template("P", "", parts["P"], edges)
            + template("R", R_PARAMETERS, parts["R"], [])
            + template("D", D_PARAMETERS, parts["D"], [])
            + f"<system>{escape(system_text)}</system></nta>")


def fill(text, names, n):
    """The construct with its holes filled from `names` (kind -> name), its own names numbered."""
    values = {"n": n}
    for kind in NAMES:
        values[kind] = names.get(kind, "")
        values[kind + "2"] = names.get(kind + "2", names.get(kind, ""))
    return text.format(**values)


def holes(text):
    return sorted({kind.rstrip("2") for kind in re.findall(r"(?<!\{)\{(\w+)\}", text)} - {"n"})


def naming_choices(text, scope):
    """One filling per scope a name may come from: each hole takes a name of that scope (the
    first one of its kind, or, for a second choice, each name of that kind in the own scope)."""
    kinds = holes(text)
    choices = []
    for source in SCOPES:
        pools = [NAMES[kind][source] for kind in kinds]
        if not all(pools):
            continue
        if source == scope or (scope in ("R", "D") and source == "global"):
            for combination in itertools.product(*pools):
                choices.append(dict(zip(kinds, combination)))
        else:
            choices.append(dict(zip(kinds, [pool[0] for pool in pools])))
    if not kinds:
        choices.append({})
    return choices


def systematic_models():
    """(label, document) for each scope, construct and naming choice."""
    models = []
    n = 0
    for scope in SCOPES:
        for text in DECLARATIONS:
            for names in naming_choices(text, scope):
                n += 1
                construct = fill(text, names, n)
                line = SYSTEM_LINES[0]
                if construct.startswith(f"I{n}"):
                    line = f"system P, Rr, I{n};"
                models.append((f"{scope}: {construct}",
                               document({scope: [construct]}, [], [], line)))
    for text in SYSTEM_LEVEL:
        for names in naming_choices(text, "system"):
            n += 1
            construct = fill(text, names, n)
            models.append((f"system level: {construct}",
                           document({}, [], [construct], SYSTEM_LINES[0])))
    for kind, text in EDGE_LABELS:
        for names in naming_choices(text, "P"):
            label = fill(text, names, 0)
            models.append((f"edge of P: {label}", document({}, [(kind, label)], [],
                                                          SYSTEM_LINES[0])))
    for line in SYSTEM_LINES:
        models.append((f"system line: {line}", document({}, [], [], line)))
    return models


def random_names(rng, scope):
    """A name of each kind (and a second one): mostly one visible in the scope, so that most
    models load, sometimes one of any scope."""
    visible = [scope, "global"] if scope != "global" else ["global"]
    names = {}
    for kind in NAMES:
        for key in (kind, kind + "2"):
            sources = visible if rng.random() < 0.9 else SCOPES
            pool = [name for source in sources for name in NAMES[kind][source]]
            names[key] = rng.choice(pool) if pool else "gi"
    return names


def random_model(rng, index):
    placed = {}
    label = []
    for n in range(rng.randint(1, 4)):
        scope = rng.choice(SCOPES)
        construct = fill(rng.choice(DECLARATIONS), random_names(rng, scope), index * 10 + n)
        placed.setdefault(scope, []).append(construct)
        label.append(f"{scope}: {construct}")
    system_level = []
    for n in range(rng.randint(0, 2)):
        construct = fill(rng.choice(SYSTEM_LEVEL), random_names(rng, "system"), index * 10 + 8 + n)
        system_level.append(construct)
        label.append(f"system level: {construct}")
    edges = []
    for _ in range(rng.randint(0, 2)):
        kind, text = rng.choice(EDGE_LABELS)
        edges.append((kind, fill(text, random_names(rng, "P"), 0)))
        label.append(f"edge of P: {edges[-1][1]}")
    line = rng.choice(SYSTEM_LINES)
    return " | ".join(label), document(placed, edges, system_level, line)


LOAD_ANSWER = re.compile(
    r"ok\n((?:(?:error|warning)\n.*\n\d+ \d+ \d+ \d+\n.*\n)*)\.\n([01])\n")
ENTRY = re.compile(r"(error|warning)\n(.*)\n(\d+) (\d+) (\d+) (\d+)\n(.*)\n")


def transcript(model):
    return f"newXMLSystem3\n{model}\n.\nmodelCheck\n{QUERY}\n.\nversion\n"


def accepted(run):
    """Whether the server's answers (load, query, version) show the model accepted."""
    return run is not None and bool(
        re.match(r"ok\n\.\nok\n(?:.*\n)*?\.\n1\n", run.stdout.decode(errors="replace")))


def answer_problems(run):
    if run.returncode != 0:
        return [f"exit status {run.returncode}: {run.stdout[-300:]!r}"]
    out = run.stdout.decode(errors="replace")
    if not out.startswith("ok\n.\n"):
        return [f"no greeting: {out[:200]!r}"]
    answer = LOAD_ANSWER.match(out, 5)
    if answer is None:
        return [f"not answered as a load: {out[5:400]!r}"]
    rest = out[answer.end():]
    entries = ENTRY.findall(answer.group(1))
    errors = [entry for entry in entries if entry[0] == "error"]
    if answer.group(2) == "0":
        if not errors:
            return ["refused without an error entry"]
        if not rest.startswith("error\nNo system received.\n"):
            return [f"the query after a refused load answered {rest[:200]!r}"]
        return []
    if errors:
        return ["accepted with error entries"]
    if run.stderr:
        return [f"accepted, with standard error output {run.stderr[:200]!r}"]
    query = re.search(r"\n\.\nok\n([TF])\n", rest)
    if query is None:
        return [f"the query was not answered: {rest[-400:]!r}"]
    if not rest.endswith("ok\nKORVEL version " + rest.split("ok\nKORVEL version ")[-1]):
        return [f"version was not answered: {rest[-200:]!r}"]
    return []


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("server")
    parser.add_argument("--seed", type=int)
    parser.add_argument("--count", type=int, default=0)
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()
    models = systematic_models()
    if args.seed is not None:
        rng = random.Random(args.seed)
        models += [random_model(rng, i) for i in range(args.count)]
    failed = 0
    loaded = 0
    shares = [[transcript(model) for _, model in models[j::args.jobs]] for j in range(args.jobs)]
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        answers = list(pool.map(
            lambda share: serial_server.answer_in_turn(args.server, share, answer_problems), shares))
    ordered = [answers[i % args.jobs][i // args.jobs] for i in range(len(models))]
    for (label, _), (run, problems) in zip(models, ordered):
        loaded += accepted(run)
        for problem in problems:
            failed += 1
            print(f"{label}: {problem}")
    print(f"{len(models)} models ({loaded} accepted), {failed} problems")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
