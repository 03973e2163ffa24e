#!/usr/bin/env bash
# The 32-bit Wine runtime: this machine's kernel cannot execute 32-bit code, so Debian's
# 32-bit Wine loader runs under qemu's user-mode emulation while the wineserver and Wine's
# 64-bit side run natively. Everything lives in build/x86-wine, qemu included (a statically
# linked qemu-i386 from bookworm-backports: Debian 12's own 7.2 crashes threaded Wine
# processes); the system's packages are left as they are.
#
#   scripts/x86-wine.sh make                   make the runtime (once; later runs reuse it)
#   scripts/x86-wine.sh prefix                 make the runtime and its Wine prefix
#   scripts/x86-wine.sh stop                   end the prefix's wineserver and programs
#   scripts/x86-wine.sh exec PROGRAM.exe ARGS  run a 32-bit Windows program (ctest's emulator)
#   scripts/x86-wine.sh with COMMAND ARGS      run COMMAND with the runtime's wineserver up,
#                                              so each program it starts begins sooner
#   scripts/x86-wine.sh run [--screen] PROGRAM.exe ARGS
#                                              run a program, on a virtual screen with
#                                              --screen (or when there is no display)
# FRAGSCOPE_X86_CPU=N keeps the emulation on one core (taskset -c N); FRAGSCOPE_X86_PREFIX
# names another prefix than the runtime's own (scripts/wine-session.sh gives each session one).
set -euo pipefail

PROJECT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
HOME_DIR="$PROJECT/build/x86-wine"
ROOT="$HOME_DIR/root"
APT_DIR="$HOME_DIR/apt"
PREFIX="${FRAGSCOPE_X86_PREFIX:-$HOME_DIR/prefix}"
BIN="$ROOT/usr/lib/wine"
QEMU_DIR="$HOME_DIR/qemu"
QEMU="$QEMU_DIR/usr/bin/qemu-i386"
MIRROR="${FRAGSCOPE_DEBIAN_MIRROR:-http://deb.debian.org}"

say() { echo "== x86-wine: $*" >&2; }

# ---- Making the runtime

private_apt() {
    apt-get -q -o Dir::State="$APT_DIR/state" -o Dir::State::status="$APT_DIR/status" \
        -o Dir::Cache="$APT_DIR/cache" -o Dir::Etc::SourceList="$APT_DIR/sources.list" \
        -o Dir::Etc::SourceParts="$APT_DIR/sources.list.d" -o Dir::Etc::Preferences="$APT_DIR/preferences" \
        -o Dir::Etc::PreferencesParts="$APT_DIR/preferences.d" -o APT::Sandbox::User=root \
        -o APT::Architecture=i386 -o APT::Architectures::=i386 -o APT::Architectures::=amd64 \
        -o APT::Install-Recommends=false "$@"
}

download_packages() {
    local version
    version="$(dpkg-query -W -f='${Version}' wine64)"
    mkdir -p "$APT_DIR/state/lists/partial" "$APT_DIR/cache/archives/partial" \
        "$APT_DIR/sources.list.d" "$APT_DIR/preferences.d" "$APT_DIR/debs"
    : > "$APT_DIR/status"
    local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    cat > "$APT_DIR/sources.list" <<SOURCES
deb [arch=i386,amd64 signed-by=$keyring] $MIRROR/debian bookworm main
deb [arch=i386,amd64 signed-by=$keyring] $MIRROR/debian bookworm-updates main
deb [arch=i386,amd64 signed-by=$keyring] $MIRROR/debian-security bookworm-security main
deb [arch=amd64 signed-by=$keyring] $MIRROR/debian bookworm-backports main
SOURCES
    say "reading the i386 package lists"
    private_apt update >/dev/null
    say "downloading Wine $version for i386 and what it needs (about 250 MB, once)"
    private_apt install -y --download-only "wine32:i386=$version" "libwine:i386=$version" >/dev/null
    # The 64-bit side of the same version, from the system's cache when it is there.
    (cd "$APT_DIR/debs" && private_apt download "wine64:amd64=$version" "libwine:amd64=$version" >/dev/null)
    # The emulator: its own folder, not the root the emulated processes see.
    say "downloading qemu's user-mode emulation from bookworm-backports (about 60 MB, once)"
    mkdir -p "$APT_DIR/qemu"
    rm -f "$APT_DIR"/qemu/*.deb
    (cd "$APT_DIR/qemu" && private_apt download "qemu-user:amd64/bookworm-backports" >/dev/null)
}

unpack_qemu() {
    rm -rf "$QEMU_DIR"
    mkdir -p "$QEMU_DIR"
    dpkg -x "$APT_DIR"/qemu/qemu-user_*.deb "$QEMU_DIR"
    "$QEMU" --version | head -1 >&2
}

unpack_packages() {
    say "unpacking into $ROOT"
    rm -rf "$ROOT"
    mkdir -p "$ROOT"
    local deb
    for deb in "$APT_DIR"/cache/archives/*.deb "$APT_DIR"/debs/*.deb; do
        dpkg -x "$deb" "$ROOT"
    done
}

# Wine re-executes its i386 loader and starts new processes through wine and wine64 beside it:
# the loader keeps another name and a wrapper in its place runs it under qemu.
install_loader() {
    mv "$BIN/wine" "$BIN/wine-i386"
    cat > "$BIN/wine" <<WRAPPER
#!/bin/sh
export WINELOADERNOEXEC=1
exec "$QEMU" -L "$ROOT" -0 "$BIN/wine" "$BIN/wine-i386" "\$@"
WRAPPER
    chmod +x "$BIN/wine"
    # The wineserver script picks a server by the machine: it must be the 64-bit one.
    cat > "$BIN/wineserver" <<SERVER
#!/bin/sh
exec "$BIN/wineserver64" "\$@"
SERVER
    chmod +x "$BIN/wineserver"
}

# The 64-bit side looks for the 32-bit PE libraries beside its own ones.
link_windows_dlls() {
    local from="$ROOT/usr/lib/i386-linux-gnu/wine/i386-windows"
    local to="$ROOT/usr/lib/x86_64-linux-gnu/wine/i386-windows"
    mkdir -p "$to"
    local dll
    for dll in "$from"/*; do
        [ -e "$to/${dll##*/}" ] || ln -s "$dll" "$to/"
    done
}

