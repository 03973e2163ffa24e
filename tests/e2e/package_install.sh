#!/usr/bin/env bash
# The release as a user meets it: scripts/package.sh makes the same zip twice; the zip,
# unpacked into the Wine prefix's drive C: (a folder with blanks in its name), registers
# both builds with their install.cmd; the viewer, given no DLL, passes over the 32-bit
# one, loads the 64-bit one and fills the demo page's four panels from the demo servers;
# a plugins folder beside the viewer is found too; the uninstall.cmd scripts leave
# nothing of the plug-in in the registry, after which the viewer says it found none and
# what it looked at; the .reg files add and remove the key for their fixed folder.
#
#   package_install.sh VIEWER.exe [DEMO_SERVERS]
# Packages the DLLs in dist/ (scripts/build.sh puts them there). Without DEMO_SERVERS, the
# native build's servers (else a build of them in the work folder).
set -euo pipefail

VIEWER="${1:?viewer}"
SERVERS="${2:-}"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
WORK="$(mktemp -d)"
. "$ROOT/tests/e2e/wine_env.sh"
. "$ROOT/tests/e2e/checks.sh"
. "$ROOT/tests/e2e/demo_servers.sh"

KEYS='HKCU\Software\MozillaPlugins'
KEY64="$KEYS\\@fragscope.invalid/Fragscope-64"
KEY32="$KEYS\\@fragscope.invalid/Fragscope-32"
SETTINGS='HKCU\Software\Orvane'
UNPACKED="$WINEPREFIX/drive_c/Fragscope package test"
SERVERS_PID=""
cleanup() {
    if [ -n "$SERVERS_PID" ]; then kill "$SERVERS_PID" 2>/dev/null || true; wait "$SERVERS_PID" 2>/dev/null || true; fi
    for key in "$KEY64" "$KEY32"; do "${WINE[@]}" reg delete "$key" /f >/dev/null 2>&1 || true; done
    rm -rf "$WORK" "$UNPACKED"
}
trap cleanup EXIT
cleanup  # the keys of an earlier run that was stopped half-way
WORK="$(mktemp -d)"

