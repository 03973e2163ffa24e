#!/usr/bin/env bash
# Runs a command with this project's Wine prefix ready on the current display: the prefix's
# wineserver and Wine's own services are started once, with their output away from the
# command's pipes (a service holding ctest's output would keep ctest waiting), so each
# Windows program then starts in half a second. Stops only this prefix's wineserver.
#   scripts/with-wine.sh COMMAND [ARGUMENTS...]     (DISPLAY must be set, e.g. by xvfb-run)
# The command runs in the current folder; $WINEPREFIX chooses another prefix.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
mkdir -p "$WINEPREFIX"
[ -f "$WINEPREFIX/system.reg" ] || echo "== creating the Wine prefix (once, 10 to 20 seconds)" >&2
# The panel's faces linked to the CJK font (wine-env.sh), before the server reads the file.
if [ -f "$WINEPREFIX/system.reg" ] && ! grep -q '^"Liberation Sans"=str(7):"wqy-microhei' "$WINEPREFIX/system.reg" \
    && ! prefix_has_process "$WINEPREFIX" wineserver; then
    link_fonts "$WINEPREFIX"
fi
# The server leaves this call (it goes on in the background) once it serves the prefix: a
# Wine program started before that would start a server of its own, one that ends with the
# prefix's last program, and the next program would wait for a new one.
"$WINESERVER64" -p </dev/null >/dev/null 2>&1
# A new prefix is made whole (-u); a ready one (or a session's copy) only starts its
# services, which costs a fifth of that (Wine itself updates a prefix after an upgrade).
update=()
[ -f "$WINEPREFIX/system.reg" ] || update=(-u)
"$WINE64" wineboot "${update[@]}" </dev/null >/dev/null 2>&1
# FRAGSCOPE_KEEP_SERVER=1 leaves the server and services running (scripts/wine-session.sh).
[ "${FRAGSCOPE_KEEP_SERVER:-0}" = 1 ] || trap '"$WINESERVER64" -k >/dev/null 2>&1 || true' EXIT
"$@"
