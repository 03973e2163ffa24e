#!/usr/bin/env bash
# Builds everything and runs every test: the pure code natively under ASan and UBSan, the
# static checks of both DLLs, the fuzz targets briefly, and the behaviour tests of both
# DLLs under Wine (the 32-bit one in an emulated 32-bit Wine).
#
# What waits runs beside what computes. Each Wine suite runs as shards, each shard in a
# Wine session of its own (scripts/wine-session.sh): the 64-bit suite while the 32-bit tree
# builds, the 32-bit suite beside the native build, the native tests and the fuzz targets.
# The tests that time the plug-in (ctest label "timed") run last, with nothing beside them.
# Each stage's output is in build/logs/STAGE.log; a failed stage's log is printed.
#   FRAGSCOPE_TEST_JOBS=N   Wine tests run at once per suite (default 4)
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
jobs=${FRAGSCOPE_TEST_JOBS:-4}
logs=build/logs
say() { printf '== [%4d s] %s\n' $((SECONDS - started)) "$*"; }

scripts/setup.sh
mkdir -p "$logs"
rm -f "$logs"/*.log

declare -A running
failed=()
begin() {  # begin STAGE COMMAND...: the command in the background, its output in the log
    local stage=$1
    shift
    say "$stage"
    "$@" > "$logs/$stage.log" 2>&1 &
    running[$stage]=$!
}
end() {  # end STAGE: waits for it; a failure prints its log
    local stage=$1
    if wait "${running[$stage]}"; then
        say "$stage: passed"
    else
        say "$stage: FAILED, its log (build/logs/$stage.log):"
        cat "$logs/$stage.log"
        failed+=("$stage")
    fi
}
run() {  # run STAGE COMMAND...: the same in the foreground
    begin "$@"
    end "$1"
}
build() {  # build TREE: a failed build ends the run, once the stages under way end
    run "build-$1" scripts/build.sh "$1"
    [ ${#failed[@]} -eq 0 ] || { wait; exit 1; }
}
wine_suite() {  # wine_suite TREE [CTEST ARGUMENTS...]
    local tree=$1
    shift
    local dll=()
    [ "$tree" = x86 ] && dll=(env "FRAGSCOPE_DLL=Z:$PWD/dist/x86/NPSrvwatch.dll")
    "${dll[@]}" ctest --test-dir "build/$tree" --output-on-failure "$@"
}

# The Wine prefixes the sessions copy, and the 32-bit runtime (downloads on the first run).
begin wine-prefix-x64 scripts/wine-session.sh --prepare
begin wine-prefix-x86 scripts/wine-session.sh --x86 --prepare

build x64
end wine-prefix-x64
begin wine-x64 wine_suite x64 -LE timed -j "$jobs"

build x86
end wine-prefix-x86
begin wine-x86 wine_suite x86 -LE timed -j "$jobs"

build native
run native-tests ctest --test-dir build/native --output-on-failure
run fuzz scripts/fuzz.sh --brief 4
cat "$logs/fuzz.log"

end wine-x64
end wine-x86
run wine-x64-timed wine_suite x64 -L timed
run wine-x86-timed wine_suite x86 -L timed

if [ ${#failed[@]} -gt 0 ]; then
    say "FAILED: ${failed[*]}"
    exit 1
fi
say "all tests passed"
