#!/usr/bin/env bash
# Batch throughput of zavcalc-cli against GeographicLib's GeodSolve, on the same
# direct problems, timed side by side in one run, with the cost of zavcalc-cli's
# --compare geodesic and --compare rhumb on the same lines; then, under callgrind, instructions
# per line of both, and the tool's own instructions per line (reading, splitting,
# writing) against the library's instructions for the offset itself.
#
#   scripts/cli-throughput.sh [LINES] [RUNS]      defaults: 200000 lines, 5 runs each
#
# Installs nothing: needs GeodSolve (Debian: geographiclib-tools) and, for the
# instruction counts, valgrind (skipped without it). Builds zavcalc-cli in Release
# in build/throughput.
#
# Both tools get the same start (51 28 40 N, 0 0 5.31 W, the Heathrow example), the
# same bearings (0 to 359.99 degrees) and the same distances in metres (0 to 20 km),
# from a fixed pseudo-random sequence. zavcalc-cli reads one conversion and then
# "offset m BEARING DISTANCE" lines; GeodSolve reads "LAT LON BEARING DISTANCE" lines
# (decimal degrees, its fastest input) and writes its default output. The rate of
# "degrees LAT LON" (simulator arc-seconds back to D M S, exact decimal arithmetic) is
# measured on as many lines of positions from the same sequence.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
lines=${1:-200000}
runs=${2:-5}
build=$root/build/throughput

command -v GeodSolve >/dev/null || { echo "needs GeodSolve: apt-get install geographiclib-tools" >&2; exit 2; }
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZAVCALC_BUILD_UI=OFF \
  -DZAVCALC_BUILD_TESTS=OFF -DZAVCALC_BUILD_BENCH=OFF -DZAVCALC_BUILD_FUZZ=OFF >/dev/null
cmake --build "$build" -j 2 --target zavcalc-cli >/dev/null
cli=$build/cli/zavcalc-cli

tmp=$(mktemp -d "${TMPDIR:-/tmp}/zavcalc-throughput.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# Park-Miller: every product stays below 2^53, so any awk computes the same sequence.
awk -v n="$lines" -v lat=51.477777777777778 -v lon=-0.001475 -v cli="$tmp/cli.txt" -v geod="$tmp/geod.txt" \
    -v deg="$tmp/degrees.txt" '
  function next_() { x = (x * 16807) % 2147483647; return x }
  BEGIN {
    x = 20240611
    print "convert dms 51 28 40 N 0 0 5.31 W" > cli
    for (i = 0; i < n; i++) {
      b = sprintf("%d.%02d", next_() % 360, next_() % 100)
      d = sprintf("%d.%d", next_() % 20000, next_() % 10)
      print "offset m " b " " d > cli
      print lat " " lon " " b " " d > geod
      printf "degrees %s%d.%04d %d.%04d\n", (next_() % 2) ? "-" : "", next_() % 324000, next_() % 10000,
             next_() % 1296000, next_() % 10000 > deg
    }
  }'
echo "== $lines direct problems, e.g."
sed -n 2p "$tmp/cli.txt"
sed -n 1p "$tmp/geod.txt"

# Seconds: wall, and CPU (user + system), of one run.
measure() {  # out-file command...
  local out=$1; shift
  local TIMEFORMAT='%R %U %S'
  { time "$@" >"$out" 2>/dev/null; } 2>"$tmp/time"
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' "$tmp/time"
}

: >"$tmp/cli.times"
: >"$tmp/geod.times"
: >"$tmp/geodesic.times"
: >"$tmp/rhumb.times"
: >"$tmp/degrees.times"
for ((r = 1; r <= runs; r++)); do
  measure "$tmp/cli.out" "$cli" --input-file "$tmp/cli.txt" >>"$tmp/cli.times"
  measure "$tmp/geod.out" GeodSolve --input-file "$tmp/geod.txt" >>"$tmp/geod.times"
  measure "$tmp/geodesic.out" "$cli" --compare geodesic --input-file "$tmp/cli.txt" >>"$tmp/geodesic.times"
  measure "$tmp/rhumb.out" "$cli" --compare rhumb --input-file "$tmp/cli.txt" >>"$tmp/rhumb.times"
  measure "$tmp/degrees.out" "$cli" --input-file "$tmp/degrees.txt" >>"$tmp/degrees.times"
done
[ "$(wc -l <"$tmp/degrees.out")" -eq "$lines" ] || { echo "zavcalc-cli degrees gave the wrong number of lines" >&2; exit 1; }
if grep -q ERROR "$tmp/degrees.out"; then echo "zavcalc-cli failed a degrees line" >&2; exit 1; fi
for out in geodesic rhumb; do
  [ "$(wc -l <"$tmp/$out.out")" -eq $((lines + 1)) ] || { echo "zavcalc-cli --compare $out gave the wrong number of lines" >&2; exit 1; }
done
[ "$(wc -l <"$tmp/cli.out")" -eq $((lines + 1)) ] || { echo "zavcalc-cli gave the wrong number of lines" >&2; exit 1; }
[ "$(wc -l <"$tmp/geod.out")" -eq "$lines" ] || { echo "GeodSolve gave the wrong number of lines" >&2; exit 1; }
if grep -q ERROR "$tmp/cli.out"; then echo "zavcalc-cli failed a line" >&2; exit 1; fi

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
cw=$(cut -d' ' -f1 "$tmp/cli.times" | median); cc=$(cut -d' ' -f2 "$tmp/cli.times" | median)
gw=$(cut -d' ' -f1 "$tmp/geod.times" | median); gc=$(cut -d' ' -f2 "$tmp/geod.times" | median)
dw=$(cut -d' ' -f1 "$tmp/geodesic.times" | median); dc=$(cut -d' ' -f2 "$tmp/geodesic.times" | median)
rw=$(cut -d' ' -f1 "$tmp/rhumb.times" | median); rc=$(cut -d' ' -f2 "$tmp/rhumb.times" | median)
ew=$(cut -d' ' -f1 "$tmp/degrees.times" | median); ec=$(cut -d' ' -f2 "$tmp/degrees.times" | median)
echo "== medians of $runs alternating runs (load average now: $(cut -d' ' -f1-3 /proc/loadavg))"
awk -v n="$lines" -v cw="$cw" -v cc="$cc" -v gw="$gw" -v gc="$gc" -v dw="$dw" -v dc="$dc" -v rw="$rw" -v rc="$rc" -v ew="$ew" -v ec="$ec" 'BEGIN {
  printf "%-31s %9s %9s %14s %14s %10s\n", "tool", "wall s", "CPU s", "lines/s wall", "lines/s CPU", "ns/line CPU"
  printf "%-31s %9.3f %9.3f %14.0f %14.0f %10.0f\n", "zavcalc-cli", cw, cc, n / cw, n / cc, cc / n * 1e9
  printf "%-31s %9.3f %9.3f %14.0f %14.0f %10.0f\n", "GeodSolve", gw, gc, n / gw, n / gc, gc / n * 1e9
  printf "%-31s %9.3f %9.3f %14.0f %14.0f %10.0f\n", "zavcalc-cli --compare geodesic", dw, dc, n / dw, n / dc, dc / n * 1e9
  printf "%-31s %9.3f %9.3f %14.0f %14.0f %10.0f\n", "zavcalc-cli --compare rhumb", rw, rc, n / rw, n / rc, rc / n * 1e9
  printf "%-31s %9.3f %9.3f %14.0f %14.0f %10.0f\n", "zavcalc-cli degrees", ew, ec, n / ew, n / ec, ec / n * 1e9
  printf "cost of --compare per line, CPU: geodesic +%.0f ns (%.1fx the plain line), rhumb +%.0f ns (%.1fx)\n",
         (dc - cc) / n * 1e9, dc / cc, (rc - cc) / n * 1e9, rc / cc
  printf "rate, zavcalc-cli / GeodSolve: %.2fx by wall time, %.2fx by CPU time (goal: at least 8x): %s\n",
         gw / cw, gc / cc, (gw / cw >= 8 && gc / cc >= 8) ? "met" : "MISSED"
}'

