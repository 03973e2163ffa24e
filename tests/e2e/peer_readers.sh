#!/usr/bin/env bash
# The demo Half Life servers (both protocols, the legacy one only, the current one only)
# and the demo Unreal Tournament server, read by the panel and by two readers no one here
# wrote: quakestat (-hls, -hla2s, -uns) and npm's gamedig. Every reader must find the rows
# the panel shows: the server's name, every rule and every player. The servers stand
# still (--still), so all readers see the same scores and times.
#
#   peer_readers.sh VIEWER.exe PLUGIN.dll
# gamedig is installed from tools/peers (its lockfile) into build/peers on the first run.
set -euo pipefail

VIEWER="${1:?viewer}"
DLL="${2:?plug-in DLL}"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
WORK="$(mktemp -d)"
. "$ROOT/tests/e2e/wine_env.sh"
. "$ROOT/tests/e2e/checks.sh"
. "$ROOT/tests/e2e/demo_servers.sh"

SERVERS_PID=""
cleanup() {
    if [ -n "$SERVERS_PID" ]; then kill "$SERVERS_PID" 2>/dev/null || true; wait "$SERVERS_PID" 2>/dev/null || true; fi
    rm -rf "$WORK"
}
trap cleanup EXIT

# gamedig, as its lockfile pins it.
PEERS_DIR="$ROOT/build/peers"
if ! cmp -s "$ROOT/tools/peers/package-lock.json" "$PEERS_DIR/package-lock.json" || [ ! -x "$PEERS_DIR/node_modules/.bin/gamedig" ]; then
    mkdir -p "$PEERS_DIR"
    cp "$ROOT/tools/peers/package.json" "$ROOT/tools/peers/package-lock.json" "$PEERS_DIR/"
    (cd "$PEERS_DIR" && npm ci --no-audit --no-fund --loglevel=error) || { echo "FAIL: npm ci of gamedig"; exit 1; }
fi
GAMEDIG=(node "$PEERS_DIR/node_modules/.bin/gamedig")

start_demo_servers "" --quake3 0 --kingpin 0 --halflife 0 --unreal 0 --halflife-legacy 0 --halflife-current 0 \
    --halflife-names 0 --still --no-delay

{
    echo "<embed type=\"application/x-fragscope-halflife\" server=\"127.0.0.1:$(port halflife)\" width=\"560\" height=\"240\">"
    echo "<embed type=\"application/x-fragscope-halflife\" server=\"127.0.0.1:$(port halflife-legacy)\" width=\"560\" height=\"240\">"
    echo "<embed type=\"application/x-fragscope-halflife\" server=\"127.0.0.1:$(port halflife-current)\" width=\"560\" height=\"240\">"
    echo "<embed type=\"application/x-fragscope-unreal\" server=\"127.0.0.1:$(port unreal)\" width=\"560\" height=\"240\">"
    echo "<embed type=\"application/x-fragscope-halflife\" server=\"127.0.0.1:$(port halflife-names)\" width=\"560\" height=\"240\">"
} > "$WORK/page.html"
status=0
on_display "${WINE[@]}" "$VIEWER" --json --seconds 3 "$DLL" "$WORK/page.html" > "$WORK/page.json" \
    2> "$WORK/viewer.err" || status=$?
check_viewer_exit "$status" "$WORK/viewer.err"
check "every panel accepted its server's replies" test "$(grep -c '"status": ""' "$WORK/page.json")" = 5

PEERS="$ROOT/tests/e2e/peer_rows.py"
# read EMBED WHAT GAME READER COMMAND...: one reader's rows of one server, against the panel's.
read_by() {
    local embed="$1" what="$2" game="$3" reader="$4"; shift 4
    local out="$WORK/$embed-$reader.out"
    "$@" > "$out" 2> "$out.err" || true
    "$PYTHON" "$PEERS" panel "$WORK/page.json" "$embed" > "$WORK/$embed.panel"
    local kind="${reader%% *}"
    if "$PYTHON" "$PEERS" "$kind" "$out" "$game" > "$WORK/$embed-$kind.rows" 2>> "$out.err"; then
        local loose=()
        [ "$kind" = gamedig ] || [ "$game" = unreal ] && loose=(--loose)
        # quakestat prints no text beyond ASCII as it came (the Half Life server's names
        # in other scripts): the panel's are compared as quakestat prints them; gamedig
        # reads them all.
        [ "$kind" = quakestat ] && loose+=(--quakestat)
        check "$what: $reader reads the panel's rows" \
            "$PYTHON" "$PEERS" compare "$WORK/$embed.panel" "$WORK/$embed-$kind.rows" "${loose[@]}" "${NOT_COMPARED[@]}"
    else
        echo "FAIL: $what: $reader gave nothing readable"; head -c 600 "$out" "$out.err"; failures=$((failures + 1))
    fi
}
hl() { echo "127.0.0.1:$(port "$1")"; }
NOT_COMPARED=()
read_by 0 "Half Life, both protocols" halflife "quakestat -hls" quakestat -hls "$(hl halflife)" -R -P -raw $'\t'
read_by 0 "Half Life, both protocols" halflife "quakestat -hla2s" quakestat -hla2s "$(hl halflife)" -R -P -raw $'\t'
read_by 0 "Half Life, both protocols" halflife "gamedig hld" "${GAMEDIG[@]}" --type hld --host 127.0.0.1 --port "$(port halflife)" --requestRules
read_by 1 "Half Life, legacy protocol" halflife "quakestat -hls" quakestat -hls "$(hl halflife-legacy)" -R -P -raw $'\t'
read_by 2 "Half Life, current protocol" halflife "quakestat -hla2s" quakestat -hla2s "$(hl halflife-current)" -R -P -raw $'\t'
read_by 2 "Half Life, current protocol" halflife "gamedig hld" "${GAMEDIG[@]}" --type hld --host 127.0.0.1 --port "$(port halflife-current)" --requestRules
# Today's Half Life server sends UTF-8 (a name, players and a rule in other scripts):
# gamedig decodes it as the panel does, and its strings are the panel's (quakestat, which
# prints no text beyond ASCII as it came, is left out here).
read_by 4 "Half Life, names in other scripts" halflife "gamedig hld" "${GAMEDIG[@]}" --type hld --host 127.0.0.1 --port "$(port halflife-names)" --requestRules
# Both readers ask \status\, whose \basic\ part (gamename, location, and gamever and
# minnetver once more) the panel does not ask for: the rules compare as sets. quakestat
# keeps hostport for the address it shows.
NOT_COMPARED=(gamename location hostport)
read_by 3 "Unreal Tournament" unreal "quakestat -uns" quakestat -uns "$(hl unreal)" -R -P -raw $'\t'
read_by 3 "Unreal Tournament" unreal "gamedig unrealtournament" "${GAMEDIG[@]}" --type unrealtournament --host 127.0.0.1 --port "$(port unreal)"

if [ "$failures" -gt 0 ]; then
    echo "--- viewer output"; cat "$WORK/viewer.err"; head -c 4000 "$WORK/page.json"
    exit 1
fi
