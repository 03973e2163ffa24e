#!/usr/bin/env python3
# The benchmark report of scripts/bench.sh: reads the figures its Wine runs left in WORK
# (bench/wine_runs.sh names them), prints the tables and writes docs/benchmarks.md.
#   bench/report.py WORK BATCHES [BEFORE]
import collections
import datetime
import json
import os
import statistics
import sys

work, runs, before = sys.argv[1], int(sys.argv[2]), sys.argv[3] if len(sys.argv) > 3 else ""
RUNS = range(1, runs + 1)
GAMES = [("quake3", "Quake 3"), ("kingpin", "Kingpin"), ("halflife", "Half Life"), ("unreal", "Unreal Tournament")]
RATIO_GOAL = 1.05
BUSY_LOAD = 0.5
THREADS_GOAL = 2
DLL32_GOAL = 128 * 1024


def path(name):
    return os.path.join(work, name)


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def number(text):
    try:
        value = float(text)
    except (TypeError, ValueError):
        return None
    return value if value >= 0 else None  # the programs print -1 for a figure they could not take


def figures(name):
    """The "name value" lines of one program run; {} when it left none."""
    found = {}
    if os.path.exists(path(name)):
        for line in open(path(name)):
            parts = line.split()
            if len(parts) == 2:
                found[parts[0]] = parts[1]
    return found


def in_batch(label, kind, name, run):
    """One figure of one batch's LABEL.KIND.RUN file, or None."""
    return number(figures("%s.%s.%d" % (label, kind, run)).get(name))


def over_runs(label, kind, name):
    """The median over the batches of one figure of LABEL.KIND.RUN files."""
    return median([in_batch(label, kind, name, run) for run in RUNS])


# ---- the page of 64 panels

ports = [line.split() for line in open(path("page.txt"))]
qs_times = [int(open(path("quakestat.%d.us" % run)).read()) / 1000 for run in RUNS]
qs_pings = {}
for run in RUNS:
    for line in open(path("quakestat.%d.csv" % run)):
        f = line.strip().split(",")
        if len(f) >= 7 and f[6].isdigit():
            qs_pings.setdefault(f[1], []).append(int(f[6]))


def qs_address(game, port, query):
    return "127.0.0.1:" + (port if game == "unreal" else query)


def page_embeds(label, run):
    try:
        return json.load(open(path("%s.page.%d.json" % (label, run))))["embeds"]
    except (OSError, ValueError, KeyError):
        return None


def viewer_page_total(label, run):
    """One batch's first query to all painted, or None."""
    times = [e.get("shownMs") for e in page_embeds(label, run) or []]
    return max(times) if times and all(t is not None for t in times) else None


def viewer_page(label):
    """Over the batches: first query to all painted, panels shown, and each panel's ping
    less quakestat's median for its server."""
    totals, shown, diffs = [], [], []
    for run in RUNS:
        embeds = page_embeds(label, run)
        if embeds is None:
            continue
        shown.append(sum(e.get("shownMs") is not None for e in embeds))
        totals.append(viewer_page_total(label, run))
        for e, (game, port, query, _) in zip(embeds, ports):
            ping = (e.get("panel") or {}).get("ping") or ""
            qs = qs_pings.get(qs_address(game, port, query))
            if ping.isdigit() and qs:
                diffs.append(int(ping) - statistics.median(qs))
    return median(totals), median(shown), diffs


def floor_page(label):
    return over_runs(label, "page", "page_ms"), over_runs(label, "page", "page_shown")


def mode(path_name):
    """The count seen most often in a file of samples (the larger on a tie)."""
    if not os.path.exists(path(path_name)):
        return None
    samples = [int(line) for line in open(path(path_name)) if line.strip().isdigit()]
    if not samples:
        return None
    return max(set(samples), key=lambda n: (samples.count(n), n))


def threads(label):
    """The viewer's threads while the page showed (the count of most samples, median over
    the runs), the same viewer's with no panel, and the difference."""
    shown = median([mode("%s.threads.%d" % (label, run)) for run in RUNS])
    alone = mode("%s.threads.unserved" % label)
    return shown, alone, (shown - alone if shown is not None and alone is not None else None)


