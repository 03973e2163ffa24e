# Sourced by the scripts that run Windows programs: a private Wine prefix inside the
# build tree, quiet, without the offers to install Wine's browser and .NET engines.
export WINEPREFIX="${WINEPREFIX:-$(pwd)/build/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine takes its language and ANSI code page from the locale: pin them, so every machine
# gets the same texts, conversions and pictures (C.UTF-8 is built into Debian's C library).
export LC_ALL=C.UTF-8
WINE64=/usr/lib/wine/wine64