key_exists() { "${WINE[@]}" reg query "$1" >/dev/null 2>&1; }
key_missing() { ! key_exists "$1"; }
# The data of one value, as reg query prints it: "    NAME    REG_SZ    DATA".
value_of() { "${WINE[@]}" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_SZ *//p"; }

# ---- The zip: the same bytes from two runs, the release's files, Windows line ends.
VERSION=$(sed -n 's/^#define FRAGSCOPE_VERSION_TEXT "\(.*\)"$/\1/p' "$ROOT/resources/version.h")
ZIP_NAME="fragscope-$VERSION-windows.zip"
"$ROOT/scripts/package.sh" --no-build --out "$WORK/first" > "$WORK/package.log"
sleep 2  # past the zip format's two-second clock, so that a time stamp taken now would show
"$ROOT/scripts/package.sh" --no-build --out "$WORK/second" >> "$WORK/package.log"
ZIP="$WORK/first/$ZIP_NAME"
check "package.sh names the zip for the version $VERSION" test -f "$ZIP"
check "two runs of package.sh give the same bytes" \
    test "$(sha256sum < "$ZIP")" = "$(sha256sum < "$WORK/second/$ZIP_NAME")"
"$PYTHON" - "$ZIP" "$VERSION" > "$WORK/listing.txt" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for info in z.infolist():
        print("%s\t%o\t%04d-%02d-%02d %02d:%02d:%02d" % ((info.filename, info.external_attr >> 16) + info.date_time))
PY
top="fragscope-$VERSION"
expected=$(for bits in 32 64; do
    for f in NPSrvwatch.dll install.cmd install.reg uninstall.cmd uninstall.reg; do echo "$top/$bits-bit browser/$f"; done
done
echo "$top/INSTALL.txt"; echo "$top/LICENSE.txt"
for page in "$ROOT"/examples/*.html; do echo "$top/examples/$(basename "$page")"; done)
check "the zip holds both builds with their scripts, the guide, the licence and the examples" \
    test "$(cut -f1 "$WORK/listing.txt")" = "$(echo "$expected" | LC_ALL=C sort)"
check "every entry has the same permissions and time stamp" test "$(cut -f2- "$WORK/listing.txt" | sort -u | wc -l)" = 1
mkdir -p "$UNPACKED"
"$PYTHON" -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$ZIP" "$UNPACKED"
FOLDER64="$UNPACKED/$top/64-bit browser"
FOLDER32="$UNPACKED/$top/32-bit browser"
check "the 64-bit folder holds the built 64-bit DLL" cmp -s "$FOLDER64/NPSrvwatch.dll" "$ROOT/dist/x64/NPSrvwatch.dll"
check "the 32-bit folder holds the built 32-bit DLL" cmp -s "$FOLDER32/NPSrvwatch.dll" "$ROOT/dist/x86/NPSrvwatch.dll"
# A link time in a DLL's header would make every build's zip differ.
link_time() { od -An -tu4 -j$(( $(od -An -tu4 -j60 -N4 "$1") + 8 )) -N4 "$1" | tr -d ' '; }
check "neither DLL carries a link time" test "$(link_time "$FOLDER32/NPSrvwatch.dll")/$(link_time "$FOLDER64/NPSrvwatch.dll")" = 0/0
check "install.cmd has Windows line ends on every line" \
    test "$(grep -c $'\r$' "$FOLDER64/install.cmd")" = "$(wc -l < "$FOLDER64/install.cmd")"
check "the licence is the MIT licence of the Fragscope project" \
    grep -q "Copyright (c) the Fragscope project" "$UNPACKED/$top/LICENSE.txt"

# ---- Install both builds, each from the folder it was unpacked to.
WIN_TOP="C:\\Fragscope package test\\$top"
run_cmd() {  # run_cmd NAME WINDOWS_PATH: its output in $WORK/NAME.out, its status in $WORK/NAME.status
    local status=0
    "${WINE[@]}" cmd /c "$2" > "$WORK/$1.out" 2>&1 || status=$?
    echo "$status" > "$WORK/$1.status"
}
run_cmd install64 "$WIN_TOP\\64-bit browser\\install.cmd"
run_cmd install32 "$WIN_TOP\\32-bit browser\\install.cmd"
check "install.cmd (64-bit) succeeds and says so" \
    test "$(cat "$WORK/install64.status")" = 0 -a -n "$(grep 'is registered for this user' "$WORK/install64.out")"
check "install.cmd (32-bit) succeeds" test "$(cat "$WORK/install32.status")" = 0
check "the 64-bit key's Path is the DLL where it was unpacked" \
    test "$(value_of "$KEY64" Path)" = "$WIN_TOP\\64-bit browser\\NPSrvwatch.dll"
check "the 32-bit key's Path is the 32-bit DLL" \
    test "$(value_of "$KEY32" Path)" = "$WIN_TOP\\32-bit browser\\NPSrvwatch.dll"
check "the key gives the version of the release" test "$(value_of "$KEY64" Version)" = "$VERSION"
check "the key gives the product and its vendor" \
    test "$(value_of "$KEY64" ProductName)/$(value_of "$KEY64" Vendor)" = "Fragscope/The Fragscope project"

# ---- The demo page in the viewer, without a DLL on the command line.
start_demo_servers "$SERVERS" --quake3 0 --kingpin 0 --halflife 0 --unreal 0
sed -e "s/127.0.0.1:27960/127.0.0.1:$(port quake3)/" -e "s/127.0.0.1:31510/127.0.0.1:$(port kingpin)/" \
    -e "s/127.0.0.1:27015/127.0.0.1:$(port halflife)/" -e "s/127.0.0.1:7777/127.0.0.1:$(port unreal)/" \
    "$UNPACKED/$top/examples/demo.html" > "$WORK/demo.html"

status=0
on_display "${WINE[@]}" "$VIEWER" --json --seconds 4 "$WORK/demo.html" > "$WORK/page.json" 2> "$WORK/viewer.err" || status=$?
J="$WORK/page.json"
count() { grep -c -- "$1" "$J" || true; }
check_viewer_exit "$status" "$WORK/viewer.err"
check "the viewer says it loaded the registered 64-bit DLL and where it found it" grep -qF \
    "loaded the plug-in $WIN_TOP\\64-bit browser\\NPSrvwatch.dll (\"Fragscope\") found in HKEY_CURRENT_USER\\Software\\MozillaPlugins\\@fragscope.invalid/Fragscope-64" \
    "$WORK/viewer.err"
check "four embeds run" test "$(count '"state": "running"')" = 4
check "every panel accepted its server's reply" test "$(count '"status": ""')" = 4
for name in "OSP CTF" "Kingpin Bar Room" "Half Life Crossfire" "UT DeathMatch"; do
    check "a panel names the server \"Fragscope Demo | $name\"" grep -q "\"hostName\": \"Fragscope Demo | $name\"" "$J"
done
check "every panel lists players" test "$(count '"players": {"columns"')" = 4

# ---- A plugins folder beside the viewer, as browsers have.
mkdir -p "$WORK/beside/plugins"
cp "$VIEWER" "$WORK/beside/fragscope-viewer.exe"
cp "$FOLDER64/NPSrvwatch.dll" "$WORK/beside/plugins/"

# ---- Uninstall: the 64-bit build first; the shared settings stay while the 32-bit one is registered.
check "the plug-in kept its settings in the registry while it ran" key_exists "$SETTINGS\\srvwatch"
run_cmd uninstall64 "$WIN_TOP\\64-bit browser\\uninstall.cmd"
check "uninstall.cmd (64-bit) succeeds" test "$(cat "$WORK/uninstall64.status")" = 0
check "the 64-bit key is gone" key_missing "$KEY64"
check "the 32-bit key is still there" key_exists "$KEY32"
check "the settings stay while the 32-bit build is registered" key_exists "$SETTINGS\\srvwatch"
status=0
on_display "${WINE[@]}" "$VIEWER" --seconds 1 "$WORK/demo.html" > /dev/null 2> "$WORK/only32.err" || status=$?
check "with only the 32-bit build registered the 64-bit viewer loads nothing, and says why" \
    test "$status" = 1 -a -n "$(grep -F "Fragscope-32: $WIN_TOP\\32-bit browser\\NPSrvwatch.dll: a 32-bit DLL, for 32-bit browsers; this viewer is 64-bit" "$WORK/only32.err")"
run_cmd uninstall32 "$WIN_TOP\\32-bit browser\\uninstall.cmd"
check "uninstall.cmd (32-bit) succeeds" test "$(cat "$WORK/uninstall32.status")" = 0
check "the 32-bit key is gone" key_missing "$KEY32"
check "the settings are gone with the last registration" key_missing "$SETTINGS"
check "nothing named Fragscope is left under MozillaPlugins" \
    test -z "$("${WINE[@]}" reg query "$KEYS" /s 2>/dev/null | grep -i fragscope)"
run_cmd uninstall-again "$WIN_TOP\\64-bit browser\\uninstall.cmd"
check "uninstalling twice is harmless" \
    test "$(cat "$WORK/uninstall-again.status")" = 0 -a -n "$(grep 'nothing to remove' "$WORK/uninstall-again.out")"

status=0
on_display "${WINE[@]}" "$VIEWER" --json --seconds 1 "$WORK/demo.html" > "$WORK/none.json" 2> "$WORK/none.err" || status=$?
check "without the plug-in the viewer exits with 1" test "$status" = 1
check "the viewer says it found no plug-in for the page's types" \
    grep -qF "no installed plug-in serves the page's types (application/x-fragscope-quake3" "$WORK/none.err"
check "the viewer names the registry key it looked at" \
    grep -qF "HKEY_CURRENT_USER\\Software\\MozillaPlugins" "$WORK/none.err"
check "the viewer names the plugins folder it looked at" grep -qF "\\plugins: no such folder" "$WORK/none.err"

status=0
on_display "${WINE[@]}" "$WORK/beside/fragscope-viewer.exe" --json --seconds 2 "$WORK/demo.html" \
    > "$WORK/beside.json" 2> "$WORK/beside.err" || status=$?
check "the viewer loads the DLL of the plugins folder beside it" \
    test "$status" = 0 -a "$(grep -c '"state": "running"' "$WORK/beside.json")" = 4 \
         -a -n "$(grep '"pluginFoundIn": ".*\\\\beside\\\\plugins"' "$WORK/beside.json")"

# ---- The .reg files: a key for the fixed folder, and its removal.
"${WINE[@]}" regedit /s "$WIN_TOP\\64-bit browser\\install.reg" >/dev/null 2>&1 || true
check "install.reg registers the DLL in its fixed folder" \
    test "$(value_of "$KEY64" Path)" = 'C:\Fragscope\64-bit browser\NPSrvwatch.dll'
"${WINE[@]}" regedit /s "$WIN_TOP\\64-bit browser\\uninstall.reg" >/dev/null 2>&1 || true
check "uninstall.reg removes that key" key_missing "$KEY64"

if [ "$failures" -gt 0 ]; then
    for f in package.log install64.out uninstall64.out viewer.err only32.err none.err beside.err; do
        echo "--- $f"; cat "$WORK/$f" 2>/dev/null || true
    done
    exit 1
fi