# ---- the tables

def fmt(value, digits=2):
    if value is None:
        return "—"
    return "%.*f" % (digits, value)


def ratio(value, floor):
    return value / floor if value is not None and floor else None


def met(value, goal, at_most=True):
    if value is None:
        return "—"
    return "yes" if (value <= goal if at_most else value >= goal) else "no"


def table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return "\n".join(lines)


def batch_ratios(label_figure, floor_figure):
    """Each batch's figure of the plug-in divided by the same batch's of the floor."""
    ratios = [ratio(label_figure(run), floor_figure(run)) for run in RUNS]
    return [r for r in ratios if r is not None]


def spread_cell(ratios):
    """The median of the batches' ratios, with the lowest and the highest beside it."""
    if not ratios:
        return "—"
    return "%.2f (%.2f – %.2f)" % (median(ratios), min(ratios), max(ratios))


def floor_table(prefix, labels):
    """The plug-in's figures beside the floor's: medians over the batches, and the median of
    the batches' ratios with its spread."""
    floor = prefix + "floor"
    rows = []

    def add(name, figure, digits=2):
        """figure(label, run): one batch's figure of LABEL (a build, or the floor)."""
        cells = [fmt(median([figure(prefix + l, run) for run in RUNS]), digits) for l in labels]
        floor_cell = fmt(median([figure(floor, run) for run in RUNS]), digits)
        ratios = {l: batch_ratios(lambda run: figure(prefix + l, run), lambda run: figure(floor, run))
                  for l in labels}
        rows.append([name, "≤ %.2f" % RATIO_GOAL] + cells + [floor_cell] + [spread_cell(ratios[l]) for l in labels] +
                    [met(median(ratios[labels[-1]]), RATIO_GOAL)])

    for word, game in GAMES:
        players = figures("%safter.bench.1" % prefix).get("reply_players." + word, "?")
        for kind, when in [("reply_to_repaint", "first reply"), ("later_reply_to_repaint", "a later reply")]:
            name = "%s_ms.%s" % (kind, word)
            add("%s, %s rows: %s to end of repaint (ms)" % (game, players, when),
                lambda label, run, name=name: in_batch(label, "bench", name, run))
    add("page of 64 panels: first query to all painted (ms)",
        lambda label, run: in_batch(label, "page", "page_ms", run) if label.endswith("floor")
        else viewer_page_total(label, run))
    if not prefix:
        add("memory, each further panel: panels 2 to 16 shown (resident bytes under Wine)",
            lambda label, run: in_batch(label, "bench", "memory_bytes_per_further_panel", run), 0)
    header = (["figure", "goal"] + labels + ["floor"] +
              ["%s ÷ floor: median (lowest – highest batch)" % l for l in labels] + ["goal met"])
    return table(header, rows)


