#!/usr/bin/env bash
# The performance benchmark: the plug-in beside its floor, a minimal Win32 program that
# does a panel's list work the same way (bench/floor_panel.cpp), in one run against the demo
# servers on free 127.0.0.1 ports, with quakestat reading the same servers for the pings.
# Prints the tables and writes docs/benchmarks.md. Not part of the tests; a few minutes.
#   scripts/bench.sh [--before DIR] [--rounds N] [--batches N] [--no-build] [--no-theme-off]
# --rounds N      fresh panels per game in each timing of the replies (default 7)
# --batches N     batches of the plug-in and of the floor, in turn (default and least 3);
#                 a batch times the replies, counts the memory and opens the page of 64
#                 panels once; each ratio is the median of the batches' ratios
# --no-build      use the trees as built
# --no-theme-off  skip the second run, in a copy of the Wine prefix with Wine's theme off
# --before DIR    an earlier build, measured in the same run with the tools built beside it
#                 (they read that build's own instance record): DIR/x64/NPSrvwatch.dll,
#                 DIR/x64/reply_bench.exe, DIR/x64/fragscope-viewer.exe, and (for its
#                 size, when there) DIR/x86/NPSrvwatch.dll. A build of commit C:
#                     git worktree add /tmp/before C
#                     (cd /tmp/before && scripts/build.sh x64 x86 &&
#                      cmake --build build/x64 --target reply_bench)
#                     scripts/bench.sh --before /tmp/before/build
#                 The earlier tools get the demo servers' ports file, whose lines they read
#                 as "game port queryport delay".
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
before=""
rounds=7
batches=3
build=1
theme_off=1
usage="usage: scripts/bench.sh [--before DIR] [--rounds N] [--batches N] [--no-build] [--no-theme-off]"
while [ $# -gt 0 ]; do
    case "$1" in
    --before) before=$(cd "$2" && pwd); shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --batches) batches=$2; shift 2 ;;
    --no-build) build=0; shift ;;
    --no-theme-off) theme_off=0; shift ;;
    *) echo "$usage" >&2; exit 2 ;;
    esac
done
if ! [ "$batches" -ge 3 ] 2>/dev/null; then
    echo "bench: --batches takes 3 or more (a median and a spread need them)" >&2
    exit 2
fi
if [ -n "$before" ]; then
    for file in x64/NPSrvwatch.dll x64/reply_bench.exe x64/fragscope-viewer.exe; do
        [ -f "$before/$file" ] || { echo "bench: $before/$file is missing (see the header of $0)" >&2; exit 2; }
    done
fi

if [ "$build" = 1 ]; then
    scripts/build.sh native x64 x86 >/dev/null
    # The bench's own programs, which no test runs, are left out of the trees' default builds.
    cmake --build build/x64 -j "$(nproc)" --target floor_panel reply_bench >/dev/null
    cmake --build build/native -j "$(nproc)" --target parse_bench >/dev/null
fi
for file in build/x64/floor_panel.exe build/x64/reply_bench.exe; do
    [ -f "$file" ] || { echo "bench: $file is missing: run without --no-build" >&2; exit 2; }
done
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
    build/native/fragscope-demo-servers --quake3 0 --kingpin 0 --halflife 0 --unreal 0 --still \
        --ports-file "$file" "$@" >/dev/null &
    server_pids+=($!)
    for _ in $(seq 50); do [ -s "$file" ] && return 0; sleep 0.1; done
    echo "bench: the servers did not start" >&2
    exit 1
}
start_servers "$work/large.txt" --per-game 1 --delays 0 --players 64
start_servers "$work/page.txt" --per-game 16 --delays 0,20,50,150 --players 16

# The page: 64 panels, four to a row; and the same page with a type no plug-in serves,
# for the viewer's own threads.
mime_of() {
    case "$1" in
    quake3) echo application/x-fragscope-quake3 ;;
    kingpin) echo application/x-fragscope-plugin ;;
    halflife) echo application/x-fragscope-halflife ;;
    unreal) echo application/x-fragscope-unreal ;;
    esac
}
write_page() {  # the embeds' type, or empty for each game's own
    echo "<html><head><title>64 panels</title></head><body>"
    while read -r game port _ _; do
        echo "<embed type=\"${1:-$(mime_of "$game")}\" server=\"127.0.0.1:$port\" width=\"290\" height=\"120\">"
    done <"$work/page.txt"
    echo "</body></html>"
}
write_page >"$work/page.html"
write_page application/x-fragscope-unserved >"$work/unserved.html"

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

echo "== quakestat, $batches runs of the 64 servers" >&2
for run in $(seq "$batches"); do
    start=$(date +%s%N)
    quakestat -raw , -f "$work/quakestat.txt" >"$work/quakestat.$run.csv"
    echo $(( ($(date +%s%N) - start) / 1000 )) >"$work/quakestat.$run.us"
done

export work rounds batches before root
# A taller screen than the tests' for the page of 64 panels and for reply_bench's 16 panels
# of 640 x 400 stacked down for the memory figures: a panel off the screen is never
# painted, so it never queries and never shows a reply.
bench_screen=1280x6400x24
(source scripts/wine-env.sh && FRAGSCOPE_SCREEN=$bench_screen virtual_screen scripts/with-wine.sh bash bench/wine_runs.sh)
if [ "$theme_off" = 1 ]; then
    # A copy of the prefix (its wineserver stopped by with-wine.sh) with the theme off.
    cp -a "$(source scripts/wine-env.sh && echo "$WINEPREFIX")" "$work/prefix-theme-off"
    sed -i 's/^"ThemeActive"="1"/"ThemeActive"="0"/' "$work/prefix-theme-off/user.reg"
    (source scripts/wine-env.sh && WINEPREFIX="$work/prefix-theme-off" label_prefix=themeoff- \
        FRAGSCOPE_SCREEN=$bench_screen virtual_screen scripts/with-wine.sh bash bench/wine_runs.sh)
fi

# The requests each reply costs Wine's server: counted, not timed, so no load moves them.
(source scripts/wine-env.sh && virtual_screen bash bench/server_requests.sh)

load_start="$load_start" python3 bench/report.py "$work" "$batches" "$before"
