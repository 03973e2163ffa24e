# Sourced by the scripts that run Windows programs: a private Wine prefix inside the
# build tree, quiet, without the offers to install Wine's browser and .NET engines.
export WINEPREFIX="${WINEPREFIX:-$(pwd)/build/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
WINE64=/usr/lib/wine/wine64

# Starts this prefix's wineserver and its services once, with their output away from
# the caller's pipes (a service that inherits ctest's output keeps ctest waiting), so
# each Windows program then starts in half a second. Stops only this prefix's server.
start_wineserver() {
    mkdir -p "$WINEPREFIX"
    [ -f "$WINEPREFIX/system.reg" ] || echo "== creating the Wine prefix (once, 10 to 20 seconds)"
    wineserver -p </dev/null >/dev/null 2>&1 &
    "$WINE64" wineboot -u </dev/null >/dev/null 2>&1 || true
    trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
}
