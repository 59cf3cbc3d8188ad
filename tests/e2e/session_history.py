#!/usr/bin/env python3
"""A symbolic verdict must not depend on what the session asked before it.

The script drives the real server binary through random sessions, each drawn from a seed: loads of
the models the repository keeps (the compiler's language corpus and the models the end-to-end
cases send), option changes within the choices "getOptionsInfo" advertises, symbolic queries of
every kind, statistical queries, "simulate", symbolic simulation ("getInitialState",
"getTransitions"), concrete steps and refused inputs. Every symbolic query, and every list of
transitions, is also answered by a fresh server that is given only the model, the options the
session's model checker was built with and that one request; the two answers must agree on the
status, the verdict letter, the result lines and whether a trace came. The fresh server answers
first, within a time limit: a request it does not finish (extrapolation 1 need not terminate) is
not a verdict and is not sent to the session.

usage: session_history.py SERVER --seed N (--sessions K | --minutes M | --only I) [--jobs J]
                          [--time-limit S] [--hashsizes E,...] [--avoid NAME,...] FOLDER...

Each FOLDER is searched for model documents (*.xml) and end-to-end transcripts (*/input), whose
documents and the queries sent after them join the corpus. --avoid leaves out the requests that
trigger the faults it names (see AVOIDABLE), so that a run can look past them. --hashsizes narrows
the table sizes a session chooses from: every search under representation 2 clears a table of
2^E bits, which at 2^29 costs a second or more even on the smallest model.
"""

import argparse
import concurrent.futures
import os
import pathlib
import random
import re
import select
import subprocess
import sys
import threading
import time
import xml.etree.ElementTree as ElementTree

from time_limits import scaled

# What --avoid can leave out, with the requests each name stands for: each met a fault once, and a
# run can look past a fault while it is open.
AVOIDABLE = {
    # a query holding a floating-point value (every "simulate" is one) refuses later symbolic
    # queries on the model
    "float-query": "simulate queries and queries with floating-point values",
    # a reused exploration under reduction 2 or 3 answers wrongly
    "reuse-reduction": "reuse 1 together with reduction 2 or 3",
    # the fastest trace under extrapolation 1 or 2 never ends
    "fastest-trace": "trace 3 together with extrapolation 1 or 2",
    # a representation outside 0 to 3 is accepted and ends the server at the next load
    "representation-range": "representation values outside 0 to 3",
    # a concrete run that spawns a process leaves the instance's cells in the model, so a state read
    # back after it is refused as inconsistent where a fresh server reads it
    "spawned-state": "getTransitions and modelCheckFromState on models that spawn processes",
}

ANSWER_TIME_LIMIT = scaled(120)  # seconds the session may take for a request a fresh server answered

# The server's options at start, and the choices getOptionsInfo advertises for each key. hashsize
# 31 and 32 (256 and 512 MB tables) are left out: two servers at once would take a gigabyte.
START_OPTIONS = {"order": 0, "reduction": 1, "representation": 1, "trace": 0, "extrapolation": 0,
                 "hashsize": 27, "reuse": 0, "smcparametric": 1, "modest": 0}
CHOICES = {"order": [0, 1, 2], "reduction": [0, 1, 2, 3], "representation": [0, 1, 2, 3],
           "trace": [0, 1, 2, 3], "extrapolation": [0, 1, 2, 3, 4], "hashsize": [25, 27, 29],
           "reuse": [0, 1], "smcparametric": [0, 1], "modest": [0, 1]}
STATISTICAL = ["0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 0 1280 0.01",
               "0.05 0.05 0.1 0.1 0.1 0.8 1.2 0 0 256 0.1"]

IDENTIFIER = re.compile(r"[A-Za-z_]\w*")
PROCESS_NAME = re.compile(r"[A-Za-z_]\w*(\(\d+(,\s*\d+)*\))?")
VARIABLE_NAME = re.compile(r"[A-Za-z_]\w*(\.[A-Za-z_]\w*)?(\[\d+\])*")
# A query the "float-query" avoidance leaves out.
FLOATING = re.compile(r"\d\.\d|simulate|fabs")
# Statistical queries answer from random runs: they are asked, never compared.
STATISTICAL_QUERY = re.compile(r"\s*(Pr\b|E\s*\[|simulate\b)")


class ProtocolFault(Exception):
    pass


class CutShort(Exception):
    """A request whose length is a matter of chance ran out of time: the session ends there."""


class Timeout(Exception):
    pass


