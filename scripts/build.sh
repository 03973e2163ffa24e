#!/usr/bin/env bash
# Builds the native test programs and both DLLs with their Wine tests and viewers, leaves
# both DLLs in dist/; or the fuzz targets (scripts/fuzz.sh runs them).
#   scripts/build.sh [native] [x64] [x86] [fuzz]     (no argument: native, x64 and x86)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
# Each source is compiled once for every build tree and clone of the project (the three
# trees share most of the plug-in's sources); a launcher already chosen is kept.
if command -v ccache >/dev/null; then
    export CMAKE_C_COMPILER_LAUNCHER="${CMAKE_C_COMPILER_LAUNCHER:-ccache}"
    export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}"
    # The test programs' precompiled headers are cached too.
    export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"
    # A source not in the cache is compiled once, not preprocessed first as well: the x64
    # tree took about 200 core-seconds instead of 245 with an empty cache.
    export CCACHE_DEPEND="${CCACHE_DEPEND:-1}"
fi

# Ninja: a tree with nothing to build takes under a second here, set-up check included,
# against 1.5 to 2 seconds with make. A tree configured for another generator is made anew.
configure() {  # build dir, extra cmake arguments
    local dir=$1
    shift
    if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then
        echo "== $dir was configured for another generator: made anew with Ninja"
        rm -rf "$dir"
    fi
    [ -f "$dir/CMakeCache.txt" ] || cmake -G Ninja -S . -B "$dir" "$@" >/dev/null
}

build_native() {
    echo "== native build (pure code, sanitizers)"
    configure build/native -DCMAKE_BUILD_TYPE=Debug
    cmake --build build/native -j "$jobs"
}

build_x64() {
    echo "== 64-bit Windows build"
    configure build/x64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=Release -DFRAGSCOPE_WINE_TESTS=ON
    cmake --build build/x64 -j "$jobs"
    mkdir -p dist/x64
    cp build/x64/NPSrvwatch.dll dist/x64/
    echo "== dist/x64/NPSrvwatch.dll $(stat -c %s dist/x64/NPSrvwatch.dll) bytes"
}

build_x86() {
    echo "== 32-bit Windows build (with the Wine tests, run under emulation)"
    configure build/x86 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release -DFRAGSCOPE_WINE_TESTS=ON
    cmake --build build/x86 -j "$jobs"
    mkdir -p dist/x86
    cp build/x86/NPSrvwatch.dll dist/x86/
    echo "== dist/x86/NPSrvwatch.dll $(stat -c %s dist/x86/NPSrvwatch.dll) bytes"
}

build_fuzz() {
    echo "== fuzz targets (clang, libFuzzer, sanitizers)"
    CC=clang CXX=clang++ configure build/fuzz -DFRAGSCOPE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build/fuzz -j "$jobs"
}

trees=("$@")
[ ${#trees[@]} -eq 0 ] && trees=(native x64 x86)
for tree in "${trees[@]}"; do
    case "$tree" in
        native|x64|x86|fuzz) "build_$tree" ;;
        *) echo "build.sh: no tree \"$tree\" (native, x64, x86, fuzz)" >&2; exit 2 ;;
    esac
done