# What libwine's install script makes: mingw's zlib1.dll with its DOS stub overwritten by
# the mark of a Wine builtin library, for each Windows architecture on both sides.
make_zlib_copies() {
    local mingw arch side source target
    for mingw in i686 x86_64; do
        arch=$mingw
        [ "$mingw" = i686 ] && arch=i386
        source="$ROOT/usr/$mingw-w64-mingw32/lib/zlib1.dll"
        for side in i386-linux-gnu x86_64-linux-gnu; do
            target="$ROOT/usr/lib/$side/wine/$arch-windows/zlib1.dll"
            rm -f "$target"
            mkdir -p "${target%/*}"
            { head -c 64 "$source"; printf 'Wine builtin DLL'; head -c 16 /dev/zero; tail -c +97 "$source"; } > "$target"
        done
    done
}

# The emulated processes read the root's own library cache, not the host's.
make_library_cache() {
    printf 'include /etc/ld.so.conf.d/*.conf\n/lib/i386-linux-gnu\n/usr/lib/i386-linux-gnu\n' > "$ROOT/etc/ld.so.conf"
    ldconfig -r "$ROOT"
}

# What the runtime holds changes now and then; a runtime made to an older layout is made
# again (the downloads are kept).
LAYOUT=2

make_runtime() {
    [ "$(cat "$HOME_DIR/ready" 2>/dev/null)" = "$LAYOUT" ] && return 0
    mkdir -p "$HOME_DIR"
    download_packages
    unpack_packages
    unpack_qemu
    install_loader
    link_windows_dlls
    make_zlib_copies
    make_library_cache
    echo "$LAYOUT" > "$HOME_DIR/ready"
    say "runtime ready in $HOME_DIR"
}

# ---- Running

# The environment every Wine run of the project has (locale, quiet, overrides, screen),
# with the runtime's prefix, loader and server.
wine_env() {
    source "$PROJECT/scripts/wine-env.sh"
    export WINEPREFIX="$PREFIX" WINELOADERNOEXEC=1 WINESERVER="$BIN/wineserver"
}

on_cpu() {
    if [ -n "${FRAGSCOPE_X86_CPU:-}" ]; then taskset -c "$FRAGSCOPE_X86_CPU" "$@"; else "$@"; fi
}

run_program() {  # PROGRAM ARGS: a 32-bit Windows program in the runtime
    wine_env
    on_cpu "$BIN/wine" "$@"
}

# Whether Wine's services run for this prefix. Started by a program of COMMAND instead,
# they would hold its output open after it ends (and ctest would wait for them).
services_up() { prefix_has_process "$PREFIX" 'system32.services\.exe'; }

with_server() {  # COMMAND ARGS with the runtime's wineserver and Wine's services kept up
    wine_env
    mkdir -p "$PREFIX"
    [ -f "$PREFIX/system.reg" ] || say "creating the 32-bit Wine prefix (once, about a minute)"
    # Returns once the server serves the prefix (scripts/with-wine.sh says why it must).
    "$BIN/wineserver" -p </dev/null >/dev/null 2>&1
    # FRAGSCOPE_KEEP_SERVER=1 leaves the server and services running (scripts/wine-session.sh).
    [ "${FRAGSCOPE_KEEP_SERVER:-0}" = 1 ] || trap '"$BIN/wineserver" -k >/dev/null 2>&1 || true' EXIT
    local attempt
    for attempt in 1 2 3 4; do
        [ "$attempt" -eq 4 ] && { say "Wine's services did not start for $PREFIX"; return 1; }
        "$BIN/wine64" wineboot </dev/null >/dev/null 2>&1 || true
        services_up && break
        say "Wine's services are not up after wineboot (attempt $attempt)"
        sleep 2
    done
    "$@"
}

command="${1:-}"
shift || true
case "$command" in
    make) make_runtime ;;
    exec) run_program "$@" ;;
    with) make_runtime; with_server "$@" ;;
    prefix) make_runtime; with_server true ;;
    stop) wine_env; "$BIN/wineserver" -k >/dev/null 2>&1 || true ;;
    run)
        make_runtime
        if [ "${1:-}" = --screen ] || [ -z "${DISPLAY:-}" ]; then
            [ "${1:-}" = --screen ] && shift
            source "$PROJECT/scripts/wine-env.sh"
            virtual_screen "$0" with "$0" exec "$@"
            exit
        fi
        with_server run_program "$@" ;;
    *) sed -n '2,15p' "$0" >&2; exit 2 ;;
esac
