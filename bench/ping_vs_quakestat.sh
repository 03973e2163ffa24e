#!/usr/bin/env bash
# The ping a panel shows beside quakestat's, for the same Quake 3 servers in the same run:
# two of the demo servers' Quake 3 servers on 127.0.0.1 answer every request after exactly
# 20 and 150 ms (counted from the kernel's receipt of the request);
# a page with one panel for each runs RUNS times in the viewer under Wine (each run is the
# panels' first query), and quakestat queries each server RUNS times between the runs.
# Prints every figure and the medians.
#
#   bench/ping_vs_quakestat.sh [RUNS]     (after scripts/build.sh, on a display, e.g. under
#                                         xvfb-run and scripts/with-wine.sh; VIEWER and DLL
#                                         may name another build's files)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
RUNS=${1:-5}
VIEWER=${VIEWER:-$ROOT/build/x64/fragscope-viewer.exe}
DLL=${DLL:-$ROOT/build/x64/NPSrvwatch.dll}
SERVERS=$ROOT/build/native/fragscope-demo-servers
[ -f "$VIEWER" ] && [ -f "$DLL" ] && [ -x "$SERVERS" ] || { echo "build first: scripts/build.sh" >&2; exit 1; }
command -v quakestat >/dev/null || { echo "quakestat is missing (package qstat)" >&2; exit 1; }
source scripts/wine-env.sh
WORK=$(mktemp -d)
server_pid=
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# Two servers of each game (all on free ports); the page asks the two Quake 3 ones.
"$SERVERS" --quake3 0 --kingpin 0 --halflife 0 --unreal 0 --per-game 2 --delays 20,150 --still \
    --ports-file "$WORK/ports" >/dev/null &
server_pid=$!
for _ in $(seq 600); do [ -f "$WORK/ports" ] && break; sleep 0.05; done
[ -f "$WORK/ports" ] || { echo "the demo servers did not start" >&2; exit 1; }
PORT20=$(awk '$1 == "quake3" && $4 == 20 { print $3 }' "$WORK/ports")
PORT150=$(awk '$1 == "quake3" && $4 == 150 { print $3 }' "$WORK/ports")

cat > "$WORK/page.html" <<HTML
<html><body>
<embed type="application/x-fragscope-quake3" server="127.0.0.1:$PORT20" width="400" height="160">
<embed type="application/x-fragscope-quake3" server="127.0.0.1:$PORT150" width="400" height="160">
</body></html>
HTML

run_viewer() {
    "$WINE64" "$VIEWER" --json --seconds 2 "$DLL" "Z:$WORK/page.html" 2>/dev/null |
        "${PYTHON:-python3}" -c 'import json,sys; d=json.load(sys.stdin); print(" ".join(e["panel"]["ping"] or "-" for e in d["embeds"]))'
}
quakestat_ping() {  # the ping field of quakestat's raw line for one server
    quakestat -q3s "127.0.0.1:$1" -raw , -timeout 2 | awk -F, 'NR==1 {print $(NF-1)}'
}

panel20=() panel150=() qs20=() qs150=()
for _ in $(seq "$RUNS"); do
    read -r a b < <(run_viewer)
    panel20+=("$a"); panel150+=("$b")
    qs20+=("$(quakestat_ping "$PORT20")"); qs150+=("$(quakestat_ping "$PORT150")")
done

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
echo "| server delay | panel pings ($RUNS runs) | median | quakestat | median |"
echo "|---|---|---|---|---|"
echo "| 20 ms | ${panel20[*]} | $(median "${panel20[@]}") | ${qs20[*]} | $(median "${qs20[@]}") |"
echo "| 150 ms | ${panel150[*]} | $(median "${panel150[@]}") | ${qs150[*]} | $(median "${qs150[@]}") |"