# -------------------------------------------------------------------------------------------------
# The wire.

class Server:
    """One server process and a reader of its answers."""

    def __init__(self, binary):
        # Standard error carries diagnostic lines the protocol does not (a refused initialiser is
        # written there), so it is not read.
        self.process = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        self.pending = b""
        self.deadline = None

    def greet(self):
        """Reads the greeting; the server, once it has greeted."""
        try:
            self.expect("ok")
            self.expect(".")
        except Exception:
            self.kill()
            raise
        return self

    def send(self, text):
        try:
            self.process.stdin.write(text.encode())
            self.process.stdin.flush()
        except BrokenPipeError:
            raise ProtocolFault(f"the server ended (status {self.process.wait()})")

    def limit(self, seconds):
        self.deadline = time.monotonic() + seconds

    def fill(self):
        left = ANSWER_TIME_LIMIT if self.deadline is None else self.deadline - time.monotonic()
        ready, _, _ = select.select([self.process.stdout], [], [], max(left, 0))
        if not ready:
            raise Timeout()
        data = os.read(self.process.stdout.fileno(), 65536)
        if not data:
            raise ProtocolFault(f"the server ended (status {self.process.wait()}) "
                                f"after {self.pending[-200:]!r}")
        self.pending += data

    def line(self):
        while b"\n" not in self.pending:
            self.fill()
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode(errors="replace")

    def expect(self, text):
        line = self.line()
        if line != text:
            raise ProtocolFault(f"expected {text!r}, got {line!r}")

    def text_field(self):
        """A dot-terminated text field, its doubled dots made single."""
        text = bytearray()
        at = 0
        while True:
            while len(self.pending) < at + 2:
                self.fill()
            c = self.pending[at:at + 1]
            if c == b"." and self.pending[at + 1:at + 2] == b".":
                text += b"."
                at += 2
            elif c == b".":
                if self.pending[at + 1:at + 2] != b"\n":
                    raise ProtocolFault(f"a text field ends in {self.pending[at:at + 20]!r}")
                self.pending = self.pending[at + 2:]
                return text.decode(errors="replace")
            else:
                text += c
                at += 1

    def status(self):
        """None for "ok", else the message of the error answer."""
        line = self.line()
        if line == "ok":
            return None
        if line == "error":
            return self.text_field()
        raise ProtocolFault(f"expected a status line, got {line!r}")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        for stream in (self.process.stdin, self.process.stdout):
            stream.close()

    def close(self):
        """Ends the server with "quit", which must end it with status 0."""
        self.send("quit\n")
        self.process.stdin.close()
        try:
            status = self.process.wait(timeout=ANSWER_TIME_LIMIT)
        except subprocess.TimeoutExpired:
            self.kill()
            raise ProtocolFault("the server did not end after quit")
        self.process.stdout.close()
        if status != 0:
            raise ProtocolFault(f"exit status {status} after quit")

    # -- answers ---------------------------------------------------------------------------------

    def load_answer(self):
        """The description of a loaded model; None when the model was refused with diagnostics,
        the message of an error answer when it could not be read or compiled at all."""
        error = self.status()
        if error is not None:
            return error
        while True:
            header = self.line()
            if header == ".":
                break
            if header not in ("error", "warning"):
                raise ProtocolFault(f"unexpected diagnostic line {header!r}")
            self.text_field()
            self.line()
            self.text_field()
        if self.line() == "0":
            return None
        variables = self.line().split()
        self.expect(".")
        clocks = self.line().split()
        self.expect(".")
        processes = []
        while True:
            name = self.line()
            if name == ".":
                break
            template = self.line()
            while True:
                parameter = self.line()
                if parameter == ".":
                    break
                self.text_field()
            self.expect(".")
            processes.append((name, template))
        self.line()  # gantt rows
        self.expect(".")
        return {"variables": variables, "clocks": clocks[1:], "processes": processes}

    def read_state(self):
        """A symbolic state as the server writes it, as the text a client sends back."""
        lines = [self.line(), self.line()]
        while True:
            line = self.line()
            lines.append(line)
            if line == ".":
                break
            lines.append(self.line())
        lines.append(self.line())
        lines.append(self.line())
        if lines[1] != "." or lines[-1] != ".":
            raise ProtocolFault(f"malformed state {lines!r}")
        return "".join(line + "\n" for line in lines)

    def transitions_answer(self):
        """The transitions of a state: one tuple of texts per block."""
        blocks = []
        while True:
            kind = self.line()
            if kind == "":
                self.expect(".")
                return tuple(blocks)
            if kind == "0":
                blocks.append((kind, self.read_state(), self.line(), self.line(),
                               self.read_state()))
            elif kind == "2":
                blocks.append((kind, self.read_state(), self.line(), self.line()))
            elif kind == "1":
                blocks.append((kind, self.read_state()))
            else:
                raise ProtocolFault(f"unknown transition block {kind!r}")

    def query_answer(self):
        """("ok", letter, result lines, whether a trace came) or ("error", message); a trace that
        cannot be written ends as ("trace error", letter, result lines, message)."""
        error = self.status()
        if error is not None:
            return ("error", error)
        letter = self.line()
        lines = self.text_field()
        header = self.line()
        if header == "-1 0 ":
            return ("ok", letter, lines, False)
        following = self.line()
        if following == "error":
            return ("trace error", letter, lines, self.text_field())
        self.pending = (following + "\n").encode() + self.pending
        self.read_state()
        while True:
            transition = self.line()
            if transition == "":
                self.expect(".")
                return ("ok", letter, lines, True)
            self.expect(".")
            self.read_state()

    def drain_to_version(self):
        """Reads answers up to the one of a "version" command sent after the request; the error
        messages met on the way."""
        errors = []
        while True:
            line = self.line()
            if line == "error":
                errors.append(self.text_field())
            elif line == "ok" and self.pending.startswith(b"KORVEL version"):
                self.text_field()
                return errors


