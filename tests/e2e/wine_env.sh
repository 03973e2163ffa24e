# The set-up every end-to-end script shares (the project's one Wine environment, on_display:
# the test run's display, else a virtual screen, and the Python they call); sourced after
# ROOT is set.
source "$ROOT/scripts/wine-env.sh"
# Debian's Python (scripts/setup.sh installs it), called by its place: a Python version
# manager's shim ahead of it on the PATH costs some 0.4 s of processor time at every start,
# and these scripts start Python dozens of times a run.
export PYTHON=/usr/bin/python3
[ -x "$PYTHON" ] || PYTHON=python3
# How Windows programs start: $FRAGSCOPE_WINE (the 32-bit tree runs them under emulation).
read -r -a WINE <<< "${FRAGSCOPE_WINE:-$WINE64}"
