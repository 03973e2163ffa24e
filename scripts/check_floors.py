#!/usr/bin/env python3
"""Holds the plug-in's floors: a file of the product includes only files of its own floor or
of the floors below it, and no two files include each other, directly or round a circle.
Reads the #include "..." lines of every source under the product's folders. The floors are
written in the README's architecture section, bottom first."""
import os
import re
import sys

# Bottom first. resources/ holds identifiers and the version only: any floor may use it.
FLOORS = ["core", "games", "panel", "query", "modules", "ui", "plugin"]
ANYWHERE = {"resources"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def floor_of(path):
    top = path.split("/", 1)[0]
    return FLOORS.index(top) if top in FLOORS else None


def product_files(root):
    for folder in FLOORS:
        for directory, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                if name.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(directory, name), root)


def includes_of(root, path):
    with open(os.path.join(root, path), encoding="utf-8") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1)


def find_circle(graph):
    """A list of files that include each other round a circle, or None."""
    state = {}
    for start in sorted(graph):
        if start in state:
            continue
        stack = [(start, iter(sorted(graph[start])))]
        path = [start]
        state[start] = "open"
        while stack:
            node, edges = stack[-1]
            following = next(edges, None)
            if following is None:
                stack.pop()
                path.pop()
                state[node] = "done"
                continue
            if following not in graph:
                continue
            if state.get(following) == "open":
                return path[path.index(following):] + [following]
            if following not in state:
                state[following] = "open"
                path.append(following)
                stack.append((following, iter(sorted(graph[following]))))
    return None


def check(root):
    faults = []
    graph = {}
    for path in product_files(root):
        graph[path] = set()
        for number, included in includes_of(root, path):
            top = included.split("/", 1)[0]
            if top in ANYWHERE:
                continue
            graph[path].add(included)
            if not os.path.exists(os.path.join(root, included)):
                faults.append(f"{path}:{number}: includes {included}, which is not a file of the project")
                continue
            floor = floor_of(included)
            if floor is None:
                faults.append(f"{path}:{number}: includes {included}, outside the product's floors")
            elif floor > floor_of(path):
                faults.append(f"{path}:{number}: includes {included}, a floor above ({FLOORS[floor]} over "
                              f"{FLOORS[floor_of(path)]})")
    circle = find_circle(graph)
    if circle:
        faults.append("files include each other round a circle: " + " -> ".join(circle))
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = check(os.path.normpath(root))
    for fault in faults:
        print(fault)
    if not faults:
        print("floors: every include points down or across, no circle (" + " < ".join(FLOORS) + ")")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
