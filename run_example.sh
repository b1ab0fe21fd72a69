#!/usr/bin/env bash
# The first end-to-end run: the example project (examples/conveyor, IL and ST) is compiled by Dravonixc with the
# ARM back end and downloaded to the simulated target, a daemon in another process; then the target's code id
# is shown beside the code file's.
#
#   run_example.sh <build dir>
#
# The example is copied to <build dir>/example/conveyor first (the checked-in one stays clean); Dravonixc's
# output also goes to <build dir>/example/dravonixc.out. The daemon listens in a new temporary folder and is
# killed by its pid at the end. The exit code is Dravonixc's (see README). When DRAVONIXC_EXAMPLE_CHECK names a
# program, it runs after Dravonixc while the target still runs, with the socket, the project folder and
# Dravonixc's output file as arguments; a failing check fails the run (its exit code, when Dravonixc's was 0).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ $# -ne 1 ] || [ ! -d "$1/bin" ]; then
    echo "usage: run_example.sh <build dir>  (a build folder holding bin/dravonixc)" >&2
    exit 64
fi
build="$(cd "$1" && pwd)"
bin="$build/bin"
for program in dravonixc qesimtarget; do
    if [ ! -x "$bin/$program" ]; then
        echo "run_example.sh: $bin/$program is not built" >&2
        exit 64
    fi
done

work="$build/example"
project="$work/conveyor"
rm -rf "$work"
mkdir -p "$work"
cp -R "$root/examples/conveyor" "$project"

tmp="$(mktemp -d "${TMPDIR:-/tmp}/dravonixc-example.XXXXXX")"
daemon=""
cleanup() {
    if [ -n "$daemon" ]; then
        kill "$daemon" 2>/dev/null
        wait "$daemon" 2>/dev/null
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

socket="$tmp/plc1.sock"
mkdir "$tmp/state"
# The target tells the identity the example's project expects: target id, processor, communication plug-in.
"$bin/qesimtarget" --image "$project/conveyor.imgx" --socket "$socket" --state "$tmp/state" \
    --name plc1 --id ArmCortex --proc ArmCortex --comm Cpu1 >"$tmp/daemon.out" 2>"$tmp/daemon.err" &
daemon=$!
for _ in $(seq 50); do
    grep -q '^ready' "$tmp/daemon.out" 2>/dev/null && break
    kill -0 "$daemon" 2>/dev/null || break
    sleep 0.1
done
if ! grep -q '^ready' "$tmp/daemon.out" 2>/dev/null; then
    echo "run_example.sh: the simulated target did not start within 5 s" >&2
    cat "$tmp/daemon.err" >&2
    exit 3
fi

"$bin/dravonixc" "$project/conveyor.plcprj" /A /DR /PERC "/F:SIM:target=plc1#UNIX:$socket" | tee "$work/dravonixc.out"
code=${PIPESTATUS[0]}

target_id="$(python3 "$root/programs/dravonixc/tests/simquery.py" --socket "$socket" codeid 2>/dev/null || echo none)"
file_id="$(python3 "$root/QeProjectCore/tests/tools/targetfiles.py" cod "$project/conveyor.cod" 2>/dev/null |
    python3 -c 'import json, sys; print("0x%08X" % json.load(sys.stdin)["modId"])' 2>/dev/null || echo none)"
echo "code id: target $target_id, code file $file_id"

# The program runs on the target: the ST program BeltControl (task Fast, 10 ms) counts its cycles in CYCLES;
# read twice, 200 ms apart, it advances by the cycles the period implies.
if [ "$code" -eq 0 ]; then
    python3 "$root/programs/dravonixc/tests/simquery.py" --socket "$socket" watch "$project/conveyor.sym.xml" \
        CYCLES --interval 0.2 --period 10
    running=$?
    if [ "$running" -ne 0 ]; then
        code=$running
    fi
fi

if [ -n "${DRAVONIXC_EXAMPLE_CHECK:-}" ]; then
    "$DRAVONIXC_EXAMPLE_CHECK" "$socket" "$project" "$work/dravonixc.out"
    check=$?
    if [ "$check" -ne 0 ] && [ "$code" -eq 0 ]; then
        code=$check
    fi
fi
exit "$code"