# -------------------------------------------------------------------------------------------------
# The corpus.

class Model:
    def __init__(self, name, document, queries=()):
        self.name = name
        self.document = document
        self.queries = list(queries)
        self.locations = locations_by_template(document)
        self.size = sum(len(names) for names in self.locations.values())
        # A global meta variable lives in the model, outside every state, so what a guard reads
        # from it is whatever the last evaluation left: answers on such a model depend on the
        # requests before them by design. It is loaded and asked, never compared.
        self.compared = not re.search(r"\bmeta\b", document)
        self.spawns = re.search(r"\bspawn\b", document) is not None

    def load_command(self):
        return "newXMLSystem3\n" + self.document.rstrip("\n") + "\n.\n"


def locations_by_template(document):
    """Template name -> its named locations; empty when the document does not parse."""
    try:
        root = ElementTree.fromstring(document.encode())
    except ElementTree.ParseError:
        return {}
    found = {}
    for template in root.iter("template"):
        name = (template.findtext("name") or "").strip()
        found[name] = [location.findtext("name").strip() for location in template.iter("location")
                       if location.findtext("name") and
                       IDENTIFIER.fullmatch(location.findtext("name").strip())]
    return found


def transcript_models(folder, text, with_queries=True):
    """The documents a transcript loads with newXMLSystem3, each with the queries sent after it
    unless `with_queries` is false."""
    models = []
    lines = text.split("\n")
    at = 0

    def block():
        nonlocal at
        start = at
        while at < len(lines) and lines[at] != ".":
            at += 1
        if at == len(lines):
            return None
        at += 1
        return "\n".join(lines[start:at - 1]) + "\n"

    while at < len(lines):
        command = lines[at]
        at += 1
        if command == "newXMLSystem3":
            document = block()
            if document is None:
                break
            models.append(Model(f"{folder.name} #{len(models) + 1}", document))
        elif command in ("modelCheck",) and models:
            query = block()
            if query is None:
                break
            if with_queries:
                models[-1].queries.append(query.rstrip("\n"))
    return models


def corpus(folders):
    models = []
    for folder in folders:
        folder = pathlib.Path(folder)
        for path in sorted(folder.rglob("*.xml")):
            models.append(Model(str(path.relative_to(folder)), path.read_text()))
        for path in sorted(folder.glob("*/input")):
            # A case served under an address-space limit asks queries that only that limit answers
            # at once (a run count that fits the memory of a larger machine runs for hours).
            limited = (path.parent / "address_space").exists()
            models.extend(transcript_models(path.parent, path.read_text(), not limited))
    unique = {}
    for model in models:
        if model.document in unique:
            unique[model.document].queries.extend(model.queries)
        else:
            unique[model.document] = model
    return list(unique.values())