def own_table(labels):
    """What the plug-in costs on its own, against its goals."""
    rows = []

    def add(name, goal_text, values, digits=0, goal=None, at_most=True):
        cells = [fmt(values.get(l), digits) for l in labels]
        verdict = met(values.get("after"), goal, at_most) if goal is not None else ""
        rows.append([name, goal_text] + cells + [verdict])

    add("the first panel alone, which starts the page's receive thread (resident bytes under Wine)", "",
        {l: over_runs(l, "bench", "memory_bytes_first_panel") for l in labels})
    floor_first = over_runs("floor", "bench", "memory_bytes_first_panel")
    add("the floor's first panel alone, no thread (resident bytes under Wine)", "", {l: floor_first for l in labels})
    add("memory per panel, all 16 Kingpin panels, the first included (resident bytes under Wine)", "",
        {l: over_runs(l, "bench", "memory_bytes_per_panel") for l in labels})
    floor_memory = over_runs("floor", "bench", "memory_bytes_per_panel")
    add("the floor's memory per panel, the same 16 panels (resident bytes under Wine)", "",
        {l: floor_memory for l in labels})
    thread = over_runs("floor", "bench", "memory_bytes_waiting_thread")
    add("a thread that only waits, started by the floor program (resident bytes under Wine)", "",
        {l: thread for l in labels})
    counts = {l: threads(l) for l in labels}
    add("threads the plug-in starts, page of 64 panels", "≤ %d" % THREADS_GOAL,
        {l: counts[l][2] for l in labels}, 0, THREADS_GOAL)
    add("of it: the viewer's threads, the page of 64 panels shown", "", {l: counts[l][0] for l in labels})
    add("of it: the viewer's threads, the same page, no panel (64 embeds of a type no plug-in serves)", "",
        {l: counts[l][1] for l in labels})
    pings = {l: viewer_page(l)[2] for l in labels}
    add("panels' pings within 1 ms of quakestat's (%)", "100",
        {l: 100.0 * sum(abs(d) <= 1 for d in pings[l]) / len(pings[l]) if pings[l] else None for l in labels},
        0, 100, at_most=False)
    add("panel's ping against quakestat's, median distance (ms)", "",
        {l: median([abs(d) for d in pings[l]]) for l in labels}, 1)
    add("panel's ping against quakestat's, largest distance (ms)", "",
        {l: max(abs(d) for d in pings[l]) if pings[l] else None for l in labels}, 1)
    add("page of 64 panels: panels showing a reply", "64", {l: viewer_page(l)[1] for l in labels}, 0, 64,
        at_most=False)
    sizes = {}
    for l in labels:
        base = before if l == "before" else os.path.join(os.getcwd(), "dist")
        for arch in ["x86", "x64"]:
            dll = os.path.join(base, arch, "NPSrvwatch.dll")
            sizes.setdefault(arch, {})[l] = os.path.getsize(dll) if os.path.exists(dll) else None
    add("DLL size, 32-bit (bytes)", "< %d" % DLL32_GOAL, sizes["x86"], 0, DLL32_GOAL - 1)
    add("DLL size, 64-bit (bytes)", "", sizes["x64"])
    add("NP_Initialize (ms)", "", {l: over_runs(l, "bench", "np_initialize_ms") for l in labels}, 2)
    add("sort of 64 players by a header click (ms)", "", {l: over_runs(l, "bench", "sort_ms") for l in labels}, 2)
    add("child windows per panel", "", {l: over_runs(l, "bench", "child_windows_per_panel") for l in labels})
    add("quakestat's whole run over the page's 64 servers (ms), for reference", "",
        {l: median(qs_times) for l in labels})
    header = ["figure", "goal"] + labels + ["goal met (after)"]
    return table(header, rows)


def load_requests(label):
    try:
        return json.load(open(path("requests.%s.json" % label)))
    except (OSError, ValueError):
        return {}


def request_tables():
    """Wine's server requests a reply, the plug-in's against the floor's, and the requests
    whose counts differ, one by one, for a later reply of each game."""
    plugin, floor = load_requests("after"), load_requests("floor")
    if not plugin or not floor:
        return ""
    rows = []
    for word, game in GAMES:
        for reply, when in [("first", "first reply"), ("later", "a later reply")]:
            key = "%s %s" % (word, reply)
            if key not in plugin or key not in floor:
                continue
            mine, theirs = plugin[key], floor[key]
            browser, others = sum(mine["browser"].values()), sum(mine["others"].values())
            floor_total = sum(theirs["browser"].values()) + sum(theirs["others"].values())
            ended = sum(mine["ended"].values()) + sum(theirs["ended"].values())
            rows.append(["%s, %s" % (game, when), str(browser + others), str(browser), str(others), str(floor_total),
                         "%+d" % (browser + others - floor_total), str(ended)])
    totals = table(["reply", "plug-in", "of it, the browser's thread", "of it, the receive thread",
                    "floor", "plug-in − floor", "threads ending meanwhile, not counted"], rows)

    def by_name(part):
        names = collections.Counter(part["browser"])
        names.update(part["others"])
        return names

    later = [(word, game, by_name(plugin.get(word + " later", {"browser": {}, "others": {}})),
              by_name(floor.get(word + " later", {"browser": {}, "others": {}}))) for word, game in GAMES]
    names = sorted({n for _, _, mine, theirs in later for n in set(mine) | set(theirs) if mine[n] != theirs[n]})
    items = [[name] + ["%d / %d" % (mine[name], theirs[name]) for _, _, mine, theirs in later] for name in names]
    differ = table(["request (a later reply)"] + ["%s: plug-in / floor" % game for _, game, _, _ in later], items)
    return totals + "\n\nThe requests whose counts differ:\n\n" + differ


