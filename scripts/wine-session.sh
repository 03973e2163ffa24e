#!/usr/bin/env bash
# Runs one command in a Wine session of its own: a copy of the project's Wine prefix (64-bit,
# or the emulated 32-bit runtime's with --x86), its own wineserver and Wine services, and
# its own virtual screen. Test programs and test shards then run side by side without
# sharing the registry, a server, the screen or the keyboard focus.
#
#   scripts/wine-session.sh [--x86] [--dpi N] NAME COMMAND [ARGUMENTS...]
#   scripts/wine-session.sh [--x86] --prepare      only make the prefix sessions copy
#   scripts/wine-session.sh [--x86] --end-slots    end the sessions kept for ctest's slots
#
# NAME names a session made for the command alone (build/wine-sessions/NAME, removed after).
# --dpi N gives the session's display N dots an inch (LogPixels in its copy of the prefix,
# set before its wineserver starts); such a session is always the command's own.
# Under `ctest --resource-spec-file` with RESOURCE_GROUPS "sessions:1", ctest hands each
# test a slot instead: the slot's session is made by its first test and kept for the next
# ones (one test at a time, as ctest guarantees), which saves starting Wine anew for each;
# --end-slots ends them. The prefix the sessions copy is made once, when first needed.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/wine-env.sh"

x86=0
[ "${1:-}" = --x86 ] && { x86=1; shift; }
dpi=""
[ "${1:-}" = --dpi ] && { dpi="${2:?--dpi needs a number}"; shift 2; }
tree=x64
[ $x86 -eq 1 ] && tree=x86
# FRAGSCOPE_WINE_SESSIONS: another folder for the sessions (the prefix they copy stays one).
sessions="${FRAGSCOPE_WINE_SESSIONS:-$ROOT/build/wine-sessions}"
mkdir -p "$sessions" "$ROOT/build/wine-sessions"

if [ $x86 -eq 1 ]; then
    base="$ROOT/build/x86-wine/prefix"
    make_base() { "$ROOT/scripts/x86-wine.sh" prefix; }
    # Starts the session's wineserver and services and leaves them running.
    start_wine() { FRAGSCOPE_X86_PREFIX="$1" FRAGSCOPE_KEEP_SERVER=1 "$ROOT/scripts/x86-wine.sh" with true; }
    use_prefix() { export FRAGSCOPE_X86_PREFIX="$1"; }
else
    base="$WINEPREFIX"
    make_base() { WINEPREFIX="$base" "$ROOT/scripts/with-wine.sh" true; }
    start_wine() { WINEPREFIX="$1" FRAGSCOPE_KEEP_SERVER=1 "$ROOT/scripts/with-wine.sh" true; }
    use_prefix() { export WINEPREFIX="$1"; }
fi

# Waits (at most 20 seconds) until no wineserver serves the prefix: a server that is told to
# stop goes on to save the prefix's registry, and the prefix is whole only after it ends.
wait_for_wineserver_end() {  # PREFIX
    local tries
    for tries in $(seq 200); do
        prefix_has_process "$1" wineserver || return 0
        sleep 0.1
    done
    return 1
}

stop_wine() {  # PREFIX: its wineserver (and every Wine process of it) ended
    if [ $x86 -eq 1 ]; then
        FRAGSCOPE_X86_PREFIX="$1" "$ROOT/scripts/x86-wine.sh" stop
    else
        WINEPREFIX="$1" "$WINESERVER64" -k >/dev/null 2>&1
    fi
    wait_for_wineserver_end "$1"
}

# A virtual screen: Xvfb picks a free display and writes its number. Sets DISPLAY and xvfb.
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

