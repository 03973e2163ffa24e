#!/usr/bin/env bash
# The requests each reply costs Wine's server, the plug-in's against the floor's: each
# program takes one first and one later reply of each game with its marks on, in a copy of
# the prefix served by a wineserver of its own that traces every request (wineserver -d1),
# and bench/server_requests.py counts what lies between the marks. Run by scripts/bench.sh
# on a virtual screen; leaves WORK/requests.after.json and WORK/requests.floor.json.
# Environment: work, root.
set -uo pipefail
source "$root/scripts/wine-env.sh"
copy="$work/prefix-requests"
rm -rf "$copy"
cp -a "$WINEPREFIX" "$copy"
export WINEPREFIX="$copy"

traced() {  # LABEL PROGRAM ARGUMENTS...
    local label=$1
    shift
    "$WINESERVER64" -f -d1 2>"$work/requests.$label.trace" &
    local server=$!
    # Wine's own services start with the first program; the marks leave their requests out.
    "$WINE64" "$@" "Z:$work/large.txt" >"$work/requests.$label.out" 2>&1
    local status=$?
    "$WINESERVER64" -k >/dev/null 2>&1
    wait "$server"
    python3 "$root/bench/server_requests.py" "$work/requests.$label.trace" >"$work/requests.$label.json"
    return $status
}

echo "== Wine's server requests a reply: the plug-in, then the floor" >&2
FRAGSCOPE_DLL="Z:$root/build/x64/NPSrvwatch.dll" traced after "$root/build/x64/reply_bench.exe" --requests
traced floor "$root/build/x64/floor_panel.exe" requests
rm -rf "$copy"
