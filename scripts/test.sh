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

# The shipped 32-bit DLL, run in the emulated 32-bit Wine runtime (made in build/x86-wine on
# the first run). qemu's user-mode emulation here crashes threaded Wine processes now and
# then, and every query starts a receive thread, so what gates this command is the part
# that starts no thread: the exports called as a browser calls them (stdcall), instances,
# the pixel checks of the Player cells and the settings. A run the emulator kills before the
# test program's summary is tried once more; a failed test is never retried.
# FRAGSCOPE_X86_TESTS=all runs every 32-bit Wine test as well (see the README).
X86_GATE='EntryPoints.*:Instances.*:Quake3Cell.*:Settings.*:HostileRegistry.*'
x86_gate() {
    FRAGSCOPE_DLL="Z:$PWD/dist/x86/NPSrvwatch.dll" xvfb-run -a -s "-screen 0 1280x1024x24" \
        scripts/x86-wine.sh with scripts/x86-wine.sh exec build/x86/wine_tests.exe --gtest_color=no \
        --gtest_filter="$X86_GATE" 2>&1 | tee build/x86-gate.log
}
echo "== Wine tests (32-bit DLL under emulation, Xvfb): the thread-free part"
for attempt in 1 2; do
    status=0
    x86_gate || status=$?
    if grep -q '^\[  FAILED  \]' build/x86-gate.log; then exit 1; fi
    if [ "$status" -eq 0 ] && grep -q '^\[  PASSED  \]' build/x86-gate.log; then break; fi
    [ "$attempt" -eq 2 ] && { echo "the emulated 32-bit test program ended before its summary twice"; exit 1; }
    echo "== the emulator ended the 32-bit test program before its summary (status $status); once more"
done
if [ "${FRAGSCOPE_X86_TESTS:-}" = all ]; then
    echo "== every Wine test of the 32-bit DLL under emulation (FRAGSCOPE_X86_TESTS=all)"
    FRAGSCOPE_DLL="Z:$PWD/dist/x86/NPSrvwatch.dll" xvfb-run -a -s "-screen 0 1280x1024x24" \
        scripts/x86-wine.sh with ctest --test-dir build/x86 --output-on-failure -E package_install
fi
echo "== all tests passed"
