#!/usr/bin/env bash
# Runs one command in a Wine session of its own: a fresh copy of the project's Wine prefix
# (64-bit, or the emulated 32-bit runtime's with --x86), its own wineserver and Wine
# services, and its own virtual screen. Test programs and test shards then run side by
# side without sharing the registry, a server, the screen or the keyboard focus.
#
#   scripts/wine-session.sh [--x86] NAME COMMAND [ARGUMENTS...]
#   scripts/wine-session.sh [--x86] --prepare      only make the prefix sessions copy
#
# NAME names the session's prefix, build/wine-sessions/NAME (made afresh, removed after).
# The prefix it copies is made once, the first time any session needs it.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/wine-env.sh"

x86=()
[ "${1:-}" = --x86 ] && { x86=(--x86); shift; }
prepare=0
if [ "${1:-}" = --prepare ]; then
    prepare=1
elif [ $# -lt 2 ]; then
    sed -n '2,11p' "$0" >&2
    exit 2
fi
name="${1//\//-}"
shift
sessions="$ROOT/build/wine-sessions"
mkdir -p "$sessions"

# A virtual screen of its own: Xvfb picks a free display and writes its number.
xvfb=""
start_screen() {
    local display_file
    display_file="$(mktemp "$sessions/display.XXXXXX")"
    Xvfb -displayfd 3 -screen 0 "$FRAGSCOPE_SCREEN" -nolisten tcp 3>"$display_file" </dev/null >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
    export DISPLAY=":$(tr -dc 0-9 < "$display_file")"
    rm -f "$display_file"
    [ "$DISPLAY" != ":" ] || { echo "wine-session.sh: Xvfb did not start" >&2; return 1; }
}

session=""
finish() {
    [ -n "$xvfb" ] && { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }
    [ -n "$session" ] && { wait_for_wineserver_end "$session"; rm -rf "$session"; }
}
trap finish EXIT
start_screen || exit 1

# The prefix every session copies, made once under a lock (sessions may start together).
if [ ${#x86[@]} -eq 1 ]; then
    base="$ROOT/build/x86-wine/prefix"
    make_base() { "$ROOT/scripts/x86-wine.sh" prefix; }
else
    base="$WINEPREFIX"
    make_base() { WINEPREFIX="$base" "$ROOT/scripts/with-wine.sh" true; }
fi
(
    flock 9
    [ -f "$base/system.reg" ] && [ -f "$base/.session-ready" ] && exit 0
    make_base >&2 || exit 1
    wait_for_wineserver_end "$base" && [ -f "$base/system.reg" ] || exit 1
    touch "$base/.session-ready"
) 9>"$sessions/.make-prefix.lock" || { echo "wine-session.sh: could not make $base" >&2; exit 1; }
[ $prepare -eq 1 ] && exit 0

# The copy: Wine's own libraries (never written while tests run) as hard links, the
# registry and everything else as files of the session's own.
session="$sessions/$name"
copy_prefix() {
    rm -rf "$session"
    mkdir -p "$session"
    local shared=(drive_c/windows/system32 drive_c/windows/syswow64 drive_c/windows/winsxs)
    local excludes=() dir
    for dir in "${shared[@]}"; do excludes+=(--exclude="./$dir"); done
    tar -C "$base" "${excludes[@]}" -cf - . | tar -C "$session" -xf - || return 1
    for dir in "${shared[@]}"; do
        if [ -d "$base/$dir" ]; then cp -al "$base/$dir" "$session/$dir" || return 1; fi
    done
}
copy_prefix || { echo "wine-session.sh: could not copy $base to $session" >&2; exit 1; }

if [ ${#x86[@]} -eq 1 ]; then
    FRAGSCOPE_X86_PREFIX="$session" "$ROOT/scripts/x86-wine.sh" with "$@"
else
    WINEPREFIX="$session" "$ROOT/scripts/with-wine.sh" "$@"
fi
