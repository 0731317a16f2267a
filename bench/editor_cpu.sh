#!/bin/sh
# Process CPU with and without the open editor, in a real-time host on Xvfb.
# usage: bench/editor_cpu.sh BUILD_DIR [SECONDS]
set -e
host="$1/bench/vexlo_editor_host"
secs="${2:-20}"
[ -x "$host" ] || { echo "build $host first (-DVEXLO_BUILD_BENCHMARKS=ON)"; exit 2; }
run() { xvfb-run -a -s "-screen 0 2600x1800x24" "$host" --seconds "$secs" "$@" 2>/dev/null | grep '^editor'; }
run
run --editor --scale 1.0
run --editor --scale 1.4
run --editor --scale 1.0 --display-scale 2
run --idle
run --idle --editor --scale 1.0
run --idle --editor --scale 1.4
run --idle --editor --scale 1.0 --display-scale 2