# The prefix every session copies, made once under a lock (sessions may start together).
prepare_base() {
    (
        flock 9
        [ -f "$base/system.reg" ] && [ -f "$base/.session-ready" ] && exit 0
        local xvfb=""
        [ -n "${DISPLAY:-}" ] || start_screen || exit 1
        make_base >&2
        local made=$?
        [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
        [ $made -eq 0 ] && wait_for_wineserver_end "$base" && [ -f "$base/system.reg" ] || exit 1
        touch "$base/.session-ready"
    ) 9>"$ROOT/build/wine-sessions/.make-prefix.lock" || { echo "wine-session.sh: could not make $base" >&2; return 1; }
}

# A copy of the prefix: Wine's own libraries (never written while tests run) as hard links,
# the registry and everything else as files of the session's own.
copy_prefix() {  # TO
    rm -rf "$1"
    mkdir -p "$1"
    local shared=(drive_c/windows/system32 drive_c/windows/syswow64 drive_c/windows/winsxs)
    local excludes=() dir
    for dir in "${shared[@]}"; do excludes+=(--exclude="./$dir"); done
    tar -C "$base" "${excludes[@]}" -cf - . | tar -C "$1" -xf - || return 1
    for dir in "${shared[@]}"; do
        if [ -d "$base/$dir" ]; then cp -al "$base/$dir" "$1/$dir" || return 1; fi
    done
}

# A session's own settings in its copy of the prefix. Xvfb runs no window manager: Wine,
# asked to let one manage its top-level windows, waits up to two seconds for it whenever
# such a window is hidden (every dialog and message box a test closes), so the session's
# windows are Wine's own. With --dpi, the display's DPI (Control Panel\Desktop\LogPixels).
set_session_values() {  # PREFIX
    set_registry_value "$1/user.reg" 'Software\\Wine\\X11 Driver' Managed '"N"' || return 1
    link_fonts "$1" || return 1
    [ -z "$dpi" ] || set_registry_value "$1/user.reg" 'Control Panel\\Desktop' LogPixels "$(printf 'dword:%08x' "$dpi")"
}

# The command, and its exit status when it fails: a program that ends before it prints
# anything (Wine failing to start it, or a crash) leaves nothing else to go by.
run_command() {  # COMMAND...
    "$@"
    local status=$? command="$*"
    [ $status -eq 0 ] || echo "wine-session.sh: \"${command:0:160}\" ended with status $status" >&2
    return $status
}

# A session made for one command: everything of it ends with the command.
run_alone() {  # NAME COMMAND...
    session="$sessions/${1//\//-}"  # read again by the trap, once this function has returned
    shift
    xvfb=""
    trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; stop_wine "$session"; rm -rf "$session"' EXIT
    start_screen || exit 1
    copy_prefix "$session" || { echo "wine-session.sh: could not copy $base to $session" >&2; exit 1; }
    set_session_values "$session" || exit 1
    start_wine "$session" || exit 1
    use_prefix "$session"
    run_command "$@"
}

# A slot's session: made by its first test, used by the next ones.
run_in_slot() {  # SLOT COMMAND...
    local slot="$sessions/$tree-slot-$1"
    shift
    if ! [ -f "$slot/ready" ]; then
        rm -rf "$slot"
        mkdir -p "$slot"
        xvfb=""
        start_screen || exit 1
        echo "$xvfb" > "$slot/xvfb.pid"
        echo "$DISPLAY" > "$slot/display"
        copy_prefix "$slot/prefix" || { echo "wine-session.sh: could not copy $base to $slot" >&2; exit 1; }
        set_session_values "$slot/prefix" || exit 1
        start_wine "$slot/prefix" || exit 1
        touch "$slot/ready"
    fi
    export DISPLAY="$(cat "$slot/display")"
    use_prefix "$slot/prefix"
    run_command "$@"
}

end_slots() {
    local slot
    for slot in "$sessions/$tree"-slot-*; do
        [ -d "$slot" ] || continue
        [ -f "$slot/xvfb.pid" ] && kill "$(cat "$slot/xvfb.pid")" 2>/dev/null
        [ -d "$slot/prefix" ] && stop_wine "$slot/prefix"
        rm -rf "$slot"
    done
}

case "${1:-}" in
    --prepare) prepare_base ;;
    --end-slots) end_slots ;;
    ""|-*) sed -n '2,17p' "$0" >&2; exit 2 ;;
    *)
        [ $# -ge 2 ] || { sed -n '2,17p' "$0" >&2; exit 2; }
        prepare_base || exit 1
        # ctest's slot, from "id:N,slots:1".
        slot="${CTEST_RESOURCE_GROUP_0_SESSIONS:-}"
        slot="${slot#id:}"
        slot="${slot%%,*}"
        if [ -n "$slot" ] && [ -z "$dpi" ]; then
            shift
            run_in_slot "$slot" "$@"
        else
            run_alone "$@"
        fi
        ;;
esac
