#!/usr/bin/env python3
"""Checks that the folders under src/ keep to the layers ARCHITECTURE.md draws.

ARCHITECTURE.md's first code block lists the folders from the top layer down, each line ending in
the folders it builds on, in parentheses:

    checker/       model checker, jobs                  (storage)
    storage/       state stores, passed/waiting lists    (pipeline)

The check fails when
  - a folder with a CMake target is missing from that list, or the list names one that has none;
  - a folder's dependency list names a folder that is not below it;
  - the folders a folder may reach through that list differ from those its CMake libraries reach
    through their link lists (both read transitively, so a list may name only the nearest layer);
  - a target of a folder (its test binary too) links a folder it may not reach;
  - a file includes a header of a folder above its own, or of one its folder may not reach.

The link lists come from CMake itself: the build writes one line per target under src/, as
  folder <TAB> target <TAB> target type <TAB> link;link;...

usage: check_layers.py ARCHITECTURE_MD SRC_DIR LINKS_FILE
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".in", ".yy", ".ll"}


def parse_architecture(text):
    """The folders from the top layer down, and each folder's dependency list."""
    block = re.search(r"^```[^\n]*\n(.*?)^```", text, re.S | re.M)
    if not block:
        raise ValueError("ARCHITECTURE.md has no code block with the folder list")
    order, deps = [], {}
    for line in block.group(1).splitlines():
        match = re.match(r"\s*([\w/]+)/\s", line + " ")
        if not match:
            continue
        folder = match.group(1)
        listed = re.search(r"\(([^()]*)\)\s*$", line)
        order.append(folder)
        deps[folder] = [d.strip() for d in listed.group(1).split(",")] if listed else []
    return order, deps


def resolve_names(order, deps):
    """Dependency names ("parser") as folders ("language/parser"); unknown names stay as written."""
    by_last = {folder.rsplit("/", 1)[-1]: folder for folder in order}
    by_last.update({folder: folder for folder in order})
    return {folder: [by_last.get(d, d) for d in names] for folder, names in deps.items()}


def read_links(text):
    """Each target's folder, whether it is a library, and its links as target names.

    Links to anything but a target under src/ (system libraries, GoogleTest) are dropped.
    """
    folder_of, is_library, raw = {}, {}, {}
    for line in text.splitlines():
        if not line.strip():
            continue
        folder, target, kind, linked = (line.split("\t") + ["", "", ""])[:4]
        folder_of[target] = folder
        is_library[target] = kind.endswith("_LIBRARY")
        raw[target] = [item for item in linked.split(";") if item]
    names = {target.replace("korvel_", "korvel::", 1): target for target in folder_of}
    names.update({target: target for target in folder_of})
    links = {t: [names[item] for item in items if item in names] for t, items in raw.items()}
    return folder_of, is_library, links


def closure(graph, start):
    seen, todo = set(), list(graph.get(start, []))
    while todo:
        node = todo.pop()
        if node not in seen:
            seen.add(node)
            todo.extend(graph.get(node, []))
    return seen


def folder_graph(folder_of, links):
    """Folder to folders its targets link directly (a folder's own targets do not count)."""
    graph = {}
    for target, items in links.items():
        mine = folder_of[target]
        graph.setdefault(mine, set()).update(folder_of[i] for i in items if folder_of[i] != mine)
    return graph


def library_graph(folder_of, is_library, links):
    """Like folder_graph, over library targets only: what the folder's code may use."""
    return folder_graph(folder_of, {t: items for t, items in links.items() if is_library[t]})


def owning_folder(path, order):
    """The deepest listed folder holding a path relative to src/, or None."""
    best = None
    for folder in order:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def check_lists(order, deps, folder_of):
    problems = []
    with_targets = set(folder_of.values())
    for folder in sorted(with_targets - set(order)):
        problems.append(f"ARCHITECTURE.md does not list the folder {folder}/")
    for folder in order:
        if folder not in with_targets:
            problems.append(f"ARCHITECTURE.md lists {folder}/, which has no CMake target")
        for dep in deps[folder]:
            if dep not in order:
                problems.append(f"ARCHITECTURE.md: {folder}/ builds on {dep}, which is not a folder")
            elif order.index(dep) <= order.index(folder):
                problems.append(f"ARCHITECTURE.md: {folder}/ builds on {dep}/, which is not below it")
    return problems


def check_reach(order, deps, folder_of, is_library, links):
    problems = []
    libraries = library_graph(folder_of, is_library, links)
    everything = folder_graph(folder_of, links)
    for folder in order:
        documented = closure(deps, folder)
        linked = closure(libraries, folder)
        if documented != linked:
            missing = ", ".join(sorted(documented - linked)) or "-"
            extra = ", ".join(sorted(linked - documented)) or "-"
            problems.append(f"{folder}/: ARCHITECTURE.md and the CMake link lists disagree "
                            f"(documented only: {missing}; linked only: {extra})")
        for dep in sorted(everything.get(folder, set()) - documented):
            problems.append(f"{folder}/: a target links {dep}/, which {folder}/ does not build on")
    return problems


def check_includes(order, deps, src):
    problems = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        relative = path.relative_to(src).as_posix()
        mine = owning_folder(relative, order)
        if mine is None:
            continue
        reach = closure(deps, mine) | {mine}
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            theirs = owning_folder(match.group(1), order)
            if theirs is None or theirs in reach:
                continue
            where = "above" if order.index(theirs) < order.index(mine) else "outside the reach of"
            problems.append(f"src/{relative}:{number}: includes {match.group(1)}, "
                            f"from {theirs}/, {where} {mine}/")
    return problems


def check(architecture_text, src, links_text):
    order, names = parse_architecture(architecture_text)
    deps = resolve_names(order, names)
    folder_of, is_library, links = read_links(links_text)
    problems = check_lists(order, deps, folder_of)
    if problems:
        return problems
    return check_reach(order, deps, folder_of, is_library, links) + check_includes(order, deps, src)


def main():
    architecture, src, links = (pathlib.Path(arg) for arg in sys.argv[1:4])
    problems = check(architecture.read_text(), src, links.read_text())
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
