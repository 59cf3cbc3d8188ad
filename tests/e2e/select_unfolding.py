#!/usr/bin/env python3
"""Edges unfolded from selects behave exactly like the same edges written out one by one.

The script writes the select model out into a model without selects: every edge with select
parameters becomes one edge per combination of values, in the order the server unfolds them (the
first parameter varying fastest), with each parameter replaced by its value in the labels. One
session runs on each model and every answer is compared, the edge identities of the written-out
model translated back into the select edge and its values: the transitions offered from every
state that symbolic simulation reaches, and the verdicts and traces of queries under several trace
options and search orders. The server shares the compiled labels of unfolded edges; written out,
each edge is compiled on its own.

usage: select_unfolding.py SERVER MODEL
"""

import collections
import pathlib
import re
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import trace_replay  # noqa: E402

STATE_LIMIT = 200
QUERIES = [
    "E<> P.done",
    "E<> Q.got and m == 1 and n == 3",
    "E<> a[2] == 1 and a[3] == 2",
    "A[] not deadlock",
    "E<> P.busy and x > 2",
    "A[] (P.done imply x >= 1)",
    "sup: n",
    "inf{P.busy}: x",
    "P.busy --> P.idle",
]
# Breadth-first and depth-first searches (a random order would draw differently in each server).
OPTIONS = [dict(trace=1, order=0), dict(trace=2, order=0), dict(trace=1, order=1)]
PARAMETER = re.compile(r"(\w+)\s*:\s*int\[\s*(-?\d+)\s*,\s*(-?\d+)\s*\]")


def combinations(select):
    """The parameter names and every combination of their values, the first varying fastest."""
    ranges = [m.groups() for m in PARAMETER.finditer(select)]
    names = [name for name, _, _ in ranges]
    values = [[]]
    for _, low, high in ranges:
        values = [v + [x] for x in range(int(low), int(high) + 1) for v in values]
    return names, values


def substituted(text, names, values):
    for name, value in zip(names, values):
        text = re.sub(rf"\b{name}\b", str(value) if value >= 0 else f"({value})", text)
    return text


def write_out(model_text):
    """The model without selects, and for each template the select edge and values of each of its
    written-out edges."""
    root = ElementTree.fromstring(model_text)
    origins = {}
    for template in root.iter("template"):
        name = template.find("name").text
        origins[name] = []
        transitions = template.findall("transition")
        for transition in transitions:
            template.remove(transition)
        for number, transition in enumerate(transitions):
            select = next((l for l in transition.findall("label") if l.get("kind") == "select"),
                          None)
            if select is None:
                template.append(transition)
                origins[name].append((number, []))
                continue
            names, all_values = combinations(select.text)
            for values in all_values:
                copy = ElementTree.fromstring(ElementTree.tostring(transition))
                copy.remove(copy.find("label[@kind='select']"))
                for label in copy.findall("label"):
                    label.text = substituted(label.text, names, values)
                template.append(copy)
                origins[name].append((number, values))
    return ElementTree.tostring(root, encoding="unicode") + "\n", origins


def translated(line, process_origins):
    """A transition line of the written-out model with each edge given as the select edge and its
    values: "2 0 5 ; 1 0 ; " becomes "2 0 2 1 0 ; 1 0 ; " when edge 5 of process 0 is value 1, 0
    of edge 2."""
    count, _, rest = line.partition(" ")
    parts = [count + " "]
    for group in rest.split(";")[:-1]:
        process, edge = (int(v) for v in group.split())
        number, values = process_origins[process][edge]
        parts.append(" ".join(str(v) for v in [process, number, *values]) + " ; ")
    return "".join(parts)


def session(binary, model_path, translate):
    """Every answer of the session, as a list of texts, and the number of states reached."""
    server = trace_replay.Server(binary)
    server.load(model_path)
    answers = []
    initial = server.initial_state()
    seen, queue = {initial.text}, collections.deque([initial])
    while queue and len(seen) < STATE_LIMIT:
        state = queue.popleft()
        for offer in server.transitions(state):
            transition = translate(offer.transition) if offer.transition is not None else None
            target = offer.target.text if offer.target is not None else None
            answers.append(f"{state.text}{offer.kind} {transition}\n{target}")
            if offer.target is not None and offer.target.text not in seen:
                seen.add(offer.target.text)
                queue.append(offer.target)
    for options in OPTIONS:
        server.set_options(**options)
        for query in QUERIES:
            letter, trace = server.check(query)
            steps = [] if trace is None else [translate(t) for t in trace.transitions]
            states = [] if trace is None else [s.text for s in trace.states]
            answers.append(f"{options} {query}: {letter} {steps} {states}")
    server.close()
    return answers, len(seen)


def main():
    binary, model_path = sys.argv[1], pathlib.Path(sys.argv[2])
    text, origins = write_out(model_path.read_text())
    with tempfile.TemporaryDirectory() as folder:
        written = pathlib.Path(folder) / "written_out.xml"
        written.write_text(text)
        process_origins = [origins["P"], origins["Q"]]
        separate, _ = session(binary, written, lambda line: translated(line, process_origins))
    shared, states = session(binary, model_path, lambda line: line)
    faults = []
    if states < 20:
        faults.append(f"only {states} states reached: the model no longer exercises the selects")
    if not any("0 0 4 ; " in answer for answer in shared):
        faults.append("no transition of the first select edge with the value 4 was offered")
    for k, (a, b) in enumerate(zip(shared, separate)):
        if a != b:
            faults.append(f"answer {k} differs:\n--- unfolded\n{a}\n--- written out\n{b}")
    if len(shared) != len(separate):
        faults.append(f"{len(shared)} answers against {len(separate)}")
    for fault in faults[:10]:
        print(fault)
    print(f"{len(shared)} answers compared over {states} states, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
