# Sourced by the scripts that run Windows programs: a private Wine prefix inside the
# build tree, quiet, without the offers to install Wine's browser and .NET engines.
export WINEPREFIX="${WINEPREFIX:-$(pwd)/build/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
WINE64=/usr/lib/wine/wine64

# Starts this prefix's wineserver and keeps it for the run, so each Windows program starts
# in half a second; stops only this prefix's server on exit.
start_wineserver() {
    mkdir -p "$WINEPREFIX"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "== creating the Wine prefix (once)"
        "$WINE64" wineboot -i >/dev/null 2>&1 || true
    fi
    wineserver -p >/dev/null 2>&1 &
    trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
}
