#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan and UBSan) in build/fuzz and runs them
# one at a time.
#
#   scripts/fuzz.sh [--runs N] [--seconds N] [--brief SECONDS] [TARGET...]
#   scripts/fuzz.sh --build          only build them
#
# A long run (the default: 10 million executions per target, or fewer if --seconds ends it
# first) starts from the target's corpus in tests/fuzz/corpus and the captures in
# tests/data, prints executions, coverage and findings per target, and merges what it
# learnt back into the corpus, minimised (-merge=1). A finding is saved in
# tests/fuzz/findings/TARGET and fails the run.
# --brief SECONDS (the test command) replays every saved corpus and finding and fuzzes each
# target for that many seconds in a scratch copy, leaving the repository as it was.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=10000000
seconds=""
brief=""
build_only=0
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --brief) brief=$2; shift 2 ;;
        --build) build_only=1; shift ;;
        -h|--help) sed -n 2,16p "$0"; exit 0 ;;
        *) targets+=("$1"); shift ;;
    esac
done
all=(quake3_reply kingpin_reply halflife_reply halflife_split unreal_reply join_text server_title page_attributes viewer_page)
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")

# Longest input per target: the largest UDP datagram, which the reply buffer holds whole
# (plus the Quake 3 target's option byte), or a page or texts well past every limit.
max_len() {
    case "$1" in
        quake3_reply) echo 65508 ;;
        kingpin_reply|halflife_reply|unreal_reply) echo 65507 ;;
        halflife_split|viewer_page) echo 8192 ;;
        *) echo 1024 ;;
    esac
}
# Captures of real replies that seed each parser.
seeds() {
    case "$1" in
        kingpin_reply) echo tests/data/kingpin ;;
        halflife_reply) echo tests/data/halflife ;;
        unreal_reply) echo tests/data/unreal ;;
    esac
}

# The build's output only when it fails (Ninja prints the compiler's errors on stdout).
build_log=$(scripts/build.sh fuzz 2>&1) || { echo "$build_log"; exit 1; }
[ "$build_only" = 1 ] && exit 0

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
printf '%-16s %12s %8s %8s %8s %s\n' target executions cov ft corpus findings
for target in "${targets[@]}"; do
    binary=build/fuzz/fuzz/fuzz_$target
    corpus=tests/fuzz/corpus/$target
    findings=tests/fuzz/findings/$target
    work=$scratch/$target
    mkdir -p "$work/corpus" "$work/artifacts" "$findings"
    cp -r "$corpus/." "$work/corpus/"
    options=(-dict=tests/fuzz/dict/$target.dict -max_len="$(max_len "$target")" -artifact_prefix="$work/artifacts/"
             -print_final_stats=1)
    # The saved corpus and every earlier finding, once each, before any fuzzing: a
    # regression fails there. A brief run does it itself: libFuzzer runs every input it is
    # given before it starts fuzzing (whatever the time limit), and writes what it
    # finds into the first folder only.
    inputs=("$work/corpus")
    if [ -n "$brief" ]; then
        inputs+=("$findings")
        limit=(-max_total_time="$brief")
    else
        if ! "$binary" -runs=0 "${options[@]}" "$corpus" "$findings" >"$work/replay.log" 2>&1; then
            echo "$target: a saved input fails:"; tail -30 "$work/replay.log"; failed=1; continue
        fi
        # --runs and --seconds together: whichever comes first.
        limit=(-runs="$runs")
        [ -n "$seconds" ] && limit+=(-max_total_time="$seconds")
    fi
    # Long runs make way for other work on the machine.
    lower=(nice)
    [ -n "$brief" ] && lower=()
    # shellcheck disable=SC2046
    if "${lower[@]}" "$binary" "${limit[@]}" "${options[@]}" "${inputs[@]}" $(seeds "$target") >"$work/run.log" 2>&1; then
        found=0
    else
        found=1
    fi
    if [ "$found" -ne 0 ] && ! grep -q INITED "$work/run.log"; then
        echo "$target: a saved input fails:"; tail -30 "$work/run.log"; failed=1; continue
    fi
    executions=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$work/run.log" | awk '{print $2}' | tail -1)
    line=$(grep -E '^#[0-9]+' "$work/run.log" | grep -o 'cov: [0-9]* ft: [0-9]* corp: [0-9]*' | tail -1)
    cov=$(echo "$line" | awk '{print $2}')
    ft=$(echo "$line" | awk '{print $4}')
    size=$(echo "$line" | awk '{print $6}')
    artifacts=$(find "$work/artifacts" -type f | wc -l)
    printf '%-16s %12s %8s %8s %8s %s\n' "$target" "${executions:-?}" "${cov:-?}" "${ft:-?}" "${size:-?}" "$artifacts"
    if [ "$found" -ne 0 ] || [ "$artifacts" -ne 0 ]; then
        failed=1
        # A slow or out-of-memory unit leaves an artifact without any of these lines.
        grep -E 'ERROR|invariant|SUMMARY|runtime error|slow unit|out-of-memory' "$work/run.log" | head -5 || true
        for artifact in "$work/artifacts"/*; do
            [ -f "$artifact" ] || continue
            name=$(basename "$artifact")
            if [ -z "$brief" ]; then cp "$artifact" "$findings/$name"; echo "  saved $findings/$name"; fi
        done
    fi
    if [ -z "$brief" ]; then
        # Keep the corpus small: only inputs that add coverage, the captures' included.
        mkdir -p "$work/merged"
        "$binary" -merge=1 "${options[@]}" "$work/merged" "$corpus" "$work/corpus" >"$work/merge.log" 2>&1
        rm -rf "$corpus"
        mkdir -p "$corpus"
        cp "$work/merged/." "$corpus/" -r
    fi
done
exit "$failed"
