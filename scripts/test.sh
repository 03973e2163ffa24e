#!/usr/bin/env bash
# Builds everything and runs every test: the pure code natively under ASan and UBSan,
# the static checks of both DLLs, the fuzz targets briefly, and the behaviour tests of
# both DLLs under Wine (the 32-bit one in an emulated 32-bit Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh

echo "== native tests and static checks"
ctest --test-dir build/native --output-on-failure

echo "== fuzz targets: saved inputs, then 4 seconds of fuzzing each (clang, libFuzzer)"
scripts/fuzz.sh --brief 4

echo "== Wine tests (64-bit DLL, Xvfb)"
xvfb-run -a -s "-screen 0 1280x1024x24" scripts/with-wine.sh ctest --test-dir build/x64 --output-on-failure

# The shipped 32-bit DLL: the same Wine tests built by the i686 toolchain, run in the
# emulated 32-bit Wine runtime (made in build/x86-wine on the first run).
echo "== Wine tests (32-bit DLL under emulation, Xvfb)"
FRAGSCOPE_DLL="Z:$PWD/dist/x86/NPSrvwatch.dll" xvfb-run -a -s "-screen 0 1280x1024x24" \
    scripts/x86-wine.sh with ctest --test-dir build/x86 --output-on-failure
echo "== all tests passed"
