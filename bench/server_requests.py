#!/usr/bin/env python3
# Counts, in a trace of Wine's server (wineserver -d1), the requests one program made for
# each reply its marks enclose (bench/bench_timing.h): the requests its browser thread made
# while it dispatched the reply's notifications, and those its other threads made from the
# query's send to the end of the timing (the plug-in's receive thread: its wake-ups and
# posts). Requests of the program's idle pump between the notifications, and the other
# processes', are left out; a thread that ends itself meanwhile is counted apart ("ended").
# Prints JSON: {"GAME REPLY": {"browser": {REQUEST: N}, "others": {...}, "ended": {...}}}.
#   bench/server_requests.py TRACE
import collections
import json
import re
import sys

LINE = re.compile(r"^([0-9a-f]{4,8}): (\w+)\( (.*)$")
NEW_THREAD = re.compile(r"^([0-9a-f]{4,8}): new_thread\(\) = 0 \{ tid=([0-9a-f]+)")
PARTS = ("browser", "others", "ended")
MARK = re.compile(r'find_atom\( .*name=L"fragscope-bench ([^"]*)"')


def count(trace):
    created = collections.defaultdict(set)  # thread -> threads it made
    lines = []
    for text in open(trace, errors="replace"):
        made = NEW_THREAD.match(text)
        if made:
            created[made.group(1)].add(made.group(2))
            continue
        request = LINE.match(text)
        if request:
            lines.append((request.group(1), request.group(2), text))
    marking = next((thread for thread, _, text in lines if MARK.search(text)), None)
    if marking is None:
        return {}
    # The program's threads: the one that marks, and every thread made by one of them.
    ours, todo = set(), [marking]
    while todo:
        thread = todo.pop()
        if thread not in ours:
            ours.add(thread)
            todo.extend(created[thread])

    replies = {}
    current, dispatching, others, ended = None, False, {}, set()

    def close():
        # A thread that ended itself meanwhile (a worker of Wine's that timed out, or an
        # earlier panel's receive thread) did no work for the reply: its requests apart.
        for thread, requests in others.items():
            current["ended" if thread in ended else "others"].update(requests)
        others.clear()
        ended.clear()

    for thread, name, text in lines:
        if thread not in ours:
            continue
        found = MARK.search(text)
        if found:
            what = found.group(1)
            if current is not None and (what == "end" or what.startswith("send ")):
                close()
                current = None
            if what.startswith("send "):
                current = replies.setdefault(what[5:], {part: collections.Counter() for part in PARTS})
            dispatching = what == "dispatch"
            continue
        if current is None:
            continue
        if thread != marking:
            others.setdefault(thread, collections.Counter())[name] += 1
            if name == "terminate_thread" and "handle=fffffffe" in text:
                ended.add(thread)
        elif dispatching:
            current["browser"][name] += 1
    return replies

if __name__ == "__main__":
    print(json.dumps(count(sys.argv[1]), indent=1, sort_keys=True))
