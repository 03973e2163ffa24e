#!/usr/bin/env bash
# Wine sessions as the test command uses them (scripts/wine-session.sh), in a sessions folder
# of this test's own: a ctest slot's session is made by its first test and kept, its
# wineserver included, for the next test in the slot; a session's windows are Wine's own
# (with no window manager on the virtual screen, Wine would wait for one at every hidden
# dialog) and a --dpi session has that DPI; --end-slots, and the end of a command's own
# session, leave no wineserver of theirs and no folder behind.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$ROOT/tests/e2e/wine_env.sh"
. "$ROOT/tests/e2e/checks.sh"
export FRAGSCOPE_WINE_SESSIONS="$(mktemp -d)"
trap 'rm -rf "$FRAGSCOPE_WINE_SESSIONS"' EXIT
unset CTEST_RESOURCE_GROUP_0_SESSIONS
SESSION="$ROOT/scripts/wine-session.sh"

# What a command in a session sees: its prefix, the wineserver serving it and two of the
# prefix's user values.
export -f prefix_processes
report='echo "prefix=$WINEPREFIX"
echo "server=$(prefix_processes "$WINEPREFIX" -x wineserver64 | tr "\n" " ")"
echo "managed=$(grep -c "^\"Managed\"=\"N\"" "$WINEPREFIX/user.reg")"
echo "dpi=$(sed -n "s/^\"LogPixels\"=dword://p" "$WINEPREFIX/user.reg")"'
field() { sed -n "s/^$1=//p" "$2"; }
no_server_of() { ! prefix_has_process "$1" wineserver; }

in_slot() { CTEST_RESOURCE_GROUP_0_SESSIONS="id:1,slots:1" "$SESSION" "$@"; }
in_slot first bash -c "$report" > "$FRAGSCOPE_WINE_SESSIONS/first.txt"
sleep 4  # longer than an idle wineserver that was not asked to stay waits before it ends
in_slot second bash -c "$report" > "$FRAGSCOPE_WINE_SESSIONS/second.txt"
first_server=$(field server "$FRAGSCOPE_WINE_SESSIONS/first.txt")
slot_prefix=$(field prefix "$FRAGSCOPE_WINE_SESSIONS/first.txt")
check "a slot's first test finds a wineserver serving the slot's prefix" test -n "$first_server"
check "the slot's next test is served by the same wineserver" \
    test "$first_server" = "$(field server "$FRAGSCOPE_WINE_SESSIONS/second.txt")"
check "the slot's windows are not left to a window manager" test "$(field managed "$FRAGSCOPE_WINE_SESSIONS/first.txt")" = 1
"$SESSION" --end-slots
check "--end-slots leaves no wineserver of the slot" no_server_of "$slot_prefix"
check "--end-slots removes the slot's folder" test ! -e "$slot_prefix"

"$SESSION" --dpi 144 alone bash -c "$report" > "$FRAGSCOPE_WINE_SESSIONS/alone.txt"
alone_prefix=$(field prefix "$FRAGSCOPE_WINE_SESSIONS/alone.txt")
check "a session of its own has a wineserver" test -n "$(field server "$FRAGSCOPE_WINE_SESSIONS/alone.txt")"
check "a --dpi 144 session has 144 dots an inch" test "$(field dpi "$FRAGSCOPE_WINE_SESSIONS/alone.txt")" = 00000090
check "a --dpi session's windows are not left to a window manager" \
    test "$(field managed "$FRAGSCOPE_WINE_SESSIONS/alone.txt")" = 1
check "a session of its own leaves no wineserver when its command ends" no_server_of "$alone_prefix"
check "a session of its own removes its folder" test ! -e "$alone_prefix"

[ "$failures" -eq 0 ]
