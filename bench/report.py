#!/usr/bin/env python3
# The benchmark report of scripts/bench.sh: reads the timings its Wine runs left in WORK and
# prints the tables of docs/benchmarks.md.   bench/report.py WORK PAGE_RUNS [BEFORE]
import json, os, statistics, sys, datetime
work, runs, before = sys.argv[1], int(sys.argv[2]), sys.argv[3]
labels = (["before"] if before else []) + ["after"]
if os.path.exists(os.path.join(work, "themeoff.bench")): labels.append("themeoff")

def bench(label):
    figures = {}
    for line in open(os.path.join(work, label + ".bench")):
        name, value = line.split()
        figures[name] = value
    return figures

ports = [line.split() for line in open(os.path.join(work, "page.txt"))]
# quakestat: whole-run time and each server's ping, medians over the runs.
qs_times = [int(open(os.path.join(work, "quakestat.%d.us" % r)).read()) / 1000 for r in range(1, runs + 1)]
qs_pings = {}
for r in range(1, runs + 1):
    for line in open(os.path.join(work, "quakestat.%d.csv" % r)):
        f = line.strip().split(",")
        if len(f) >= 7 and f[6].isdigit():
            qs_pings.setdefault(f[1], []).append(int(f[6]))
def qs_address(game, port, query):
    return "127.0.0.1:" + (port if game == "unreal" else query)

def page(label):
    totals, diffs, shown = [], [], []
    for r in range(1, runs + 1):
        try:
            text = open(os.path.join(work, "%s.page.%d.json" % (label, r))).read()
            embeds = json.loads(text)["embeds"]
        except (OSError, ValueError, KeyError):
            continue
        times = [e.get("shownMs") for e in embeds]
        shown.append(sum(t is not None for t in times))
        if all(t is not None for t in times):
            totals.append(max(times))
        for e, (game, port, query, delay) in zip(embeds, ports):
            ping = (e.get("panel") or {}).get("ping") or ""
            qs = qs_pings.get(qs_address(game, port, query))
            if ping.isdigit() and qs:
                diffs.append(int(ping) - statistics.median(qs))
    return totals, diffs, shown

rows = []
def fmt(value, digits=2):
    return "—" if value is None else ("%.*f" % (digits, value))
def num(figures, name):
    value = figures.get(name)
    try:
        return float(value)
    except (TypeError, ValueError):
        return None

results = {label: (bench(label), page(label)) for label in labels}
qs_total = statistics.median(qs_times)
ratio_labels = [l for l in labels if l != "before"]
def add(name, unit, values, peer=None, ratio=False):
    digits = 0 if unit in ("count", "bytes", "%") else 2
    cells = [fmt(values.get(l), digits) for l in labels]
    peer_cell = fmt(peer, digits) if peer is not None else ""
    ratio_cells = []
    for l in ratio_labels:
        ratio_cells.append("%.2f" % (values[l] / peer) if ratio and peer and values.get(l) is not None else "")
    rows.append([name, unit] + cells + [peer_cell] + ratio_cells)

for game in ["quake3", "kingpin", "halflife", "unreal"]:
    vals = {l: num(results[l][0], "reply_to_repaint_ms." + game) for l in labels}
    players = results["after"][0].get("reply_players." + game, "?")
    add("reply to end of repaint, %s, %s rows (all datagrams), median" % (game, players), "ms", vals)
    add("the same, fastest round", "ms", {l: num(results[l][0], "reply_to_repaint_min_ms." + game) for l in labels})
add("sort of %s players by a header click, median" % results["after"][0].get("sort_rows", "?"), "ms",
    {l: num(results[l][0], "sort_ms") for l in labels})
add("the same, fastest click", "ms", {l: num(results[l][0], "sort_min_ms") for l in labels})
vals, shown_vals, pingdiff, pingmax, within = {}, {}, {}, {}, {}
for l in labels:
    totals, diffs, shown = results[l][1]
    vals[l] = statistics.median(totals) if totals else None
    shown_vals[l] = statistics.median(shown) if shown else None
    pingdiff[l] = statistics.median([abs(d) for d in diffs]) if diffs else None
    pingmax[l] = max(abs(d) for d in diffs) if diffs else None
    within[l] = 100.0 * sum(abs(d) <= 1 for d in diffs) / len(diffs) if diffs else None
