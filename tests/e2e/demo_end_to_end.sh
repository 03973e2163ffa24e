#!/usr/bin/env bash
# End to end: the demo servers on free ports, the demo page pointed at them, the viewer
# headless under Xvfb. Every panel must have left "Waiting for response", named its
# server and listed its players, and the screenshot must be a PNG of the whole page.
#
#   demo_end_to_end.sh VIEWER.exe PLUGIN.dll [DEMO_SERVERS]
# Without DEMO_SERVERS, the native build's servers (else a build of them in the work folder).
set -euo pipefail

VIEWER="${1:?viewer}"
DLL="${2:?plug-in DLL}"
SERVERS="${3:-}"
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

start_demo_servers "$SERVERS" --quake3 0 --kingpin 0 --halflife 0 --unreal 0

# The demo page itself, with its fixed ports replaced by the ones the servers got.
sed -e "s/127.0.0.1:27960/127.0.0.1:$(port quake3)/" -e "s/127.0.0.1:31510/127.0.0.1:$(port kingpin)/" \
    -e "s/127.0.0.1:27015/127.0.0.1:$(port halflife)/" -e "s/127.0.0.1:7777/127.0.0.1:$(port unreal)/" \
    "$ROOT/examples/demo.html" > "$WORK/demo.html"
check "the test page names the four servers' ports" test "$(grep -c "127.0.0.1:$(port unreal)\"" "$WORK/demo.html")" = 1

status=0
on_display "${WINE[@]}" "$VIEWER" --screenshot "$WORK/page.png" --json \
    --seconds 4 "$DLL" "$WORK/demo.html" > "$WORK/page.json" 2> "$WORK/viewer.err" || status=$?
check_viewer_exit "$status" "$WORK/viewer.err"
J="$WORK/page.json"
count() { grep -c -- "$1" "$J" || true; }
check "four embeds run" test "$(count '"state": "running"')" = 4
check "no panel is still waiting for a response" test "$(count '"status": "Waiting for response"')" = 0
check "every panel accepted its server's reply" test "$(count '"status": ""')" = 4
for name in "OSP CTF" "Kingpin Bar Room" "Half Life Crossfire" "UT DeathMatch"; do
    check "a panel names the server \"Fragscope Demo | $name\"" grep -q "\"hostName\": \"Fragscope Demo | $name\"" "$J"
done
# Names as the lists show them: without Quake 3's colour codes or the quotes around them.
for player in '"Vexter"' '"Nicky Blue"' '"Crowbar"' '"Raptor"'; do
    check "the players list holds $player" grep -qF "$player" "$J"
done
for game in quake3 kingpin halflife unreal; do
    check "a panel says its game is $game" grep -qF "\"game\": \"$game\"}" "$J"
done
check "every panel lists players" test "$(count '"players": {"columns"')" = 4
check "the plug-in gave back all host memory" grep -q '"hostBlocksUnfreed": 0}' "$J"

# The screenshot: a PNG whose header gives the page's size (two rows of two 560 x 240 panels).
check "the screenshot is a PNG" test "$(head -c 8 "$WORK/page.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a
check "the screenshot shows the whole page" \
    test "$(od -An -tu1 -j16 -N8 "$WORK/page.png" | tr -s ' ' | sed 's/^ //')" = "0 0 4 120 0 0 1 248"

if [ "$failures" -gt 0 ]; then
    echo "--- viewer output"; cat "$WORK/viewer.err"; cat "$J"
    exit 1
fi
