#!/usr/bin/env bash
# Installs what building and testing need, on Debian 12, once. Later runs only check.
set -euo pipefail

# fonts-liberation gives the face that Wine draws the panel's and the lists' text with:
# it has none of the faces those fonts name, so it takes the first of its sans-serif
# fallbacks that fontconfig knows, Liberation Sans, else DejaVu Sans (the panel's text and
# the README's screenshot then come out in another size). Wine's own font package does not
# change that: its files are not where this Wine looks for them.
# fonts-wqy-microhei: one small font of Chinese, Japanese and Korean characters (and the
# star), which the Wine prefixes link to the face Wine draws the panel in (link_fonts in
# wine-env.sh), as Windows links its faces to its own fonts of those scripts.
# openarena-server, qstat and node with npm (for gamedig): real servers and independent
# readers for the end-to-end tests.
packages=(cmake ninja-build g++ googletest g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine64 xvfb xauth imagemagick
          fontconfig fonts-liberation python3 openarena-server qstat clang libclang-rt-14-dev
          ccache fonts-wqy-microhei)  # ccache: a tree made anew, or another clone, takes its objects from the cache
# The 32-bit Wine runtime, qemu's emulation included, is scripts/x86-wine.sh's own: it makes
# it in build/x86-wine the first time the tests or the 32-bit demo need it.
faces=("Liberation Sans" "WenQuanYi Micro Hei")

missing=()
for package in "${packages[@]}"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
# node may come from another source than Debian's packages; only its absence counts.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
    echo "== installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

for face in "${faces[@]}"; do
    if ! fc-list -q "$face"; then
        echo "setup.sh: fontconfig knows no \"$face\" (fc-list \"$face\" lists nothing)," \
             "though its package is installed; check FONTCONFIG_FILE and the fontconfig configuration" >&2
        exit 1
    fi
done