add("page of 64 panels: first query to all painted", "ms", vals, qs_total, ratio=True)
add("page of 64 panels: panels showing a reply", "count", shown_vals, 64)
add("panel's ping against quakestat's, median distance", "ms", pingdiff, 0)
add("panel's ping against quakestat's, largest distance", "ms", pingmax)
add("pings within 1 ms of quakestat's", "%", within)
sizes = {}
for l in labels:
    base = before if l == "before" else os.path.join(os.getcwd(), "dist")
    if l == "themeoff": continue
    for arch in ["x86", "x64"]:
        path = os.path.join(base, arch, "NPSrvwatch.dll")
        sizes.setdefault(arch, {})[l] = os.path.getsize(path) if os.path.exists(path) else None
add("DLL size, 32-bit", "bytes", sizes["x86"])
add("DLL size, 64-bit", "bytes", sizes["x64"])
add("NP_Initialize", "ms", {l: num(results[l][0], "np_initialize_ms") for l in labels})
add("memory per panel, 16 Kingpin panels shown (private bytes; working set under Wine)", "bytes",
    {l: num(results[l][0], "memory_bytes_per_panel") for l in labels})
add("child windows per panel", "count", {l: num(results[l][0], "child_windows_per_panel") for l in labels})
for name, key in [("GDI objects per panel", "gdi_objects_per_panel"), ("USER objects per panel", "user_objects_per_panel")]:
    add(name + (" (n/a: Wine does not count them)" if results["after"][0].get(key) == "n/a" else ""), "count",
        {l: num(results[l][0], key) for l in labels})

names = {"before": "before", "after": "after", "themeoff": "after, Wine's theme off"}
header = ["figure", "unit"] + [names[l] for l in labels] + ["quakestat"] + ["%s / quakestat" % names[l] for l in ratio_labels]
lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
lines += ["| " + " | ".join(r) + " |" for r in rows]
table = "\n".join(lines)
print(table)
load = "%s at the start, %s at the end" % (os.environ.get("load_start", "?").split()[0],
                                          open("/proc/loadavg").read().split()[0])
# What follows the marker in the existing file is written by hand and kept.
marker = "<!-- written by hand below; scripts/bench.sh keeps it -->"
kept = ""
if os.path.exists("docs/benchmarks.md"):
    text = open("docs/benchmarks.md").read()
    if marker in text:
        kept = text[text.index(marker):]
with open("docs/benchmarks.md", "w") as doc:
    doc.write("# Benchmarks\n\n")
    doc.write("Written by `scripts/bench.sh` on %s (load average %s, %d cores). The plug-in runs "
              "under Wine on Xvfb (64-bit DLL); quakestat runs natively against the same servers in the "
              "same run. Times are medians; on a shared machine absolute times drift, so compare within "
              "one run and read the ratio to quakestat.\n\n" % (datetime.date.today(), load, os.cpu_count()))
    doc.write(table + "\n\n")
    doc.write("- Servers: the demo servers (`fragscope-demo-servers --per-game N --delays ... --players N "
              "--still`) on 127.0.0.1 free ports, with fixed delays. The largest replies come from one server per game with 64 players "
              "answering at once; the page has 16 servers per game answering after 0, 20, 50 and 150 ms, "
              "with 16 players each.\n")
    doc.write("- Reply to end of repaint: `bench/reply_bench` (a small browser of its own) adds up the "
              "time the panel's reply notifications take to dispatch, the last ending with the panel's "
              "repaint; a game that answers in several datagrams (Half Life: three, Unreal "
              "Tournament: one per three players) has each taken in as it comes and repaints once "
              "no further datagram of the reply waits. Fresh panel per round.\n")
    doc.write("- Page: the viewer (`fragscope-viewer --json`) notes when each panel's players list "
              "first shows, counted from just before the first panel gets its window (its first paint "
              "sends the first query); quakestat's figure is its whole run over the same 64 servers "
              "(`quakestat -raw , -f FILE`).\n")
    doc.write("- Pings: each panel's ping on the page against quakestat's median for the same server.\n")
    if "themeoff" in labels:
        doc.write("- Wine's theme: the project's Wine prefix has Wine's default visual theme, which draws the "
                  "lists' scroll bars and headers from stretched images; the column \"after, Wine's theme off\" "
                  "is the same DLL in a copy of the prefix with the theme switched off (classic scroll bars and "
                  "headers), to show how much of a figure is Wine's theme.\n")
    doc.write("- Private bytes: Wine answers 0 for a process's private bytes, so the bench reads the "
              "process's resident anonymous memory from Linux; GDI and USER object counts are not "
              "available under Wine.\n")
    if kept:
        doc.write("\n" + kept)
