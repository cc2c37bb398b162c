#!/usr/bin/env bash
# Instructions per call of every benchmarked job, counted by valgrind's callgrind:
# steadier than times on a shared machine. Each job runs N and 2N times; the
# difference divided by N leaves out start-up and the pairing checks.
#
#   scripts/instructions.sh [BUILD_DIR] [N] [PROGRAM]
# defaults: build/bench, 2000, zavcalc_bench (zavcalc_bench_soft: the same jobs with
# the software extended type).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
n=${2:-2000}
bin=$build/bench/${3:-zavcalc_bench}
command -v valgrind >/dev/null || { echo "needs valgrind" >&2; exit 2; }
[ -x "$bin" ] || { echo "build $bin first (scripts/accuracy.sh or scripts/startup.sh configure it)" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ir() {  # name calls -> total instructions
  valgrind --tool=callgrind --callgrind-out-file="$tmp/out" "$bin" --repeat "$1" "$2" 2>"$tmp/log" >/dev/null
  sed -n 's/^summary: *//p' "$tmp/out"
}
names=("ours/ParseNumber" "GeographicLib/DMS::Decode" "stdlib/from_chars"
       "ours/FormatFixed4" "GeographicLib/Utility::str(x,4)" "stdlib/to_chars(fixed,4)"
       "ours/FormatFixed4(tiny)" "stdlib/to_chars(fixed,4)(tiny)"
       "ours/ConvertPosition" "GeographicLib/DecodeLatLon+2texts"
       "ours/OffsetPosition" "cli/offset line" "GeographicLib/Geodesic.Direct+parse+10texts"
       "GeographicLib/Rhumb.Direct+parse+10texts" "GeographicLib/Geodesic.Direct(alone)"
       "libm/sin" "ours/correctlyRoundedSin" "libm/cos" "ours/correctlyRoundedCos")
printf '%-46s %12s\n' "job" "instr/call"
for name in "${names[@]}"; do
  a=$(ir "$name" "$n")
  b=$(ir "$name" $((2 * n)))
  printf '%-46s %12.0f\n' "$name" "$(awk -v a="$a" -v b="$b" -v n="$n" 'BEGIN { print (b - a) / n }')"
done
