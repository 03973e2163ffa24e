#!/usr/bin/env bash
# The performance benchmark: the plug-in and quakestat side by side in one run, against
# servers of our own on free 127.0.0.1 ports. Prints one table and writes
# docs/benchmarks.md. Not part of the tests; takes a few minutes.
#   scripts/bench.sh [--before DIR] [--rounds N] [--page-runs N] [--no-build] [--no-theme-off]
# --before DIR: a build of an earlier version (DIR/x64/NPSrvwatch.dll, and
# DIR/x86/NPSrvwatch.dll for its size) measured in the same run, for a before column.
# The plug-in is measured in the project's Wine prefix, which has Wine's default visual
# theme, and then again in a copy of it with the theme switched off (Wine's themed
# scroll bars and headers are most of a list's paint), for a column of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
before=""
rounds=7
page_runs=3
build=1
theme_off=1
while [ $# -gt 0 ]; do
    case "$1" in
    --before) before=$(cd "$2" && pwd); shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --page-runs) page_runs=$2; shift 2 ;;
    --no-build) build=0; shift ;;
    --no-theme-off) theme_off=0; shift ;;
    *) echo "usage: scripts/bench.sh [--before DIR] [--rounds N] [--page-runs N] [--no-build] [--no-theme-off]" >&2; exit 2 ;;
    esac
done

[ "$build" = 0 ] || scripts/build.sh >/dev/null
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
work=$(mktemp -d)
server_pids=()
cleanup() {
    for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# Two sets of servers: one of each game with 64 players answering at once (the largest
# replies), and the page's 64 servers, 16 per game, answering after 0, 20, 50 or 150 ms.
start_servers() {  # ports file, arguments
    local file=$1
    shift
    build/native/bench/bench_servers --ports-file "$file" "$@" &
    server_pids+=($!)
    for _ in $(seq 50); do [ -s "$file" ] && return 0; sleep 0.1; done
    echo "bench: the servers did not start" >&2
    exit 1
}
start_servers "$work/large.txt" --per-game 1 --delays 0 --players 64
start_servers "$work/page.txt" --per-game 16 --delays 0,20,50,150 --players 16

# The page: 64 panels, four to a row.
mime_of() {
    case "$1" in
    quake3) echo application/x-fragscope-quake3 ;;
    kingpin) echo application/x-fragscope-plugin ;;
    halflife) echo application/x-fragscope-halflife ;;
    unreal) echo application/x-fragscope-unreal ;;
    esac
}
{
    echo "<html><head><title>64 panels</title></head><body>"
    while read -r game port _ _; do
        echo "<embed type=\"$(mime_of "$game")\" server=\"127.0.0.1:$port\" width=\"290\" height=\"120\">"
    done <"$work/page.txt"
    echo "</body></html>"
} >"$work/page.html"

# quakestat's server list: Half Life through its newer query, Unreal Tournament by its
# game port (quakestat asks the port after it).
while read -r game port query _; do
    case "$game" in
    quake3) echo "Q3S 127.0.0.1:$query" ;;
    kingpin) echo "KPS 127.0.0.1:$query" ;;
    halflife) echo "A2S 127.0.0.1:$query" ;;
    unreal) echo "UNS 127.0.0.1:$port" ;;
    esac
done <"$work/page.txt" >"$work/quakestat.txt"

echo "== quakestat, $page_runs runs of the 64 servers" >&2
for run in $(seq "$page_runs"); do
    start=$(date +%s%N)
    quakestat -raw , -f "$work/quakestat.txt" >"$work/quakestat.$run.csv"
    echo $(( ($(date +%s%N) - start) / 1000 )) >"$work/quakestat.$run.us"
done

# The Wine side runs in one Wine session on one virtual display: each DLL in turn.
cat >"$work/wine_part.sh" <<'WINE'
set -uo pipefail
source scripts/wine-env.sh
measure_dll() {  # label, 64-bit DLL
    local label=$1 dll=$2
    echo "== $label: replies, sort, footprint" >&2
    FRAGSCOPE_DLL="Z:$dll" "$WINE64" build/x64/reply_bench.exe "Z:$work/large.txt" "Z:$work/page.txt" "$rounds" >"$work/$label.bench"
    echo "== $label: the page of 64 panels, $page_runs runs" >&2
    for run in $(seq "$page_runs"); do
        "$WINE64" build/x64/fragscope-viewer.exe --json --seconds 12 --max-width 1200 "Z:$dll" "Z:$work/page.html" \
            >"$work/$label.page.$run.json" 2>/dev/null
    done
}
if [ "${THEME_OFF_RUN:-0}" = 1 ]; then
    measure_dll themeoff "$root/build/x64/NPSrvwatch.dll"
else
    [ -n "$before" ] && measure_dll before "$before/x64/NPSrvwatch.dll"
    measure_dll after "$root/build/x64/NPSrvwatch.dll"
fi
WINE
export work rounds page_runs before root load_start
# A taller screen than the tests' for the page of 64 panels.
(source scripts/wine-env.sh && FRAGSCOPE_SCREEN=1280x2048x24 virtual_screen scripts/with-wine.sh bash "$work/wine_part.sh")
if [ "$theme_off" = 1 ]; then
    # A copy of the prefix (its wineserver stopped by with-wine.sh) with the theme off.
    cp -a "$(source scripts/wine-env.sh && echo "$WINEPREFIX")" "$work/prefix-theme-off"
    sed -i 's/^"ThemeActive"="1"/"ThemeActive"="0"/' "$work/prefix-theme-off/user.reg"
    (source scripts/wine-env.sh && WINEPREFIX="$work/prefix-theme-off" THEME_OFF_RUN=1 \
        FRAGSCOPE_SCREEN=1280x2048x24 virtual_screen scripts/with-wine.sh bash "$work/wine_part.sh")
fi

python3 - "$work" "$page_runs" "$before" <<'EOF'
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
    doc.write("- Servers: `bench/bench_servers` on 127.0.0.1 free ports, with the demo servers' replies "
              "and fixed delays. The largest replies come from one server per game with 64 players "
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
EOF
