#!/usr/bin/env python3
"""Concrete simulation checked against symbolic simulation, against the steps themselves and
against an oracle of the comparisons users write about clock values, through the real server
binary.

The one rule the server keeps, and every check below holds it to: a comparison with a closed form
(a clock, a clock difference or a clock times a constant, shifted by numbers free of clocks,
compared with a constant or a double) is the clock constraint it amounts to, in floating point
(x * 0.1 <= 0.3 is x <= 0.3 / 0.1); a non-strict bound holds within 1e-14 of it and a strict one
fails at it; code without a closed form (sqrt(x), x * y, x + y) is probed, its window ends narrowed
to neighbouring floating-point delays. Every window end, the largest delay of the state line and
every gantt row end where its condition, evaluated at that delay, turns, and a step of a listed
transition is accepted inside its admissible window and refused outside its guard window. Code
runs only where a step runs it: an invariant counts up to its first end along the delay, and a
transition's updates and target invariants run only at delays inside its guard window; a delay at
which they fail is not admissible, and the step there answers their error. A delay at which a
guard or a gantt row's condition fails to evaluate is one at which it does not hold. A guard that
fails to evaluate at every delay the listing reaches (up to the first end of the invariant), code
that fails at every delay of a guard window, and a target location whose clock rate is neither 0
nor 1, make the whole answer that error. A step's successor is the state as written, six digits
after the point, and everything it lists is of that state; one whose clock is no finite number is
refused with "Bad number value", as the reader refuses it. At every delay written in six digits
the windows answer as a step there does, with the clock values a client sends, each its written
value plus the delay added in decimal (from x = 1.269, x * x < 1.69 fails after 0.031, where
x = 1.3; ln(x + 1.0) <= 22.0 far out, where the sum in doubles is a millionth off), and an update's
own check reads the value the step computes (x = y / 3.0 from the y sent, not that value written
in six digits). Guards over the processes created at run time see none, as the state a client
holds carries none. A gantt row has one entry per window in which its condition holds and its
value stays the same.

Two kinds of models are walked from their initial states by concrete steps ("concreteGetSuccessor"),
each a transition and a delay drawn from the windows the previous answer listed:
  - the random networks of the checker's tests, written out by the program
    random_network_document with broadcast receivers and outranking transitions that keep their
    clock guards, strict bounds, and in some of them bounds that are doubles and a double that
    updates step. They have selects, committed and urgent locations, broadcast and urgent channels
    and priorities;
  - models of value forms (value_form_models.py): constants with fractions not exact in binary,
    clocks times constants, shifted clocks, differences with a stopped clock (x' == 0), doubles
    and meta variables updated on the step, clocks set to y * y and to values that may be below 0,
    guards that open late under a closed or strict invariant bound, square roots, products and
    sums of clocks, invariants that fail past some clock value (x / (c - x), sqrt(c - x),
    ln(c - x)), updates that set n from a comparison of a clock's value into invariants that read
    n, guards paired with updates that fail where the guard does not hold or on part of where it
    does, gantt rows over the same forms and rows whose value reads a clock, edges that spawn a
    child process whose invariant may bound a clock, and traps: an edge into a location whose
    clock rate is neither 0 nor 1, one that sets n out of its range; clocks set from values whose
    successor as written is not the value computed (x = x - 0.5 from 0.7, x = y * 3.0), guards
    that fail to evaluate past some delay (ln(3.0 - x) > 0, 1.0 / (3.0 - x) > 0), also out of
    committed and urgent locations, clock bounds whose ends meet a value read at the same delay
    (x <= 10 && y * y <= 25 with y reaching 5 where x reaches 10, in invariants, guards, target
    invariants, updates and gantt rows), turns far out beside other transitions' turns
    (sqrt(x) >= 50000 beside sqrt(x) >= 60000) and windows far out narrower than the looks there
    with other transitions' turns inside them (sqrt(x) >= 54000 && sqrt(x) <= 55000 beside
    x >= 3e9), logarithms, exponentials, squares and cubes that turn far out (ln(x + 1.0) <= 22.0
    near 3.6e9), listed at several time steps (0.01, 0.05, 0.1 and 1), code without a closed form
    that turns where a clock reaches a number of a few digits (x * x < 1.69, pow(x, 3.0) >= 2.197),
    clocks set at a scale (0.25, 0.3, 0.5, 1/3) whose value the same update checks into the range
    of n (x = y / 3.0, n = (sqrt(x) > 1.2) ? 5 : 0), and guards over the processes created at run
    time (forall, exists and sums over Child, alone or beside a clock bound), in locations that
    can delay and in committed ones.
At every state of a walk:
  - at delays between and around every window end, the transitions listed are those symbolic
    simulation offers ("getTransitions") from the clock region of the state delayed that long, and
    at the exact delay where a window ends the transition is offered or not as the end is closed or
    open (networks whose bounds are all integers: symbolic simulation sees no double bound);
  - a listed transition taken after a delay inside its admissible window is accepted, and one taken
    after a delay outside its guard window, or inside it before its admissible window begins, is
    refused; on networks also at the exact delay of each end (a running clock reaching a multiple
    of a quarter) and 1e-9 and 1e-6 beside it;
  - no admissible window reaches past the state's largest delay, and waiting that long, when it is
    closed, is allowed;
  - on models of value forms, listed again by a request of its own: every end of a guard window,
    an admissible window, a gantt row and the largest delay stands, within its six written digits
    (2e-6 where something is probed), for the turn of the oracle's answer on the side its
    strictness says; the windows hold where the oracle holds at delays away from the ends; steps
    (and waits, for the largest delay) at the two neighbouring delays of each turn, a few units of
    the last place beside them and 1e-9 and 1e-6 away answer as the oracle; a gantt row whose
    condition is a guard holds where that guard's windows say; the clock rates are the location's;
    at delay 0 and at the written end of every window, every window lists the delay as the oracle
    answers at the clock values a client sends there, and steps and waits there, so sent, answer
    as the oracle; and at some states the same for clock values drawn from 1e-9 to 1e9 (in a
    location whose turns lie far out, of six digits up to 4.4e9), for starts a delay of a few
    digits before a number where code without a closed form turns, from which the clock plus the
    delay is not that number in floating point, and for clocks from which an update's own check
    turns a few millionths from an end of its transition's guard window;
  - on models of value forms, every answer is the oracle's: "ok", or the error it gives (a
    refused step, an evaluation error, a clock rate), for steps, waits and states sent alone;
    symbolic steps ("getTransitions") from A, whose edges write clocks from values, are refused
    with "$Property_cannot_be_checked_on_this_system", and the server answers what follows;
  - concreteGetInitial answers as the first time, after spawning steps too, and every simulation
    request, asked again later after other requests, answers as the first time;
  - every answer is well framed: its status line, then exactly the parts of its form, nothing else.

usage: simulation_cross_check.py SERVER GENERATOR --seed N (--networks K | --minutes M) [--steps S]
                                [--value-forms] [--late-spawns]
"""
import argparse
import collections
import pathlib
import random
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from simulation_checks import INFINITY, Checker, Session  # noqa: E402
from trace_replay import ProtocolFault  # noqa: E402
from value_form_checks import FamilyChecker  # noqa: E402
from value_form_models import ValueFormModel  # noqa: E402

