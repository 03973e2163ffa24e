# The demo servers for an end-to-end script, on free ports; sourced after ROOT and WORK are
# set. start_demo_servers PROGRAM ARGUMENTS...: PROGRAM, when empty the native build's
# servers (scripts/test.sh builds them before any test), else a build of them in $WORK,
# started with ARGUMENTS in the background (its id in SERVERS_PID, for the script's clean-up
# to end); returns once they have written their ports. port GAME: the port of one game's server.
start_demo_servers() {
    local program="$1"
    shift
    [ -z "$program" ] && [ -x "$ROOT/build/native/fragscope-demo-servers" ] && program="$ROOT/build/native/fragscope-demo-servers"
    if [ -z "$program" ]; then
        program="$WORK/fragscope-demo-servers"
        g++ -std=c++17 -O1 -I"$ROOT" "$ROOT"/tools/demo_servers/*.cpp -o "$program"
    fi
    "$program" "$@" --ports-file "$WORK/ports.txt" > "$WORK/servers.log" &
    SERVERS_PID=$!
    for _ in $(seq 50); do [ -f "$WORK/ports.txt" ] && break; sleep 0.1; done
    [ -f "$WORK/ports.txt" ] || { echo "FAIL: the demo servers did not start"; cat "$WORK/servers.log"; exit 1; }
}
port() { awk -v g="$1" '$1 == g { print $2 }' "$WORK/ports.txt"; }
