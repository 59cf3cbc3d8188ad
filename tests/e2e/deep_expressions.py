#!/usr/bin/env python3
"""Models and queries holding flat chains of operators, generated here, served by the real server.

A chain such as 1 + 1 + ... + 1 is as deep as it is long. Sums of 1,500 and of 100,000 terms, a
guard of 30,000 clock constraints, an update of 100,000 assignments and a query of 100,000 terms
each load and answer their queries, none of them in time growing with the square of its length; a chain deeper than the bound is refused with the depth
message, and the same server then loads the next model and answers it. Under an address-space
limit too small for the full stack reserve the bound is lower, and a chain past it is refused there
too, never overflowing the stack (--no-address-limit leaves that out, for sanitizer builds).

usage: deep_expressions.py SERVER [--no-address-limit]
"""

import resource
import subprocess
import sys

from time_limits import scaled

TIME_LIMIT_SECONDS = scaled(120)
BOUND = 250000
GREETING = b"ok\n.\n"
TRUE = b"ok\nT\n.\n-1 0 \n"


def chain(first, operator, term, count):
    """first, then count - 1 times the operator and the term."""
    return first + f" {operator} {term}" * (count - 1)


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def model(declaration="int s; clock x;", guard="", update=""):
    """One process P moving once from a to b."""
    labels = ""
    if guard:
        labels += f'<label kind="guard">{escape(guard)}</label>'
    if update:
        labels += f'<label kind="assignment">{escape(update)}</label>'
    return f"""<?xml version="1.0" encoding="utf-8"?>
<nta>
  <declaration>{escape(declaration)}</declaration>
  <template>
    <name>P</name>
    <location id="a"><name>a</name></location>
    <location id="b"><name>b</name></location>
    <init ref="a"/>
    <transition><source ref="a"/><target ref="b"/>{labels}</transition>
  </template>
  <system>system P;</system>
</nta>
"""


def load(document):
    return f"newXMLSystem3\n{document}.\n"


def query(text):
    return f"modelCheck\n{text}\n.\n"


def serve(server, transcript, address_space=None):
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))

    run = subprocess.run([server], input=(transcript + "quit\n").encode(), capture_output=True,
                         timeout=TIME_LIMIT_SECONDS, preexec_fn=limit if address_space else None)
    problems = []
    if run.returncode != 0:
        problems.append(f"exit status {run.returncode}")
    if run.stderr:
        problems.append(f"standard error output: {run.stderr[:300]!r}")
    return run.stdout, problems


def accepted_cases():
    """(name, transcript, number of queries): each query must answer T."""
    for terms in (1500, 100000):
        ones = chain("1", "+", "1", terms)
        yield (f"a sum of {terms} terms",
               load(model(declaration=f"int[0,{terms}] s = {ones}; clock x;")) +
               query(f"A[] s == {terms}") + query(f"E<> P.b and s == {terms}"), 2)
    yield ("a guard of 30000 clock constraints",
           load(model(guard=chain("x >= 0", "&&", "x <= 100000", 30000))) + query("E<> P.b"), 1)
    yield ("an update of 100000 assignments",
           load(model(update=chain("s = 1", ",", "s = 2", 100000))) +
           query("E<> P.b and s == 2"), 1)
    yield ("a query of 100000 terms",
           load(model()) + query("E<> P.b and " + chain("s", "+", "1", 100000) + " == 99999"), 1)


def check_accepted(server):
    failed = 0
    for name, transcript, queries in accepted_cases():
        output, problems = serve(server, transcript)
        if b"error" in output:
            problems.append("an error answer: " + output[:400].decode(errors="replace"))
        if not output.startswith(GREETING + b"ok\n") or not output.endswith(TRUE * queries):
            problems.append("answers: " + output[-300:].decode(errors="replace"))
        for problem in problems:
            failed += 1
            print(f"{name}: {problem}")
    return failed


def check_refused(server):
    """A guard past the bound is refused; the server goes on with the next model."""
    message = f"Expression nested more than {BOUND} levels deep".encode()
    deep = load(model(guard=chain("s", "+", "1", BOUND + 50000) + " > 0"))
    small = load(model(declaration="int s = 1 + 1; clock x;")) + query("A[] s == 2")
    output, problems = serve(server, deep + small)
    refusal = GREETING + b"ok\nerror\n"
    if not output.startswith(refusal) or output.count(message + b".\n") != 1:
        problems.append("the refusal: " + output[:300].decode(errors="replace"))
    if not output.endswith(b".\n0\nok\n.\n1\ns \n.\nt(0) x \n.\nP\nP\n.\n.\n.\n0\n.\n" + TRUE):
        problems.append("the next model: " + output[-300:].decode(errors="replace"))
    for problem in problems:
        print(f"a chain past the bound: {problem}")
    return len(problems)


def check_limited_address_space(server):
    """With 600 MB of address space the stack reserve is 128 MiB, which bounds depth at 32,768."""
    bound = 32768
    message = f"Expression nested more than {bound} levels deep".encode()

    def sum_of(terms):
        ones = chain("1", "+", "1", terms)
        return load(model(declaration=f"int[0,{terms}] s = {ones}; clock x;")) + \
            query(f"A[] s == {terms}")

    output, problems = serve(server, sum_of(100000) + sum_of(1500), address_space=600 << 20)
    # One refusal per bound's worth of terms, as past the full bound.
    if output.count(message + b".\n") != 100000 // bound or not output.endswith(TRUE):
        problems.append("answers: " + output[:200].decode(errors="replace") + " ... " +
                        output[-200:].decode(errors="replace"))
    for problem in problems:
        print(f"a limited address space: {problem}")
    return len(problems)


def main():
    server = sys.argv[1]
    failed = check_accepted(server) + check_refused(server)
    if "--no-address-limit" not in sys.argv[2:]:
        failed += check_limited_address_space(server)
    print(f"{failed} problems")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
