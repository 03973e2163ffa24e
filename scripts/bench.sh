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
    build/native/fragscope-demo-servers --quake3 0 --kingpin 0 --halflife 0 --unreal 0 --still \
        --ports-file "$file" "$@" >/dev/null &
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

python3 bench/report.py "$work" "$page_runs" "$before"
