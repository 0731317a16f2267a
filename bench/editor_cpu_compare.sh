#!/bin/sh
# The editor's cost in two builds, measured in alternating runs so that both see the same load.
# usage: bench/editor_cpu_compare.sh BASE_BUILD NEW_BUILD [ROUNDS] [SECONDS] [HOST ARGS...]
#   e.g. bench/editor_cpu_compare.sh ../base/build-bench build-bench 5 20 --scale 1.4
# Each round runs the host without the editor (base build), then each build with it; the cost is
# "with editor" minus "without" of the same round. Prints every round and the medians.
set -e
base="$1/bench/vexlo_editor_host"
new="$2/bench/vexlo_editor_host"
rounds="${3:-5}"
secs="${4:-20}"
shift 2; [ $# -gt 0 ] && shift; [ $# -gt 0 ] && shift
for h in "$base" "$new"; do
    [ -x "$h" ] || { echo "build $h first (-DVEXLO_BUILD_BENCHMARKS=ON)"; exit 2; }
done
cpu() { xvfb-run -a -s "-screen 0 2600x1800x24" "$@" 2>/dev/null | sed -n 's/^editor.* cpu *\([0-9.]*\) %.*/\1/p'; }
r=1
while [ "$r" -le "$rounds" ]; do
    none=$(cpu "$base" --seconds "$secs")
    b=$(cpu "$base" --editor --seconds "$secs" "$@")
    n=$(cpu "$new" --editor --seconds "$secs" "$@")
    echo "$r $none $b $n"
    r=$((r + 1))
done | awk '
    function median(a, k,   i, j, t) {
        for (i = 2; i <= k; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
        return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
    }
    BEGIN { print "round  host alone  base (cost)     new (cost)      % of one core" }
    { k++; nb[k] = $3 - $2; nn[k] = $4 - $2
      printf "%5d  %10.2f  %6.2f (%+5.2f)  %6.2f (%+5.2f)\n", $1, $2, $3, nb[k], $4, nn[k] }
    END { if (k) printf "median cost        base %+5.2f       new %+5.2f\n", median(nb, k), median(nn, k) }'