# The feature mixes, in turn by network.
FEATURES = [
    ["negated-guards", "strict-bounds"],
    ["negated-guards", "strict-bounds", "double-updates"],
    ["negated-guards", "strict-bounds", "double-bounds", "double-updates"],
]
# Clock values up to which the walks go on: past it a delay of 1 is lost in rounding.
LARGEST_CLOCK = 2.0 ** 53
# Faults reported in full per network; the rest are counted.
REPORTED = 3
# The statistical options but the time step, the last of them.
STATISTICAL = "0.01 0.01 0.000001 0.05 0.05 0.9 1.1 0 0 4000"


def walkable(window):
    """Whether a delay of three decimals fits well inside the window, or the window is one delay."""
    single = window.lower == window.upper and not window.lower_strict
    return single or window.upper - window.lower > 1e-3


def walk_delay(window, draw):
    """A delay well inside the window, of three decimals."""
    if window.lower == window.upper:
        return window.lower
    upper = window.upper if window.upper < INFINITY else window.lower + 4
    for _ in range(20):
        d = round(window.lower + (upper - window.lower) * draw.uniform(0.1, 0.9), 3)
        if window.lower + 1e-4 < d < upper - 1e-4:
            return d
    return window.lower + (upper - window.lower) / 2


def walk(session, checker, steps, draw):
    """From the initial state (a step that takes no transition lists what it can do), steps to a
    listed transition after a delay in its admissible window, checking every state on the way; at
    a state where no transition can be taken, from the initial state again."""
    initial = session.concrete_initial()
    state, chosen, clocks = initial, None, initial.clocks
    for _ in range(steps):
        answer = session.step(state, clocks, chosen.edges if chosen else None)
        checker.checked["walk steps"] += 1
        if isinstance(answer, str):
            checker.fault(f"the step {chosen.text if chosen else 'none'!r} from {state} after "
                          f"the delay drawn was refused: {answer}")
            return
        state, lines, gantt = answer
        # A clock set to y * y again and again grows past where a unit of delay still changes
        # it, and the successor of a step there no longer tells which clocks it follows.
        if not all(c < LARGEST_CLOCK for c in state.clocks):
            checker.checked["walks ended at a clock past 2^53"] += 1
            state, chosen, clocks = initial, None, initial.clocks
            continue
        if draw.random() < 0.3:
            session.ask_again(draw.sample(session.order, min(3, len(session.order))))
        if session.concrete_initial() != initial:
            raise ProtocolFault("concreteGetInitial answered another state")
        state, lines = checker.check_state(state, lines, gantt)
        bound, _ = state.bound
        usable = [l for l in lines if l.admissible and
                  (l.admissible.upper == 0 if bound <= 0 else walkable(l.admissible))]
        if not usable:
            if state == initial:
                return
            state, chosen, clocks = initial, None, initial.clocks
            continue
        chosen = draw.choice(usable)
        d = 0.0 if bound <= 0 else walk_delay(chosen.admissible, draw)
        clocks = [round(c + r * d, 6) for c, r in zip(state.clocks, state.rates)]
        if not checker.allows(state, chosen, clocks):
            state, chosen, clocks = initial, None, initial.clocks