class StartedServers:
    """Servers started ahead of their use: on a busy machine a start waits long for the processor,
    and a request that needs a fresh server need not wait with it."""

    def __init__(self, binary, count):
        self.binary = binary
        self.lock = threading.Lock()
        self.spares = [Server(binary) for _ in range(count)]

    def take(self):
        """A server that has greeted and served nothing."""
        with self.lock:
            server = self.spares.pop(0)
            self.spares.append(Server(self.binary))
        return server.greet()

    def close(self):
        """Ends the servers started last, which served nothing."""
        for server in self.spares:
            server.kill()


# -------------------------------------------------------------------------------------------------
# Requests.

def option_lines(options):
    return "".join(f"{key} {value}\n" for key, value in options.items())


def fresh_answer(servers, model, options, kind, text, time_limit):
    """A fresh server's answer to one request on the model under the options; None when it does
    not answer within the limit."""
    server = servers.take()
    try:
        server.limit(time_limit)
        server.send("setOptions\n" + option_lines(options) + ".\n")
        if server.status() is not None:
            raise ProtocolFault("the fresh server refused the options")
        server.expect(".")
        server.send(model.load_command())
        loaded = server.load_answer()
        if loaded is None:
            raise ProtocolFault(f"the fresh server refused the model {model.name}")
        # A model checker that cannot be built under these options refuses the load; the session,
        # which loaded the model before it changed its options, meets the refusal at the request.
        answer = request(server, kind, text) if isinstance(loaded, dict) else ("error", loaded)
    except Timeout:
        server.kill()
        return None
    except Exception:
        server.kill()
        raise
    server.close()
    return answer


def request(server, kind, text):
    """Sends one comparable request and reads its answer."""
    if kind == "query":
        server.send("modelCheck\n" + text + "\n.\n")
        return server.query_answer()
    if kind == "query from state":
        state, query = text
        server.send("modelCheckFromState\n" + state + query + "\n.\n")
        return server.query_answer()
    if kind == "transitions":
        server.send("getTransitions\n" + text)
        error = server.status()
        return ("error", error) if error is not None else server.transitions_answer()
    raise ValueError(kind)


class FreshAnswers:
    """The fresh servers' answers, each request answered once."""

    def __init__(self, servers, time_limit):
        self.servers = servers
        self.time_limit = time_limit
        self.answers = {}
        self.endless = set()
        self.lock = threading.Lock()
        self.runs = 0
        self.timeouts = 0

    def get(self, model, options, kind, text):
        key = (model.document, tuple(sorted(options.items())), kind, str(text))
        # Without extrapolation a search of an unbounded zone graph never ends, and under
        # reduction 3, which keeps no state once explored, neither does a search of a cyclic one,
        # whatever the other options: one such request that ran out of time stands for the others.
        endless = None
        if options["extrapolation"] == 1 or options["reduction"] == 3:
            endless = (model.document, kind, str(text), options["extrapolation"] == 1,
                       options["reduction"] == 3)
        with self.lock:
            if key in self.answers:
                return self.answers[key]
            if endless in self.endless:
                return None
        answer = fresh_answer(self.servers, model, options, kind, text, self.time_limit)
        with self.lock:
            self.runs += 1
            self.timeouts += answer is None
            self.answers[key] = answer
            if answer is None and endless is not None:
                self.endless.add(endless)
        return answer


def model_queries(model, description, avoid):
    """Queries for the model: symbolic ones of every kind, statistical ones and the model's own.
    They are the same in every session, so that the fresh answers serve many sessions."""
    rng = random.Random(model.name)
    processes = [(name, model.locations.get(template, []))
                 for name, template in description["processes"] if PROCESS_NAME.fullmatch(name)]
    places = [f"{name}.{location}" for name, locations in processes for location in locations]
    variables = [v for v in description["variables"] if VARIABLE_NAME.fullmatch(v)]
    clocks = [c for c in description["clocks"] if VARIABLE_NAME.fullmatch(c)]
    own_statistical = [q for q in model.queries if STATISTICAL_QUERY.match(q)]
    # "A[] true" and "E<> false" explore the whole zone graph, which a later query may reuse.
    symbolic = ["A[] not deadlock", "E<> deadlock", "A[] true", "E<> false"] + [
        q for q in model.queries if q not in own_statistical]
    statistical = own_statistical
    for place in rng.sample(places, min(len(places), 4)):
        other = rng.choice(places)
        symbolic += [f"E<> {place}", f"A[] not {place}", f"A<> {place}", f"E[] not {place}",
                     f"{place} --> {other}", f"E<>* {place}", f"A[]* not {place}",
                     f"E<> {place} and {other}"]
        statistical += [f"Pr[<=10](<> {place})", f"Pr[<=8]([] not {place}) >= 0.5",
                        f"Pr[<=6](<> {place}) >= Pr[<=6](<> {other})", f"Pr (<> [0;5] {place})"]
    for variable in rng.sample(variables, min(len(variables), 2)):
        symbolic += [f"sup: {variable}", f"inf: {variable}", f"E<> {variable} == 1",
                     f"A[] {variable} <= 2"]
        statistical.append(f"E[<=10; 8](max: {variable})")
        if "float-query" not in avoid:
            statistical.append(f"simulate 2 [<=10] {{{variable}}}")
            symbolic.append(f"E<> fabs({variable}) > 2.0")
    for clock in rng.sample(clocks, min(len(clocks), 2)):
        symbolic += [f"sup: {clock}", f"E<> {clock} >= 3", f"A[] {clock} - {clock} <= 0"]
        if places:
            symbolic.append(f"sup{{{rng.choice(places)}}}: {clock}")
        if "float-query" not in avoid:
            statistical.append(f"Pr[<=5](<> {clock} >= 2.5)")
    if "float-query" in avoid:
        symbolic = [q for q in symbolic if not FLOATING.search(q)]
        statistical = [q for q in statistical if not FLOATING.search(q)]
    return symbolic, statistical


