#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target from the project's own model files.

  xml_model       every model document: examples/, the test data folders, the e2e transcripts
  text_model      the declarations and system parts of those documents, as textual models
  query           every query of the e2e transcripts and of the example session
  symbolic_state  the states sent to getTransitions in the e2e transcripts, and a few written for
                  the fuzz entries' fixed model
  command_loop    every e2e transcript and the example session
  command_loop_small
                  those transcripts of at most 4 KiB, the longest the cheap mode of the command
                  loop serves (it cuts each after its eighth command)

usage: make_seeds.py REPOSITORY OUTPUT_DIR
"""

import html
import pathlib
import re
import sys

# The largest transcript the cheap mode of the command loop serves (fuzz_entries.cpp).
SMALL_TRANSCRIPT_BYTES = 4096

FIXED_MODEL_STATES = [
    "0 0 \n.\n.\n0 0 0 \n.\n",
    "1 0 \n.\n0 1 0\n.\n2 0 7\n.\n.\n1 1 0 \n.\n",
    "2 1 \n.\n3 2 -1\n.\n0 3 -2\n.\n.\n5 1 1 \n.\n",
    "0 2 \n.\n1\n0\n4\n.\n.\n0 0 0 \n.\n",
]


def documents(repo):
    paths = [p for p in sorted(repo.glob("examples/*.xml"))]
    paths += sorted(repo.glob("src/**/testdata/*.xml"))
    for path in paths:
        yield path.name, path.read_text(errors="replace")
    for transcript in sorted(repo.glob("tests/e2e/*/input")):
        for number, document in enumerate(payloads(transcript.read_text(errors="replace"),
                                                   ("newXMLSystem3", "newXMLSystem2"))):
            yield f"{transcript.parent.name}-{number}.xml", document


def payloads(transcript, commands):
    """The payload of each of the commands: the lines after it up to a line "."."""
    lines = transcript.split("\n")
    for index, line in enumerate(lines):
        if line in commands:
            body = []
            for following in lines[index + 1:]:
                if following == ".":
                    break
                body.append(following)
            yield "\n".join(body) + "\n"


def textual_model(document):
    parts = re.findall(r"<declaration>(.*?)</declaration>", document, re.S)
    parts += re.findall(r"<system>(.*?)</system>", document, re.S)
    return html.unescape("\n".join(parts))


def write(folder, name, text):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_text(text)


def main():
    repo, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    transcripts = sorted(repo.glob("tests/e2e/*/input")) + [repo / "examples/session.txt"]
    for name, document in documents(repo):
        write(out / "xml_model", name, document)
        write(out / "text_model", name + ".txt", textual_model(document))
    for transcript in transcripts:
        text = transcript.read_text(errors="replace")
        case = transcript.parent.name
        write(out / "command_loop", f"{case}-{transcript.name}", text)
        if len(text.encode()) <= SMALL_TRANSCRIPT_BYTES:
            write(out / "command_loop_small", f"{case}-{transcript.name}", text)
        for number, query in enumerate(payloads(text, ("modelCheck",))):
            write(out / "query", f"{case}-{number}", query)
        for number, state in enumerate(payloads_with_dots(text, "getTransitions")):
            write(out / "symbolic_state", f"{case}-{number}", state)
    for number, state in enumerate(FIXED_MODEL_STATES):
        write(out / "symbolic_state", f"fixed-{number}", state)


def payloads_with_dots(transcript, command):
    """A state payload: the locations and ".", the constraint records each closed by ".", a line
    "." that closes the zone, then the values and "."."""
    lines = transcript.split("\n")
    for index, line in enumerate(lines):
        if line != command:
            continue
        body = lines[index + 1:]
        for end in range(1, len(body)):
            if body[end] == "." and body[end - 1] == ".":
                yield "\n".join(body[:end + 3]) + "\n"
                break


if __name__ == "__main__":
    main()
