# The Wine set-up every end-to-end script shares (the project's one Wine environment, and
# on_display: the test run's display, else a virtual screen); sourced after ROOT is set.
source "$ROOT/scripts/wine-env.sh"
# How Windows programs start: $FRAGSCOPE_WINE (the 32-bit tree runs them under emulation).
read -r -a WINE <<< "${FRAGSCOPE_WINE:-$WINE64}"
