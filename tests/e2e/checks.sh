# The end-to-end scripts' checks: each prints ok or FAIL with what it checks, and counts
# the failures; the script fails at its end when any did.
failures=0
check() {  # check DESCRIPTION COMMAND...
    local what="$1"; shift
    if "$@"; then echo "ok:   $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}
# check_viewer_exit STATUS ERRORS: the viewer's exit status, with what it wrote to its
# standard error printed at once when it failed (later checks may stop the script).
check_viewer_exit() {
    check "the viewer exits with 0" test "$1" = 0 || true
    if [ "$1" != 0 ]; then echo "--- the viewer's standard error (exit status $1)"; cat "$2"; fi
}
