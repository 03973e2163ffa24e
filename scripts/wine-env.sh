# Sourced by the scripts that run Windows programs: a private Wine prefix inside the
# build tree, quiet, without the offers to install Wine's browser and .NET engines.
export WINEPREFIX="${WINEPREFIX:-$(pwd)/build/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
WINE64=/usr/lib/wine/wine64