REFUSED_QUERIES = ["E<> (", "E<> NoSuchProcess.nowhere", "A[] x ==", "E<> true\nE<> true",
                   "sup:", "Pr[<=5](<> )", "E[<=5; 10](avg: 1)", "A<> deadlock", "", "E<> 1 +"]
REFUSED_OPTIONS = ["reduction 9", "trace 7", "order x", "reuse maybe", "extrapolation z",
                   "statistical 2 0.01", "hashsize big"]
REFUSED_STATES = ["99 99\n.\n.\n0\n.\n", "0\n.\n1 0 x\n.\n.\n.\n", "\n.\n.\n.\n"]
BROKEN_MODELS = ["<nta><declaration>int x</declaration></nta>",
                 "<nta><declaration>clock x;</declaration><template><name>T</name>"
                 "<location id=\"a\"><name>A</name><label kind=\"invariant\">y &lt;= 1</label>"
                 "</location><init ref=\"a\"/></template><system>system T;</system></nta>",
                 "<nta><system>system Nothing;</system>"]


# -------------------------------------------------------------------------------------------------
# Sessions.

class Session:
    """One random session against one server, with the fresh answers it is compared with."""

    def __init__(self, number, seed, servers, models, fresh, avoid):
        self.number = number
        self.rng = random.Random(seed)
        self.servers = servers
        self.models = models
        self.fresh = fresh
        self.avoid = avoid
        self.options = dict(START_OPTIONS)
        self.statistical = None
        self.built_with = None   # the options the current model checker copied; None: no checker
        self.model = None
        self.description = None
        self.queries = ([], [])
        self.initial_state = None
        self.log = []             # the requests sent, for a reproducible report
        self.faults = []
        self.compared = 0
        self.skipped = 0

    def fault(self, text):
        self.faults.append(f"session {self.number}: {text}\n  after: " + "\n         ".join(
            self.log[-25:]))

    def checker_options(self):
        """The options the model checker works with; a command that needs one builds it now."""
        if self.built_with is None:
            self.built_with = dict(self.options)
            if self.statistical is not None:
                self.built_with["statistical"] = self.statistical
        return self.built_with

    def run(self):
        self.server = self.servers.take()
        try:
            # Some sessions start as a client that applies the defaults getOptionsInfo announces,
            # some from options drawn whole, so that the settings that only matter together
            # (reuse with a reduction, a trace with an extrapolation) meet often.
            start = self.rng.random()
            if start < 0.4:
                self.apply_announced_defaults()
            elif start < 0.7:
                self.set_options(every=True)
            for _ in range(self.rng.randint(6, 16)):
                self.step()
            self.server.close()
        except CutShort:
            self.log.append("(no answer in time under reduction 3 and the random order: "
                            "the session ends here)")
            self.server.kill()
        except (ProtocolFault, Timeout) as e:
            self.fault(f"{type(e).__name__}: {e}")
            self.server.kill()
        return self

    def step(self):
        if self.model is None or self.rng.random() < 0.08:
            return self.load()
        action = self.rng.choices(
            [self.set_options, self.symbolic_query, self.query_batch, self.statistical_query,
             self.transitions, self.query_from_state, self.refused_input, self.concrete_step],
            weights=[16, 35, 15, 6, 7, 5, 7, 3])[0]
        action()

    # -- loading and options ---------------------------------------------------------------------

    def load(self):
        if self.rng.random() < 0.1:
            document = self.rng.choice(BROKEN_MODELS)
            self.log.append(f"load a broken model {document[:40]!r}...")
            self.server.send("newXMLSystem3\n" + document + "\n.\n")
            if isinstance(self.server.load_answer(), dict):
                self.fault("a broken model was accepted")
            # Whether the previous model stays depends on where the document failed: the session
            # goes on with a load of its own.
            self.model = None
            return
        # Models with more locations have more to get wrong: they are loaded more often.
        model = self.rng.choices(self.models, weights=[1 + m.size for m in self.models])[0]
        self.log.append(f"load {model.name}")
        self.server.send(model.load_command())
        description = self.server.load_answer()
        self.built_with = None
        if not isinstance(description, dict):
            self.model = None
            return
        self.model, self.description = model, description
        self.checker_options()
        self.queries = model_queries(model, description, self.avoid)
        self.initial_state = None

    def allowed(self, options):
        if "reuse-reduction" in self.avoid and options["reuse"] == 1 and options["reduction"] >= 2:
            return False
        if "fastest-trace" in self.avoid and options["trace"] == 3 and \
                options["extrapolation"] in (1, 2):
            return False
        return True

    def set_options(self, every=False):
        changes = {}
        keys = sorted(CHOICES) if every else self.rng.sample(sorted(CHOICES), self.rng.randint(1, 3))
        for key in keys:
            changes[key] = self.rng.choice(CHOICES[key])
        trial = dict(self.options, **changes)
        if not self.allowed(trial):
            return
        lines = option_lines(changes)
        statistical = None
        if self.rng.random() < 0.1:
            statistical = self.rng.choice(STATISTICAL)
            lines += f"statistical {statistical}\n"
        self.log.append("setOptions " + lines.replace("\n", "; "))
        self.server.send("setOptions\n" + lines + ".\n")
        error = self.server.status()
        if error is not None:
            self.fault(f"valid options refused: {error!r}")
            return
        self.server.expect(".")
        for key, value in changes.items():
            if self.drops(key, value):
                self.built_with = None
            self.options[key] = value
        if statistical is not None:
            self.statistical = statistical
            self.built_with = None

    def apply_announced_defaults(self):
        self.log.append("getOptionsInfo, then setOptions with its defaults")
        self.server.send("getOptionsInfo\n")
        error = self.server.status()
        if error is not None:
            raise ProtocolFault(f"getOptionsInfo refused: {error!r}")
        document = self.server.text_field()
        defaults = {name: int(value) for name, value in
                    re.findall(r"<option name='(\w+)' type='(?:choice|boolean)' default='(\d+)'",
                               document)}
        if set(defaults) != set(CHOICES):
            raise ProtocolFault(f"getOptionsInfo announces {sorted(defaults)}")
        if not self.allowed(dict(self.options, **defaults)):
            return
        self.server.send("setOptions\n" + option_lines(defaults) + ".\n")
        if self.server.status() is not None:
            raise ProtocolFault("the announced defaults were refused")
        self.server.expect(".")
        for key, value in defaults.items():
            if self.drops(key, value):
                self.built_with = None
            self.options[key] = value

    def drops(self, key, value):
        """Whether setting the key drops the model checker."""
        if key in ("smcparametric", "modest"):
            return False
        return key == "hashsize" or self.options[key] != value

    # -- comparable requests ---------------------------------------------------------------------

    def compare(self, kind, text, options, what):
        # Bit-state hashing loses the states whose hash collides with an earlier one, and under
        # the random depth-first order which ones do is a matter of chance: such answers vary
        # from run to run.
        chance = options["representation"] == 2 and options["order"] == 2
        comparable = self.model.compared and not chance
        # Under reduction 3 a search keeps no state, so on a cyclic state graph it ends only where
        # it meets its target or a dead end; in the random depth-first order whether it does so soon
        # is a matter of chance too: the fresh server may have been lucky where the session is not.
        wanders = options["reduction"] == 3 and options["order"] == 2
        # The fresh server answers first even when the answers are not compared: a request it
        # does not finish in time would hold the session up as well.
        expected = self.fresh.get(self.model, options, kind, text)
        if expected is None:
            self.skipped += 1
            self.log.append(f"(not sent: a fresh server gives no answer to {what})")
            return
        self.log.append(what if comparable else what + " (not compared)")
        self.server.limit(2 * self.fresh.time_limit if wanders else ANSWER_TIME_LIMIT)
        try:
            answer = request(self.server, kind, text)
        except Timeout:
            if wanders:
                raise CutShort() from None
            raise
        finally:
            self.server.deadline = None
        self.resync(answer)
        if not comparable:
            return
        self.compared += 1
        if answer == expected:
            return
        # A search stops at the first evaluation error of the model as at its first target: in the
        # random depth-first order which of the two it meets first is a matter of chance too.
        if options["order"] == 2 and "E" in (answer[1:2] + expected[1:2]):
            return
        # Over convex hulls with a trace asked, an answer is outright only where an exact replay
        # shows the path the search found, and otherwise the maybe of the same direction: in the
        # random depth-first order which path it finds first is a matter of chance as well.
        if (options["order"] == 2 and options["representation"] == 3 and options["trace"] != 0
                and same_direction(answer, expected)):
            return
        # "modest" is stored without dropping the model checker, and a model checker whose search
        # preparation failed is built again from the options in force: while the two values
        # differ, either may be the one in use.
        if options["modest"] != self.options["modest"]:
            other = dict(options, modest=self.options["modest"])
            if answer == self.fresh.get(self.model, other, kind, text):
                self.built_with = other
                return
        self.fault(f"{what} answered {shorten(answer)}, a fresh server {shorten(expected)} "
                   f"(model {self.model.name}, options {options})")

    def symbolic_query(self):
        symbolic = self.queries[0]
        if not symbolic:
            return
        # Reachability and safety queries come in runs, where a reused exploration answers them.
        reachability = [q for q in symbolic if q.startswith(("E<> ", "A[] "))]
        pool = reachability if reachability and self.rng.random() < 0.5 else symbolic
        query = self.rng.choice(pool)
        options = self.checker_options()
        if query.startswith("sat:"):
            # A scenario runs on a model checker of its own, built with the options in force, and
            # the current one is dropped.
            options = dict(self.options)
            self.built_with = None
        self.compare("query", query, options, f"modelCheck {query!r}")

    def query_batch(self):
        """Several reachability and safety queries in a row, as a client checks a list of them:
        where reuse is on, each may answer from the exploration of the one before."""
        reachability = [q for q in self.queries[0] if q.startswith(("E<> ", "A[] "))]
        for query in self.rng.sample(reachability, min(len(reachability), self.rng.randint(2, 5))):
            self.compare("query", query, self.checker_options(), f"modelCheck {query!r}")

    def reads_states(self):
        return not ("spawned-state" in self.avoid and self.model.spawns)

    def query_from_state(self):
        if not self.reads_states():
            return
        state = self.initial()
        symbolic = [q for q in self.queries[0] if not q.startswith("sat:")]
        if state is None or not symbolic:
            return
        query = self.rng.choice(symbolic)
        self.compare("query from state", (state, query), self.checker_options(),
                     f"modelCheckFromState {query!r} from the initial state")

    def initial(self):
        if self.initial_state is None:
            self.checker_options()
            self.log.append("getInitialState")
            self.server.send("getInitialState\n")
            error = self.server.status()
            if error is not None:
                # No model checker can be built under the options in force.
                self.log.append(f"(refused: {error})")
                return None
            self.initial_state = self.server.read_state()
        return self.initial_state

    def transitions(self):
        if not self.reads_states():
            return
        state = self.initial()
        if state is not None:
            self.compare("transitions", state, self.checker_options(),
                         "getTransitions of the initial state")

    # -- requests whose answers are only read ----------------------------------------------------

    def statistical_query(self):
        if not self.queries[1]:
            return
        query = self.rng.choice(self.queries[1])
        self.checker_options()
        self.log.append(f"modelCheck {query!r}")
        self.server.limit(ANSWER_TIME_LIMIT)
        try:
            self.server.send("modelCheck\n" + query + "\n.\n")
            answer = self.server.query_answer()
        finally:
            self.server.deadline = None
        if answer[0] == "trace error":
            self.fault(f"{query!r} answered {shorten(answer)}")
        self.resync(answer)

    def resync(self, answer):
        """A request refused before its payload was read (no model checker can be built under the
        options in force) leaves the payload's lines to be read as commands, each answered with an
        error of its own: those answers are read up to the answer of a "version"."""
        if answer[0] == "error":
            self.server.send("version\n")
            self.server.drain_to_version()

    def concrete_step(self):
        self.checker_options()
        self.log.append("concreteGetInitial")
        self.server.send("concreteGetInitial\nversion\n")
        self.server.drain_to_version()

    def refused_input(self):
        kind = self.rng.choice(["query", "options", "state", "command"])
        if kind == "query":
            text = self.rng.choice(REFUSED_QUERIES)
            self.checker_options()
            self.log.append(f"modelCheck {text!r} (refused)")
            self.server.send("modelCheck\n" + text + "\n.\nversion\n")
        elif kind == "options":
            text = self.rng.choice(REFUSED_OPTIONS)
            if "representation-range" not in self.avoid and self.rng.random() < 0.3:
                text = "representation 7"
            self.log.append(f"setOptions {text} (refused)")
            self.server.send("setOptions\n" + text + "\n.\nversion\n")
        elif kind == "state":
            text = self.rng.choice(REFUSED_STATES)
            self.checker_options()
            self.log.append(f"getTransitions {text!r} (refused)")
            self.server.send("getTransitions\n" + text + "version\n")
        else:
            text = self.rng.choice(["getTransition", "modelcheck", "setOption"])
            self.log.append(f"{text} (refused)")
            self.server.send(text + "\nversion\n")
        if not self.server.drain_to_version():
            self.fault(f"{self.log[-1]} was not refused")


