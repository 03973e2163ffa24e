#!/usr/bin/env bash
# The Windows side of scripts/bench.sh, run by it inside one Wine session on one virtual
# screen: the plug-in (each build with the tools built beside it) and the floor program,
# in alternating batches, BATCHES of each. Leaves its figures in WORK for bench/report.py:
#   LABEL.bench.RUN          reply_bench's or floor_panel's "name value" lines
#   LABEL.page.RUN.json      the viewer's report of the page of 64 panels
#   floor.page.RUN           floor_panel's page figures
#   LABEL.threads.RUN        the viewer's thread count, sampled while the page ran
#   LABEL.threads.unserved   the same with 64 embeds of a type the plug-in does not serve
# Environment: work, rounds, batches, root, before (a build folder or empty) and
# label_prefix ("themeoff-" in the copy of the prefix with Wine's theme off, which
# measures the current build and the floor only).
set -uo pipefail
source "$root/scripts/wine-env.sh"
prefix=${label_prefix:-}

# The threads of a running process, as Linux counts them, every 100 ms until it ends.
sample_threads() {  # PID FILE
    while [ -d "/proc/$1/task" ]; do
        ls "/proc/$1/task" 2>/dev/null | wc -l >>"$2"
        sleep 0.1
    done
}

# A build: its own reply_bench and viewer against its own DLL.
replies_of() {  # LABEL BUILD_DIR RUN
    FRAGSCOPE_DLL="Z:$2/x64/NPSrvwatch.dll" "$WINE64" "$2/x64/reply_bench.exe" "Z:$work/large.txt" \
        "Z:$work/page.txt" "$rounds" >"$work/$prefix$1.bench.$3"
}
page_of() {  # LABEL BUILD_DIR RUN PAGE OUTPUT THREADS
    "$WINE64" "$2/x64/fragscope-viewer.exe" --json --seconds 12 --max-width 1200 "Z:$2/x64/NPSrvwatch.dll" \
        "Z:$4" >"$5" 2>/dev/null &
    local viewer=$!
    sample_threads "$viewer" "$6"
    wait "$viewer"
}

builds=()
[ -n "$before" ] && [ -z "$prefix" ] && builds+=("before:$before")
builds+=("after:$root/build")
plugin_batch() {  # RUN
    for build in "${builds[@]}"; do
        label=${build%%:*} dir=${build#*:}
        echo "== $prefix$label, batch $1: replies, sort, footprint" >&2
        replies_of "$label" "$dir" "$1"
        echo "== $prefix$label, batch $1: the page of 64 panels" >&2
        page_of "$label" "$dir" "$1" "$work/page.html" "$work/$prefix$label.page.$1.json" \
            "$work/$prefix$label.threads.$1"
    done
}
floor_batch() {  # RUN
    echo "== ${prefix}floor, batch $1: replies, footprint and the page" >&2
    "$WINE64" "$root/build/x64/floor_panel.exe" replies "Z:$work/large.txt" "$rounds" "Z:$work/page.txt" >"$work/${prefix}floor.bench.$1"
    "$WINE64" "$root/build/x64/floor_panel.exe" page "Z:$work/page.txt" 30 >"$work/${prefix}floor.page.$1"
}
# The plug-in's batch and the floor's in turn, the first of each pair alternating, so that
# a machine that grows busier or quieter during the run weighs on both alike.
for run in $(seq "$batches"); do
    if [ $((run % 2)) = 1 ]; then
        plugin_batch "$run"
        floor_batch "$run"
    else
        floor_batch "$run"
        plugin_batch "$run"
    fi
done
[ -n "$prefix" ] && exit 0
for build in "${builds[@]}"; do
    label=${build%%:*} dir=${build#*:}
    echo "== $label: the viewer's threads without panels" >&2
    page_of "$label" "$dir" unserved "$work/unserved.html" /dev/null "$work/$label.threads.unserved"
done
