#!/usr/bin/env bash
# The demo: four live panels, one per game, in the viewer.
#
#   scripts/demo.sh                 window on your display, or a screenshot when there is none
#   scripts/demo.sh --headless      screenshot and JSON even with a display
#   scripts/demo.sh --seconds 8     wait this long before the screenshot (default 4)
#   scripts/demo.sh --x86           the 32-bit viewer with the shipped 32-bit DLL, run in the
#                                   emulated 32-bit Wine runtime (made once by scripts/x86-wine.sh)
#   scripts/demo.sh --picture docs/demo.png
#                                   the README's picture: headless, in a new Wine prefix (so
#                                   it shows the fonts the setup installs), saved to the file
#   scripts/demo.sh --dpi 192       the display at 192 dots an inch (200 %), in a new Wine
#                                   prefix of that DPI, on a virtual screen scaled alike
#   scripts/demo.sh --still         the demo servers keep every score, ping and time as it starts
#
# The first run installs what is missing (apt-get, through scripts/setup.sh) and builds
# everything (scripts/build.sh); later runs start in seconds. Needs Debian 12 (or a close
# relative) with root or sudo for the install.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="$ROOT/build/demo"
SECONDS_BEFORE_SHOT=4
HEADLESS=0
X86=0
PICTURE=""
DPI=""
STILL=()
while [ $# -gt 0 ]; do
    case "$1" in
        --headless) HEADLESS=1 ;;
        --x86) X86=1 ;;
        --seconds) SECONDS_BEFORE_SHOT="${2:?--seconds needs a number}"; shift ;;
        --picture) PICTURE="$(realpath -m "${2:?--picture needs a file name}")"; HEADLESS=1; shift ;;
        --dpi) DPI="${2:?--dpi needs a number}"; HEADLESS=1; shift ;;
        --still) STILL=(--still) ;;
        -h|--help) sed -n '2,18p' "$0"; exit 0 ;;
        *) echo "demo.sh: unknown argument $1" >&2; exit 2 ;;
    esac
    shift
done
if [ -z "${DISPLAY:-}" ]; then HEADLESS=1; fi

step() { printf '\n==> %s\n' "$*"; }

# ---- Install and build: scripts/build.sh installs what is missing (apt-get update first)
# and builds the plug-in, the viewer and the demo servers; later runs build only what changed.

build_all() {
    step "Installing what is missing and building (the first time takes a few minutes)"
    "$ROOT/scripts/build.sh"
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
    mkdir -p "$OUT"
    "$ROOT/build/native/fragscope-demo-servers" --ports-file "$OUT/ports.txt" "${STILL[@]}" &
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
    cd "$ROOT"
    local viewer=("$ROOT/build/x64/fragscope-viewer.exe")
    local dll="$ROOT/build/x64/NPSrvwatch.dll"
    local wine=("$ROOT/scripts/with-wine.sh" /usr/lib/wine/wine64)
    local name=demo
    if [ "$X86" = 1 ]; then
        viewer=("$ROOT/build/x86/fragscope-viewer.exe")
        dll="$ROOT/dist/x86/NPSrvwatch.dll"
        wine=("$ROOT/scripts/x86-wine.sh" with "$ROOT/scripts/x86-wine.sh" exec)
        name=demo-x86
        "$ROOT/scripts/x86-wine.sh" make
    fi
    if [ "$HEADLESS" = 0 ]; then
        step "Opening the demo page (close the window to stop)"
        "${wine[@]}" "${viewer[@]}" "$dll" "$ROOT/examples/demo.html"
        return
    fi
    step "Showing the demo page on a virtual screen for $SECONDS_BEFORE_SHOT seconds"
    local png="$OUT/$name.png" json="$OUT/$name.json"
    rm -f "$png" "$json"
    local status=0
    (source "$ROOT/scripts/wine-env.sh" && virtual_screen "${wine[@]}" "${viewer[@]}" \
        --screenshot "$png" --json --seconds "$SECONDS_BEFORE_SHOT" \
        "$dll" "$ROOT/examples/demo.html") > "$json" 2> "$OUT/viewer.log" || status=$?
    grep -v '^X connection to' "$OUT/viewer.log" >&2 || true
    [ "$status" = 0 ] || { echo "demo.sh: the viewer failed (status $status)" >&2; exit 1; }
    [ -s "$png" ] || { echo "demo.sh: no screenshot was written" >&2; exit 1; }
    echo
    grep -o '"hostName": "[^"]*", "server": "[^"]*", "port": "[^"]*", "ping": "[^"]*", "players": "[^"]*"' \
        "$json" | sed 's/^/  /' || true
    echo
    echo "JSON:       $json"
    echo "Screenshot: $png"
}

# Wine keeps the fonts it has once seen in its prefix: a picture for the README is made in
# a prefix of its own, new each time, so it shows what a fresh machine shows. The prefix is
# made before the servers start, whose scores move each second.
use_new_prefix() {
    step "Making a new Wine prefix for the picture"
    export WINEPREFIX="$OUT/picture-prefix"
    rm -rf "$WINEPREFIX"
    (source "$ROOT/scripts/wine-env.sh" && virtual_screen "$ROOT/scripts/with-wine.sh" true)
    [ -z "$DPI" ] || set_display_dpi
}

# The display's DPI for the prefix's user; the viewer, DPI-aware as browsers are, then gives
# each embed its page size scaled by DPI/96, on a virtual screen scaled alike.
set_display_dpi() {
    step "Setting the prefix's display to $DPI DPI"
    (source "$ROOT/scripts/wine-env.sh" && virtual_screen "$ROOT/scripts/with-wine.sh" /usr/lib/wine/wine64 reg add \
        'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$DPI" /f >/dev/null)
    export FRAGSCOPE_SCREEN="$((1280 * DPI / 96))x$((1024 * DPI / 96))x24"
}

save_picture() {
    mkdir -p "$(dirname "$PICTURE")"
    convert "$OUT/demo.png" -strip -define png:compression-level=9 "$PICTURE"
    # The prefix's wineserver may still be writing it: stop it before the prefix goes.
    /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX" 2>/dev/null || { sleep 2; rm -rf "$WINEPREFIX"; }
    echo "Picture:    $PICTURE"
}

build_all
[ -z "$PICTURE$DPI" ] || use_new_prefix
start_servers
run_viewer
[ -z "$PICTURE" ] || save_picture