def check_network(binary, generator, seed, steps):
    features = FEATURES[seed % len(FEATURES)]
    document = subprocess.run([generator, str(seed)] + features, capture_output=True, text=True,
                              check=True).stdout
    name = f"network {seed} ({', '.join(features)})"
    session = Session(binary)
    draw = random.Random(seed)
    system = document[document.index("<system>"):]
    guards_decide = not any(text in document for text in ("chan priority", "broadcast chan",
                                                           "<committed/>")) and "&lt;" not in system
    checker = Checker(session, name, "double-bounds" not in features, guards_decide, draw)
    return run_walk(session, checker, document, steps, draw)


def check_value_forms(binary, seed, steps, late_spawns):
    draw = random.Random(seed)
    model = ValueFormModel(draw, late_spawns)
    name = f"value form model {seed}"
    session = Session(binary)
    options = {"statistical": f"{STATISTICAL} {model.time_step}"} if model.time_step else {}
    return run_walk(session, FamilyChecker(session, name, model, draw), model.document(name),
                    steps, draw, options)


def run_walk(session, checker, document, steps, draw, options=None):
    try:
        if options:
            session.set_options(**options)
        session.load_text(document)
        checker.start()
        walk(session, checker, steps, draw)
        # Every request once more, the last first.
        session.ask_again(list(reversed(session.order)))
        session.close()
    except ProtocolFault as fault:
        checker.fault(f"protocol: {fault}")
        session.process.kill()
    except subprocess.TimeoutExpired:
        checker.fault("the server did not end")
        session.process.kill()
    return checker


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("server")
    parser.add_argument("generator")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--networks", type=int)
    parser.add_argument("--minutes", type=float)
    parser.add_argument("--steps", type=int, default=12)
    parser.add_argument("--late-spawns", action="store_true",
                        help="let models of value forms spawn after code that computes a value "
                             "from a moving clock, whose listings take long")
    parser.add_argument("--value-forms", action="store_true",
                        help="walk the models of value forms alone, not the random networks")
    args = parser.parse_args()
    deadline = time.monotonic() + 60 * args.minutes if args.minutes else None
    faults, checked, networks = [], collections.Counter(), 0
    seed = args.seed
    while (deadline is None and networks < args.networks) or \
            (deadline is not None and time.monotonic() < deadline):
        checkers = [] if args.value_forms else \
            [check_network(args.server, args.generator, seed, args.steps)]
        checkers.append(check_value_forms(args.server, seed, args.steps, args.late_spawns))
        for checker in checkers:
            faults += checker.faults[:REPORTED]
            if len(checker.faults) > REPORTED:
                faults.append(f"{checker.name}: {len(checker.faults) - REPORTED} faults more")
            checked.update(checker.checked)
        networks += 1
        seed += 1
    for fault in faults:
        print(fault)
    print(f"{networks} networks and as many value form models; " +
          ", ".join(f"{n} {what}" for what, n in sorted(checked.items())) +
          f"; {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
