#!/usr/bin/env bash
# Builds everything and runs every test: the pure code natively under ASan and UBSan,
# the static checks of both DLLs, and the behaviour tests of the 64-bit DLL under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh

echo "== native tests and static checks"
ctest --test-dir build/native --output-on-failure

echo "== fuzz targets: saved inputs, then 4 seconds of fuzzing each (clang, libFuzzer)"
scripts/fuzz.sh --brief 4

echo "== Wine tests (64-bit DLL, Xvfb)"
xvfb-run -a -s "-screen 0 1280x1024x24" scripts/with-wine.sh ctest --test-dir build/x64 --output-on-failure
echo "== all tests passed"