labels = (["before"] if before else []) + ["after"]
theme_off = os.path.exists(path("themeoff-after.bench.1"))
main_table = floor_table("", labels)
own = own_table(labels)
off_table = floor_table("themeoff-", ["after"]) if theme_off else ""
requests = request_tables()
print("\n\n".join(t for t in [main_table, own, off_table, requests] if t))

load_start = os.environ.get("load_start", "?").split()[0]
load_end = open("/proc/loadavg").read().split()[0]
cores = os.cpu_count()
busy = any(number(x) is not None and number(x) > BUSY_LOAD for x in (load_start, load_end))
BULLETS = """\
- **The floor** (`bench/floor_panel.cpp`) is a minimal Win32 program that does a panel's
  list work and nothing else: a window of the panel's size with the same three bitmap
  buttons and the same two report lists (the same styles, `WS_CLIPCHILDREN` included, the
  same columns, no font or colour of their own), the Player column drawn by hand where the
  panel draws it (Quake 3's colours, Kingpin's names without quotes; Half Life's and Unreal
  Tournament's the list draws). It asks the same servers the same questions, reads the
  replies with the plug-in's own pure parsers and fills the lists as the panel does: rows
  inserted into the hidden lists one message each, columns fitted, lists sorted (cells read
  once, then `LVM_SORTITEMS`), shown, and the window repainted at once
  (`InvalidateRect` + `UpdateWindow`); a reply in several datagrams is shown once no
  further datagram waits. Left out is the plug-in's machinery: the browser's calls, the
  instance record, the receive thread (the socket notifies the floor's window itself through
  `WSAAsyncSelect`) and the menu. Both load the button images once for every panel at
  a DPI (the plug-in counts the panels that hold them). Neither asks for custom-draw notifications of Half Life's and Unreal
  Tournament's lists, whose Player cells the list draws itself.
- **Replies**: `bench/reply_bench` (a small browser of its own, a 640 × 400 panel) and the
  floor (a 640 × 400 window in the same frame of a page) each add up the time their reply
  notifications take to dispatch, the last ending with the repaint; a fresh window each
  round for the first reply, then Update and the same for a later reply. The largest
  replies: one server per game with 64 players (Quake 3: 64 players and 3 team rows),
  answering at once.
- **Page**: the viewer (`fragscope-viewer --json`) notes when each panel's players list
  first shows, from just before the first panel gets its window (its first paint makes its
  controls and sends its query); the floor shows 64 windows of 290 × 120 placed as the
  viewer places the embeds and times them the same way. 16 servers per game, answering
  after 0, 20, 50 and 150 ms, 16 players each.
- **Batches and ratios**: the plug-in and the floor are measured in turn, in one Wine
  session, in batches (3 of each at least, `--batches N`); a batch times the replies (each
  figure the median of its rounds), counts the memory and opens the page once, and which of
  the two goes first alternates from one pair of batches to the next. A ratio is taken in
  each pair (the plug-in's batch over the floor's), and the table gives the median of those
  ratios with the lowest and the highest beside it; the goal, 1.05 at most, is judged on the
  median. One run of one batch swings a ratio by about a tenth on a quiet machine, far
  more on a busy one: the spread shows how far to trust the median.
- **Threads**: Linux's count of the viewer's threads (`/proc/PID/task`, sampled every
  100 ms; the count seen in most samples of the run, the median over the runs) while the
  page of 64 panels runs, less the same viewer's with the same DLL loaded and started and
  64 embeds of a type it does not serve. The difference is what the panels start (their
  receive threads, and any thread Wine starts for their work).
- **Memory**: `reply_bench` shows 16 Kingpin panels with their replies and counts the
  growth of the process's resident memory (Wine answers 0 for private bytes; its working
  set is Linux's resident size). The first panel is shown alone first: its growth is the
  first panel's figure, which carries the page's receive thread (the price of a ping that
  is the network's) and is reported on its own; the growth from there to all 16, divided
  by 15, is each further panel's, the figure whose ratio to the floor's has the goal. The panels are stacked on a
  screen tall enough for all 16 (a panel off the screen is never painted, so it never
  queries; a figure whose panels did not all show reads "—"). The floor, after its
  replies, shows 16 Kingpin panels of the same size against the same servers and counts
  them the same way; it loads its button bitmaps and logos once and starts no thread. It
  also starts one thread that only waits, with the receive thread's stack, and counts it.
- **Server requests**: `bench/server_requests.sh` runs `reply_bench --requests` and
  `floor_panel requests` each in a copy of the prefix whose wineserver traces every request
  (`wineserver -d1`). Each takes one round of every game's replies, then a second with
  marks: global-atom look-ups named for what happens, which the trace shows. Counted
  (`bench/server_requests.py`): the requests of the browser's thread while it dispatches
  the reply's notifications (not its idle pump between them), and those of the program's
  other threads from just before the query is sent to the end of the timing: the plug-in's
  receive thread, waking and posting; the floor has none. A thread that ends itself
  meanwhile (a worker of Wine's timing out) is counted apart. The counts do not depend on
  the machine's load.
- **Pings**: each panel's ping on the page against quakestat's median for the same server
  (`quakestat -raw , -f FILE`, run natively beside the page's runs).
- **Servers**: the demo servers with fixed delays (`fragscope-demo-servers --per-game N
  --delays ... --players N --still`) on free 127.0.0.1 ports; a delay counts from the
  kernel's receipt of the request.
- **Before**: with `--before DIR`, an earlier build measured in the same run by its own
  `reply_bench` and viewer (they read its own instance record); "—" where its tools do not
  take a figure.
"""
if theme_off:
    BULLETS += """\
- **Wine's theme**: the project's Wine prefix has Wine's default visual theme, which draws
  the lists' scroll bars and headers from stretched images; the last table is the same
  build and the floor in a copy of the prefix with the theme switched off.
"""
# What follows the marker in the existing file is written by hand and kept.
marker = "<!-- written by hand below; scripts/bench.sh keeps it -->"
kept = ""
if os.path.exists("docs/benchmarks.md"):
    text = open("docs/benchmarks.md").read()
    if marker in text:
        kept = text[text.index(marker):]
