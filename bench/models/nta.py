"""Writes networks of timed automata as model documents (the <nta> XML format).

A model is a list of templates plus global declarations and a system line; each template lists
its locations (the first one is the initial location unless another is named) and its edges.
Text is escaped here, so labels are written as they read: "x <= 5", "a && b".

    t = Template("P", parameter="const id_t id", declaration="clock x;")
    t.location("idle")
    t.location("cs", invariant="x <= 2")
    t.edge("idle", "cs", guard="x > 1", assignment="x = 0")
    document(declaration="const int N = 2;", templates=[t], system="system P;")
"""

from xml.sax.saxutils import escape

EDGE_LABELS = ("select", "guard", "synchronisation", "assignment")


class Template:
    def __init__(self, name, parameter="", declaration=""):
        self.name = name
        self.parameter = parameter
        self.declaration = declaration
        self.locations = []  # (name, invariant, kind) with kind "", "urgent" or "committed"
        self.edges = []  # (source, target, {label kind: text})
        self.initial = None

    def location(self, name, invariant="", kind="", initial=False):
        assert kind in ("", "urgent", "committed"), kind
        self.locations.append((name, invariant, kind))
        if initial or self.initial is None:
            self.initial = name

    def edge(self, source, target, **labels):
        unknown = set(labels) - set(EDGE_LABELS)
        assert not unknown, unknown
        self.edges.append((source, target, labels))

    def xml(self):
        ids = {name: f"{self.name}_{i}" for i, (name, _, _) in enumerate(self.locations)}
        out = ["  <template>", f"    <name>{escape(self.name)}</name>"]
        if self.parameter:
            out.append(f"    <parameter>{escape(self.parameter)}</parameter>")
        if self.declaration:
            out.append(f"    <declaration>{escape(self.declaration)}</declaration>")
        for name, invariant, kind in self.locations:
            out.append(f'    <location id="{ids[name]}">')
            out.append(f"      <name>{escape(name)}</name>")
            if invariant:
                out.append(f'      <label kind="invariant">{escape(invariant)}</label>')
            if kind:
                out.append(f"      <{kind}/>")
            out.append("    </location>")
        out.append(f'    <init ref="{ids[self.initial]}"/>')
        for source, target, labels in self.edges:
            out.append("    <transition>")
            out.append(f'      <source ref="{ids[source]}"/>')
            out.append(f'      <target ref="{ids[target]}"/>')
            for kind in EDGE_LABELS:
                if labels.get(kind):
                    out.append(f'      <label kind="{kind}">{escape(labels[kind])}</label>')
            out.append("    </transition>")
        out.append("  </template>")
        return "\n".join(out)


def document(declaration, templates, system, comment=""):
    """The whole model document; `system` holds the instantiations and the system line."""
    out = ['<?xml version="1.0" encoding="utf-8"?>']
    if comment:
        out.append(f"<!-- {comment} -->")
    out.append("<nta>")
    out.append(f"  <declaration>{escape(declaration)}</declaration>")
    out.extend(t.xml() for t in templates)
    out.append(f"  <system>{escape(system)}</system>")
    out.append("</nta>")
    return "\n".join(out) + "\n"


def main(family, argv):
    """Command line of a family script: the model for a size, or one of its queries."""
    import argparse

    parser = argparse.ArgumentParser(description=family.__doc__.splitlines()[0])
    parser.add_argument("n", type=int, help=f"size (at least {family.MIN_N})")
    parser.add_argument("--query", choices=("safety", "reachability"),
                        help="print this query instead of the model")
    args = parser.parse_args(argv)
    if args.n < family.MIN_N:
        parser.error(f"the size must be at least {family.MIN_N}")
    if args.query:
        print(family.queries(args.n)[args.query])
    else:
        print(family.model(args.n), end="")