def same_direction(answer, expected):
    """Whether two query answers are verdicts that lean the same way: true or maybe, false or
    maybe not."""
    leaning = {"T": "T", "M": "T", "F": "F", "N": "F"}
    if answer[0] != "ok" or expected[0] != "ok":
        return False
    return leaning.get(answer[1]) is not None and leaning.get(answer[1]) == leaning.get(expected[1])


def shorten(answer):
    text = repr(answer)
    return text if len(text) < 300 else text[:300] + "..."


# -------------------------------------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("server")
    parser.add_argument("folders", nargs="+")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--sessions", type=int)
    parser.add_argument("--minutes", type=float)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--time-limit", type=float, default=10)
    parser.add_argument("--avoid", default="")
    parser.add_argument("--hashsizes", default=",".join(map(str, CHOICES["hashsize"])))
    parser.add_argument("--only", type=int, help="run this session alone, showing its requests")
    args = parser.parse_args()
    avoid = {name for name in args.avoid.split(",") if name}
    unknown = avoid - set(AVOIDABLE)
    if unknown or [args.sessions, args.minutes, args.only].count(None) != 2:
        parser.error(f"give one of --sessions, --minutes and --only; --avoid takes "
                     f"{', '.join(AVOIDABLE)}")
    hashsizes = [int(value) for value in args.hashsizes.split(",")]
    if not hashsizes or not set(hashsizes) <= set(CHOICES["hashsize"]):
        parser.error(f"--hashsizes takes some of {CHOICES['hashsize']}")
    CHOICES["hashsize"] = hashsizes
    models = corpus(args.folders)
    servers = StartedServers(args.server, args.jobs)
    try:
        return serve_sessions(args, models, servers, avoid)
    finally:
        servers.close()


