#!/usr/bin/env bash
# The demo: four live panels, one per game, in the viewer.
#
#   scripts/demo.sh                 window on your display, or a screenshot when there is none
#   scripts/demo.sh --headless      screenshot and JSON even with a display
#   scripts/demo.sh --seconds 8     wait this long before the screenshot (default 4)
#
# The first run installs what is missing (apt-get) and builds; later runs start in seconds.
# Needs: Debian or Ubuntu, with root or sudo for the install.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="$ROOT/build/demo"
SECONDS_BEFORE_SHOT=4
HEADLESS=0
while [ $# -gt 0 ]; do
    case "$1" in
        --headless) HEADLESS=1 ;;
        --seconds) SECONDS_BEFORE_SHOT="${2:?--seconds needs a number}"; shift ;;
        -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
        *) echo "demo.sh: unknown argument $1" >&2; exit 2 ;;
    esac
    shift
done
if [ -z "${DISPLAY:-}" ]; then HEADLESS=1; fi

step() { printf '\n==> %s\n' "$*"; }

# ---- Install what is missing

install_missing() {
    local missing=()
    command -v cmake >/dev/null || missing+=(cmake)
    command -v g++ >/dev/null || missing+=(g++)
    command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-x86-64)
    [ -x /usr/lib/wine/wine64 ] || missing+=(wine64)
    if [ "$HEADLESS" = 1 ]; then
        command -v xvfb-run >/dev/null || missing+=(xvfb)
        command -v xauth >/dev/null || missing+=(xauth)
    fi
    [ ${#missing[@]} -eq 0 ] && return 0
    step "Installing ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" != 0 ]; then
        command -v sudo >/dev/null || { echo "demo.sh: please install as root: ${missing[*]}" >&2; exit 1; }
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

# ---- Build: the 64-bit plug-in and viewer (run under Wine), and the demo servers

build_all() {
    step "Building the 64-bit plug-in and the viewer"
    if [ ! -f "$ROOT/build/x64/CMakeCache.txt" ]; then
        cmake -S "$ROOT" -B "$ROOT/build/x64" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-x86_64.cmake" \
              -DCMAKE_BUILD_TYPE=Release
    fi
    cmake --build "$ROOT/build/x64" --target fragscope fragscope-viewer -j2
    step "Building the demo servers"
    mkdir -p "$OUT"
    local servers="$OUT/fragscope-demo-servers"
    local sources=("$ROOT"/tools/demo_servers/*.cpp "$ROOT"/tools/demo_servers/*.h)
    local stale=0
    [ -x "$servers" ] || stale=1
    for f in "${sources[@]}"; do [ "$f" -nt "$servers" ] && stale=1; done
    if [ "$stale" = 1 ]; then
        echo "g++ tools/demo_servers -> build/demo/fragscope-demo-servers"
        g++ -std=c++17 -O2 -Wall -I"$ROOT" "$ROOT"/tools/demo_servers/*.cpp -o "$servers"
    else
        echo "up to date"
    fi
}

# ---- Run

SERVERS_PID=""
stop_servers() {
    if [ -n "$SERVERS_PID" ]; then kill "$SERVERS_PID" 2>/dev/null || true; wait "$SERVERS_PID" 2>/dev/null || true; fi
}
trap stop_servers EXIT

start_servers() {
    step "Starting the demo servers on 127.0.0.1"
    rm -f "$OUT/ports.txt"
    "$OUT/fragscope-demo-servers" --ports-file "$OUT/ports.txt" &
    SERVERS_PID=$!
    for _ in $(seq 50); do
        [ -f "$OUT/ports.txt" ] && return 0
        kill -0 "$SERVERS_PID" 2>/dev/null || { echo "demo.sh: the demo servers did not start" >&2; exit 1; }
        sleep 0.1
    done
    echo "demo.sh: the demo servers did not start" >&2
    exit 1
}

run_viewer() {
    export WINEPREFIX="${WINEPREFIX:-$ROOT/build/wineprefix}"
    export WINEDEBUG="${WINEDEBUG:--all}"
    export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"  # no installer dialogs in a new prefix
    [ -d "$WINEPREFIX" ] || echo "(a new Wine prefix takes 10 to 20 seconds once)"
    local viewer=("$ROOT/build/x64/fragscope-viewer.exe")
    local dll="$ROOT/build/x64/NPSrvwatch.dll"
    if [ "$HEADLESS" = 0 ]; then
        step "Opening the demo page (close the window to stop)"
        /usr/lib/wine/wine64 "${viewer[@]}" "$dll" "$ROOT/examples/demo.html"
        return
    fi
    step "Showing the demo page on a virtual screen for $SECONDS_BEFORE_SHOT seconds"
    rm -f "$OUT/demo.png" "$OUT/demo.json"
    xvfb-run -a -s "-screen 0 1280x1024x24" /usr/lib/wine/wine64 "${viewer[@]}" \
        --screenshot "$OUT/demo.png" --json --seconds "$SECONDS_BEFORE_SHOT" \
        "$dll" "$ROOT/examples/demo.html" > "$OUT/demo.json" 2> >(grep -v '^X connection to' >&2)
    [ -s "$OUT/demo.png" ] || { echo "demo.sh: no screenshot was written" >&2; exit 1; }
    echo
    grep -o '"hostName": "[^"]*", "server": "[^"]*", "port": "[^"]*", "ping": "[^"]*", "players": "[^"]*"' \
        "$OUT/demo.json" | sed 's/^/  /' || true
    echo
    echo "JSON:       $OUT/demo.json"
    echo "Screenshot: $OUT/demo.png"
}

install_missing
build_all
start_servers
run_viewer
