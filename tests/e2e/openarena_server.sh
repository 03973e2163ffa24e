#!/usr/bin/env bash
# A real Quake 3-engine server, Debian's openarena-server, on a free port of 127.0.0.1: a
# full server of 24 bots (more exhaust its game's memory) with long coloured names and a few added rules, a status reply
# well over 1800 bytes. The panel must show every rule and every player that quakestat
# reads from the same server. The bots stand still (bot_pause), so scores hold between
# the two readers.
#
#   openarena_server.sh VIEWER.exe PLUGIN.dll
# With OPENARENA_CAPTURE=FILE the server's status reply is kept in FILE.
set -euo pipefail

VIEWER="${1:?viewer}"
DLL="${2:?plug-in DLL}"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
SERVER_BIN="${OPENARENA_SERVER:-/usr/games/openarena-server}"
WORK="$(mktemp -d)"
. "$ROOT/tests/e2e/wine_env.sh"
. "$ROOT/tests/e2e/checks.sh"

SERVER_PID=""
cleanup() {
    if [ -n "$SERVER_PID" ]; then kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; fi
    rm -rf "$WORK"
}
trap cleanup EXIT
[ -x "$SERVER_BIN" ] || { echo "FAIL: $SERVER_BIN is missing (scripts/setup.sh installs openarena-server)"; exit 1; }

PORT=$("$PYTHON" -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$WORK/home/baseoa"
"$PYTHON" - "$WORK/home/baseoa/full.cfg" <<'PY'
import sys
bots = ["sarge", "grism", "kyonshi", "major", "merman", "penguin", "sergei", "skelebot", "sorceress", "tony", "angelyss"]
lines = ['set sv_maxclients 24', 'set sv_hostname "^1Frag^2scope ^3OpenArena ^7Full House"', 'set bot_minplayers 0',
         'set fraglimit 0', 'set timelimit 0', 'sets Administrator "the Fragscope project"',
         'sets Location "127.0.0.1, loopback only"', 'sets Motto "^1coloured ^2rule ^7value"',
         'sets Rules "no camping, no spawn killing, be nice to the bots"', 'sets Schedule "always on, for the tests"',
         'devmap oa_dm1', 'wait 40']
for i in range(24):
    c1, c2 = "1234567"[i % 7], "1234567"[(i + 3) % 7]
    lines += ['addbot %s 1 free 0 "^%sLong^%sColoured^7Name %02d ^%s[xyz]"' % (bots[i % len(bots)], c1, c2, i, c1), 'wait 4']
lines += ['set bot_pause 1']
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
PY
HOME="$WORK/home" "$SERVER_BIN" +set dedicated 1 +set net_ip 127.0.0.1 +set net_port "$PORT" \
    +set fs_homepath "$WORK/home" +exec full.cfg > "$WORK/server.log" 2>&1 &
SERVER_PID=$!

# The bots join five a second (a server frame is 50 ms). The server answers 10 status
# requests in a burst, then 1 a second: one request every 2 seconds stays well inside that.
full=""
for _ in $(seq 60); do
    sleep 2
    if ! kill -0 "$SERVER_PID" 2>/dev/null || grep -q "Server crashed" "$WORK/server.log"; then
        echo "FAIL: openarena-server stopped"; tail -20 "$WORK/server.log"; exit 1
    fi
    players=$(quakestat -q3s "127.0.0.1:$PORT" -raw $'\t' | awk -F'\t' 'NR == 1 { print $6 }')
    if [ "$players" = 24 ]; then full=yes; break; fi
done
[ -n "$full" ] || { echo "FAIL: the server did not fill up (players: ${players:-none})"; tail -20 "$WORK/server.log"; exit 1; }
sleep 2  # bot_pause, the line after the last bot


# The status reply as the server sends it, for its size.
"$PYTHON" - "$PORT" "$WORK/status.bin" <<'PY'
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.settimeout(3)
s.sendto(b"\xff\xff\xff\xffgetstatus\n", ("127.0.0.1", int(sys.argv[1])))
open(sys.argv[2], "wb").write(s.recv(65535))
PY
size=$(stat -c %s "$WORK/status.bin")
[ -z "${OPENARENA_CAPTURE:-}" ] || cp "$WORK/status.bin" "$OPENARENA_CAPTURE"  # a fixture for the parser tests
check "the server's status reply is over 1800 bytes ($size)" test "$size" -gt 1800

echo "<embed type=\"application/x-fragscope-quake3\" server=\"127.0.0.1:$PORT\" width=\"560\" height=\"240\">" > "$WORK/page.html"
status=0
on_display "${WINE[@]}" "$VIEWER" --json --seconds 3 "$DLL" "$WORK/page.html" > "$WORK/page.json" \
    2> "$WORK/viewer.err" || status=$?
check_viewer_exit "$status" "$WORK/viewer.err"
quakestat -q3s "127.0.0.1:$PORT" -R -P -carets -raw $'\t' > "$WORK/quakestat.txt"

PEERS="$ROOT/tests/e2e/peer_rows.py"
"$PYTHON" "$PEERS" panel "$WORK/page.json" 0 > "$WORK/panel.rows"
"$PYTHON" "$PEERS" quakestat "$WORK/quakestat.txt" quake3 > "$WORK/quakestat.rows"
check "the panel accepted the reply" grep -q '"status": ""' "$WORK/page.json"
check "the panel counts 24 players" grep -q '"players": "24"' "$WORK/page.json"
# quakestat also sends an info request, and takes these from its reply.
check "the panel shows the host name, every rule and every player quakestat reads" \
    "$PYTHON" "$PEERS" compare "$WORK/panel.rows" "$WORK/quakestat.rows" gamename g_humanplayers gametype protocol pure voip

if [ "$failures" -gt 0 ]; then
    echo "--- viewer output"; cat "$WORK/viewer.err"; head -c 3000 "$WORK/page.json"
    exit 1
fi