def serve_sessions(args, models, servers, avoid):
    """Runs the sessions the arguments ask for; the exit status."""
    fresh = FreshAnswers(servers, scaled(args.time_limit))

    def make(number):
        return Session(number, args.seed * 1000003 + number, servers, models, fresh, avoid)

    if args.only is not None:
        session = make(args.only).run()
        print("\n".join(session.log + session.faults))
        return 1 if session.faults else 0
    end = None if args.minutes is None else time.monotonic() + 60 * args.minutes
    sessions, faults, compared, skipped = 0, [], 0, 0

    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        number = 0
        running = set()
        while True:
            while len(running) < args.jobs and \
                    (args.sessions is None or number < args.sessions) and \
                    (end is None or time.monotonic() < end):
                running.add(pool.submit(make(number).run))
                number += 1
            if not running:
                break
            done, running = concurrent.futures.wait(
                running, return_when=concurrent.futures.FIRST_COMPLETED)
            for future in done:
                session = future.result()
                sessions += 1
                compared += session.compared
                skipped += session.skipped
                faults.extend(session.faults)
    for fault in faults:
        print(fault)
    print(f"{sessions} sessions over {len(models)} models, {compared} answers compared with "
          f"{fresh.runs} fresh servers ({fresh.timeouts} gave no answer in {fresh.time_limit} s, "
          f"{skipped} requests not sent), {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
