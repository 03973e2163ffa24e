# The Wine set-up every end-to-end script shares; sourced after ROOT is set.
export WINEPREFIX="${WINEPREFIX:-$ROOT/build/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# How Windows programs start: $FRAGSCOPE_WINE (the 32-bit tree runs them under emulation).
read -r -a WINE <<< "${FRAGSCOPE_WINE:-/usr/lib/wine/wine64}"
# The display the test run already has (scripts/test.sh runs under Xvfb), else one of its own.
on_display() {
    if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; fi
}
