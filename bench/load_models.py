#!/usr/bin/env python3
"""Times the loading of generated models that stress the compiler, through the real server.

Each case is a model generated for a size N; one fresh server process loads it
("newXMLSystem3"), answers one query on it and quits. A row shows the median load time (from
sending the model to the end of the answer) and the median peak resident set size of the server
over the repetitions, and the answer to the query.

Cases:
  select N     one edge with "select i : int[0,N-1]" and guard "n == i": N unfolded edges
  chain N      N functions, each calling the one before it once
  doubling N   N functions, each calling the one after it twice (2^N paths in the call graph)
  wide_sums N  N functions, each calling the one after it in a sum of 998 terms

    bench/load_models.py build/src/server/korvel select=1000000 chain=16000 doubling=40
    bench/load_models.py build/src/server/korvel --repeat 5 chain=2000,4000,8000,16000
    bench/load_models.py --print chain 5          # the model document of one case

The exit status is 1 when a load was refused, a query answered anything but the expected
letter, or a server did not answer within the time limit.
"""

import argparse
import statistics
import sys
import time
import pathlib

sys.dont_write_bytecode = True
HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE / "models"))
sys.path.insert(0, str(HERE))
from nta import Template, document  # noqa: E402
from server_client import Server, ServerError, Timeout, server_and_cases  # noqa: E402


def one_edge(declaration, comment, **labels):
    t = Template("P")
    t.location("a")
    t.location("b")
    t.edge("a", "b", **labels)
    return document(declaration=declaration, templates=[t], system="system P;", comment=comment)


def select_model(n):
    return one_edge("int[0,1000000] n;", f"One edge unfolded over {n} select values.",
                    select=f"i : int[0,{n - 1}]", guard="n == i")


def chain_model(n):
    functions = ["int f0(int k) { return k; }"]
    functions += [f"int f{i}(int k) {{ return f{i - 1}(k); }}" for i in range(1, n)]
    return one_edge("int n;\n" + "\n".join(functions), f"{n} chained functions.",
                    guard=f"f{n - 1}(n) == 0")


def doubling_model(n):
    functions = [f"int f{n - 1}(int k) {{ return k; }}"]
    # The call at k == 0 returns at once: only the analysis sees the whole call graph.
    functions += [f"int f{i}(int k) {{ return k == 0 ? 0 : f{i + 1}(k) + f{i + 1}(k); }}"
                  for i in range(n - 2, -1, -1)]
    return one_edge("int n;\n" + "\n".join(functions), f"{n} functions calling the next twice.",
                    guard="f0(n) == 0")


WIDE_TERMS = 998


def wide_sums_model(n):
    ones = " + ".join(["n"] * (WIDE_TERMS - 1))
    functions = [f"int f{n - 1}(int k) {{ return k; }}"]
    functions += [f"int f{i}(int k) {{ return f{i + 1}(k) + {ones}; }}"
                  for i in range(n - 2, -1, -1)]
    return one_edge("int n;\n" + "\n".join(functions),
                    f"{n} functions whose bodies are sums of {WIDE_TERMS} terms.",
                    guard="f0(n) == 0")


# name: (generator, query, expected answer)
CASES = {
    "select": (select_model, "E<> P.b", "T"),
    "chain": (chain_model, "E<> P.b", "T"),
    "doubling": (doubling_model, "E<> P.b", "T"),
    "wide_sums": (wide_sums_model, "E<> P.b", "T"),
}


def run_once(server_path, case, n, time_limit):
    generate, query, expected = CASES[case]
    model = generate(n)
    server = Server(server_path, [], progress=False, time_limit=time_limit)
    try:
        start = time.monotonic()
        server.load_model(model)
        seconds = time.monotonic() - start
        status, _ = server.model_check(query)
        peak = server.finish()
    except (ServerError, Timeout):
        server.finish(kill=True)
        raise
    if status != expected:
        raise ServerError(f"{query} answered {status}, expected {expected}")
    return seconds, peak


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("arguments", nargs="*", metavar="SERVER CASE=N[,N...]",
                        help="the server binary, then the cases")
    parser.add_argument("--repeat", type=int, default=3, help="runs per size (default 3)")
    parser.add_argument("--time-limit", type=float, default=300, help="seconds per run")
    parser.add_argument("--print", nargs=2, metavar=("CASE", "N"),
                        help="print the model document of one case instead")
    args = parser.parse_intermixed_args()
    if args.print:
        print(CASES[args.print[0]][0](int(args.print[1])), end="")
        return 0
    server_path, cases = server_and_cases(parser, args.arguments, CASES)

    print("| case | N | answer | load s (median) | peak RSS MiB (median) | runs |")
    print("| --- | --- | --- | --- | --- | --- |")
    failed = False
    for case, sizes in cases:
        for n in sizes:
            times, peaks, answer = [], [], "T"
            for _ in range(args.repeat):
                try:
                    seconds, peak = run_once(server_path, case, n, args.time_limit)
                except Timeout:
                    answer = "timeout"
                    break
                except ServerError as e:
                    answer = f"error: {e}"
                    break
                times.append(seconds)
                if peak is not None:
                    peaks.append(peak / 1024)
            failed = failed or answer != "T"
            load = f"{statistics.median(times):.2f}" if times else "-"
            rss = f"{statistics.median(peaks):.1f}" if peaks else "-"
            print(f"| {case} | {n} | {answer} | {load} | {rss} | {len(times)} |", flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
