#!/usr/bin/env bash
# Builds everything and runs every test: the pure code natively under ASan and UBSan, the
# static checks of both DLLs, the fuzz targets briefly, and the behaviour tests of both
# DLLs under Wine (the 32-bit one in an emulated 32-bit Wine).
#
# The builds come first, beside the making of the Wine prefixes (and, on the first run, the
# download of the 32-bit runtime). Then everything runs at once: each Wine suite as shards,
# each shard in a Wine session of its own (scripts/wine-session.sh), beside the fuzz targets
# and the native tests. The tests that need a quiet machine (ctest label "quiet": they time
# the plug-in or count threads) run last, two at once, alone.
# Each stage's output is in build/logs/STAGE.log; a failed stage's log is printed.
#   FRAGSCOPE_TEST_JOBS=N   Wine tests run at once per suite (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
# Six Wine tests at once keep both cores busy: with a fourth 64-bit one, a second run took
# 277 to 300 s and 464 to 507 core-seconds, with three 263 to 270 s and 443 to 456 (every
# request to a wineserver is a task switch, and more tests at once switch more).
jobs_x64=${FRAGSCOPE_TEST_JOBS:-3}
jobs_x86=${FRAGSCOPE_TEST_JOBS:-3}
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
wine_suite() {  # wine_suite TREE JOBS [CTEST ARGUMENTS...]: JOBS tests at once, each slot
    local tree=$1 jobs=$2     # of ctest keeping its Wine session for its next test
    shift 2
    local spec="$PWD/build/$tree/wine-sessions.json" slots="" id status=0
    for id in $(seq "$jobs"); do slots+="${slots:+, }{\"id\": \"$id\", \"slots\": 1}"; done
    echo "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"sessions\": [$slots]}]}" > "$spec"
    local session=(scripts/wine-session.sh)
    [ "$tree" = x86 ] && session+=(--x86)
    tree_ctest "$tree" -j "$jobs" --resource-spec-file "$spec" "$@" || status=$?
    "${session[@]}" --end-slots
    return $status
}
tree_ctest() {  # tree_ctest TREE CTEST ARGUMENTS...: the 32-bit tree's tests are given its DLL
    local tree=$1 dll=()
    shift
    [ "$tree" = x86 ] && dll=(env "FRAGSCOPE_DLL=Z:$PWD/dist/x86/NPSrvwatch.dll")
    "${dll[@]}" ctest --test-dir "build/$tree" --output-on-failure "$@"
}

# The Wine prefixes the sessions copy, and the 32-bit runtime (downloads on the first run).
begin wine-prefix-x64 scripts/wine-session.sh --prepare
begin wine-prefix-x86 scripts/wine-session.sh --x86 --prepare
build x64
build x86
build native
build fuzz
end wine-prefix-x64
end wine-prefix-x86
[ ${#failed[@]} -eq 0 ] || exit 1

begin wine-x64 wine_suite x64 "$jobs_x64" -LE quiet
begin wine-x86 wine_suite x86 "$jobs_x86" -LE quiet
begin fuzz scripts/fuzz.sh --brief 4
run native-tests tree_ctest native
end fuzz
cat "$logs/fuzz.log"
end wine-x64
end wine-x86

# The tests that need a quiet machine, alone: two at once, a core each. The 32-bit Wine
# test program's quiet tests take longest (about 70 s, against 56 s for the 64-bit ones), so
# the 32-bit dialog tests' quiet test follows the 64-bit ones, in a session of its own.
begin wine-x64-quiet wine_suite x64 1 -L quiet
begin wine-x86-quiet wine_suite x86 1 -L quiet -E '^dialog_tests/'
end wine-x64-quiet
run wine-x86-dialogs-quiet tree_ctest x86 -L quiet -R '^dialog_tests/'
end wine-x86-quiet

if [ ${#failed[@]} -gt 0 ]; then
    say "FAILED: ${failed[*]}"
    exit 1
fi
say "all tests passed"