if ! command -v valgrind >/dev/null; then
  echo "== valgrind not found: no instruction counts"
  exit 0
fi
# Instructions of each tool on k and 2k lines: the difference over k is the cost of a
# line without start-up. calc::OffsetPosition's inclusive count over the same lines is
# the library's part of zavcalc-cli's line; the rest is the tool's own.
k=$(( lines < 20000 ? lines / 2 : 10000 ))
head -n $((k + 1)) "$tmp/cli.txt" >"$tmp/k.txt"
head -n $((2 * k + 1)) "$tmp/cli.txt" >"$tmp/2k.txt"
head -n $k "$tmp/geod.txt" >"$tmp/geod-k.txt"
head -n $((2 * k)) "$tmp/geod.txt" >"$tmp/geod-2k.txt"
counts() {  # command... -> "total offset-inclusive"
  valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.out" "$@" >/dev/null 2>"$tmp/cg.log"
  local total offset
  total=$(sed -n 's/^summary: *//p' "$tmp/cg.out")
  offset=$(callgrind_annotate --inclusive=yes --threshold=100 "$tmp/cg.out" 2>/dev/null |
           awk '/calc::OffsetPosition\(/ && !found { gsub(",", "", $1); print $1; found = 1 }')
  echo "$total ${offset:-0}"
}
read -r t1 o1 < <(counts "$cli" --input-file "$tmp/k.txt")
read -r t2 o2 < <(counts "$cli" --input-file "$tmp/2k.txt")
read -r g1 _ < <(counts GeodSolve --input-file "$tmp/geod-k.txt")
read -r g2 _ < <(counts GeodSolve --input-file "$tmp/geod-2k.txt")
echo "== instructions per line, callgrind ($k and $((2 * k)) lines)"
awk -v k="$k" -v t1="$t1" -v t2="$t2" -v o1="$o1" -v o2="$o2" -v g1="$g1" -v g2="$g2" 'BEGIN {
  line = (t2 - t1) / k; lib = (o2 - o1) / k; own = line - lib; geod = (g2 - g1) / k
  printf "GeodSolve %.0f, zavcalc-cli %.0f: %.2fx fewer\n", geod, line, geod / line
  printf "zavcalc-cli %.0f = calc::OffsetPosition %.0f + the tool'"'"'s own %.0f (reading, splitting, writing)\n", line, lib, own
  printf "own / library: %.2f (goal: at most 0.5): %s\n", own / lib, (own <= lib / 2) ? "met" : "MISSED"
}'
