#!/usr/bin/env bash
# The viewer under Wine as a host: attributes reach NPP_New in page order, an embed of a
# type the plug-in does not serve gets none, and bad pages, DLLs that are not plug-ins
# and a refused host table give a clear message and exit code 1, not a crash; the report
# reads the panels through their scriptable objects.
#
#   viewer_errors.sh VIEWER.exe PLUGIN.dll
set -euo pipefail

VIEWER="${1:?viewer}"
DLL="${2:?plug-in DLL}"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
. "$ROOT/tests/e2e/wine_env.sh"
failures=0

# run NAME ARGS...: the viewer headless for one second; output in $WORK/NAME.out and .err
run() {
    local name="$1"; shift
    local status=0
    on_display "${WINE[@]}" "$VIEWER" --seconds 1 "$@" > "$WORK/$name.out" 2> "$WORK/$name.err" || status=$?
    echo "$status" > "$WORK/$name.status"
}
expect() {  # expect NAME STATUS TEXT: the exit status, and TEXT in the output
    local name="$1" status="$2" text="$3"
    if [ "$(cat "$WORK/$name.status")" = "$status" ] && grep -qF -- "$text" "$WORK/$name.out" "$WORK/$name.err"; then
        echo "ok:   $name"
    else
        echo "FAIL: $name: wanted status $status and \"$text\"; got status $(cat "$WORK/$name.status")"
        cat "$WORK/$name.err" "$WORK/$name.out"
        failures=$((failures + 1))
    fi
}

# The plug-in takes the later of "server" and "name": only the page order decides which.
cat > "$WORK/order.html" <<'PAGE'
<embed type="application/x-fragscope-plugin" name="first.invalid:1" server="127.0.0.1:2" width=200 height=100>
<embed type="application/x-fragscope-plugin" server="127.0.0.1:2" name="first.invalid:1" width=200 height=100>
<embed type="application/x-unknown" server="127.0.0.1:3" width=200 height=100>
PAGE
run order --json "$DLL" "$WORK/order.html"
expect order 0 '"server": "127.0.0.1", "port": "2"'
expect order 0 '"server": "first.invalid", "port": "1"'
expect order 0 '"state": "no plug-in for this type"'
expect order 0 'no plug-in for type "application/x-unknown"'
expect order 0 '"game": "kingpin"'

# The report reads each panel through its scriptable object only: a host table without
# scripting gets none, and the report has no panel to give.
run no-scripting --json --host-version 0.13 "$DLL" "$WORK/order.html"
expect no-scripting 0 '"state": "running"'
if [ "$(grep -c '"panel": null' "$WORK/no-scripting.out")" = 3 ] && ! grep -q '"server": "127.0.0.1"' "$WORK/no-scripting.out"; then
    echo "ok:   no-scripting: no panel is read"
else
    echo "FAIL: no-scripting: a panel was read without the scriptable object"; cat "$WORK/no-scripting.out"
    failures=$((failures + 1))
fi

printf '<p>\n<embed type="application/x-fragscope-plugin" width=200\n' > "$WORK/unclosed.html"
run unclosed "$DLL" "$WORK/unclosed.html"
expect unclosed 1 'unclosed.html: line 2: the <embed> tag is never closed'

printf '<embed type="application/x-fragscope-plugin" width="50%%">' > "$WORK/percent.html"
run percent "$DLL" "$WORK/percent.html"
expect percent 1 'embed width "50%" is not a size in pixels'

printf '<p>no plug-ins here</p>' > "$WORK/empty.html"
run empty "$DLL" "$WORK/empty.html"
expect empty 1 'has no <embed> tag'

run missing-page "$DLL" "$WORK/nowhere.html"
expect missing-page 1 'cannot read the page'

run missing-dll "$WORK/nowhere.dll" "$WORK/order.html"
expect missing-dll 1 'cannot find the plug-in'

printf 'MZ but not really' > "$WORK/fake.dll"
run fake-dll "$WORK/fake.dll" "$WORK/order.html"
expect fake-dll 1 'is not a plug-in: it has no version resource'

# A real DLL with a version resource but no MIME types.
run system-dll 'C:\windows\system32\comctl32.dll' "$WORK/order.html"
expect system-dll 1 'is not a plug-in: its version resource names no "MIMEType"'

run host-version --host-version 1.0 "$DLL" "$WORK/order.html"
expect host-version 1 'NP_Initialize refused the host table of version 1.0 with error 8'

run usage "$DLL"
expect usage 2 'usage: fragscope-viewer'

[ "$failures" = 0 ]