with open("docs/benchmarks.md", "w") as doc:
    doc.write("# Benchmarks\n\n")
    if busy:
        doc.write("**Measured on a busy machine**: the load average was above %.1f at the start or the end "
                  "(%s and %s, %d cores). Absolute times are noisy; read the ratios' medians with their "
                  "spread, and take the figures again on a quiet machine before quoting them.\n\n"
                  % (BUSY_LOAD, load_start, load_end, cores))
    doc.write("Written by `scripts/bench.sh` on %s (load average %s at the start, %s at the end, %d cores). "
              "The plug-in runs under Wine on Xvfb (64-bit DLL), beside its floor, a minimal Win32 program "
              "doing the same list work, in %d alternating batches of each; times are medians over the batches, "
              "and each ratio is the median of the batches' ratios, the lowest and the highest beside it.\n\n"
              % (datetime.date.today(), load_start, load_end, cores, runs))
    doc.write("The plug-in against its floor (Wine's default theme):\n\n" + main_table + "\n\n")
    doc.write("The plug-in's own costs:\n\n" + own + "\n\n")
    if off_table:
        doc.write("With Wine's theme off:\n\n" + off_table + "\n\n")
    if requests:
        doc.write("Wine's server requests for each game's largest reply, counted in a trace of the server "
                  "(not timed):\n\n" + requests + "\n\n")
    doc.write(BULLETS)
    if kept:
        doc.write("\n" + kept)
