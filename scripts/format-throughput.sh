#!/usr/bin/env bash
# zavcalc-cli --format geojson and kml against the text output and GeographicLib's
# GeodSolve, on the direct problems of scripts/cli-throughput.sh (the same start,
# bearings and distances, from the same pseudo-random sequence), timed side by side;
# then the peak resident memory of each format on 1,000,000 and 5,000,000 lines
# (/usr/bin/time -v), which stays flat for text and GeoJSON, which stream. KML, which
# holds its document until the end, is measured only up to 1,000,000 lines (about a
# gigabyte there).
#
#   scripts/format-throughput.sh [LINES] [RUNS] [MEMORY-LINES...]
#       defaults: 200000 lines, 5 runs each, memory on 1000000 and 5000000 lines
#   MEMORY-LINES "none" skips the memory part.
#
# Installs nothing: needs GeodSolve (Debian: geographiclib-tools) and GNU time
# (Debian: time). Builds zavcalc-cli in Release in build/throughput, as
# scripts/cli-throughput.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
lines=${1:-200000}
runs=${2:-5}
shift $(( $# > 2 ? 2 : $# ))
memory_lines=("$@")
[ ${#memory_lines[@]} -gt 0 ] || memory_lines=(1000000 5000000)
build=$root/build/throughput

command -v GeodSolve >/dev/null || { echo "needs GeodSolve: apt-get install geographiclib-tools" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs GNU time: apt-get install time" >&2; exit 2; }
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZAVCALC_BUILD_UI=OFF \
  -DZAVCALC_BUILD_TESTS=OFF -DZAVCALC_BUILD_BENCH=OFF -DZAVCALC_BUILD_FUZZ=OFF >/dev/null
cmake --build "$build" -j 2 --target zavcalc-cli >/dev/null
cli=$build/cli/zavcalc-cli

tmp=$(mktemp -d "${TMPDIR:-/tmp}/zavcalc-formats.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# The batch of scripts/cli-throughput.sh: one conversion, then N offsets (and the same
# problems for GeodSolve).
generate() {  # lines cli-file [geod-file]
  awk -v n="$1" -v lat=51.477777777777778 -v lon=-0.001475 -v cli="$2" -v geod="${3:-/dev/null}" '
    function next_() { x = (x * 16807) % 2147483647; return x }
    BEGIN {
      x = 20240611
      print "convert dms 51 28 40 N 0 0 5.31 W" > cli
      for (i = 0; i < n; i++) {
        b = sprintf("%d.%02d", next_() % 360, next_() % 100)
        d = sprintf("%d.%d", next_() % 20000, next_() % 10)
        print "offset m " b " " d > cli
        print lat " " lon " " b " " d > geod
        next_(); next_(); next_(); next_(); next_()  # the positions cli-throughput.sh draws
      }
    }'
}
generate "$lines" "$tmp/cli.txt" "$tmp/geod.txt"

measure() {  # out-file command...
  local out=$1; shift
  local TIMEFORMAT='%R %U %S'
  { time "$@" >"$out" 2>/dev/null; } 2>"$tmp/time" || true
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' "$tmp/time"
}

for t in text geojson kml geod; do : >"$tmp/$t.times"; done
for ((r = 1; r <= runs; r++)); do
  measure "$tmp/text.out" "$cli" --input-file "$tmp/cli.txt" >>"$tmp/text.times"
  measure "$tmp/geod.out" GeodSolve --input-file "$tmp/geod.txt" >>"$tmp/geod.times"
  measure "$tmp/geojson.out" "$cli" --format geojson --input-file "$tmp/cli.txt" >>"$tmp/geojson.times"
  measure "$tmp/kml.out" "$cli" --format kml --input-file "$tmp/cli.txt" >>"$tmp/kml.times"
done
[ "$(wc -l <"$tmp/text.out")" -eq $((lines + 1)) ] || { echo "zavcalc-cli gave the wrong number of lines" >&2; exit 1; }
[ "$(wc -l <"$tmp/geojson.out")" -eq $((lines + 3)) ] || { echo "--format geojson gave the wrong number of Features" >&2; exit 1; }
[ "$(grep -c '"geometry":null' "$tmp/geojson.out")" -eq 0 ] || { echo "--format geojson failed a line" >&2; exit 1; }
[ "$(grep -c '<Placemark>' "$tmp/kml.out")" -eq $((lines + 1)) ] || { echo "--format kml gave the wrong number of Placemarks" >&2; exit 1; }
[ "$(wc -l <"$tmp/geod.out")" -eq "$lines" ] || { echo "GeodSolve gave the wrong number of lines" >&2; exit 1; }

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "== $lines offsets, medians of $runs alternating runs (load average now: $(cut -d' ' -f1-3 /proc/loadavg))"
printf "%-28s %9s %9s %14s %14s %12s %12s\n" "tool" "wall s" "CPU s" "lines/s wall" "lines/s CPU" "/GeodSolve w" "/GeodSolve c"
gw=$(cut -d' ' -f1 "$tmp/geod.times" | median); gc=$(cut -d' ' -f2 "$tmp/geod.times" | median)
for t in text geojson kml geod; do
  w=$(cut -d' ' -f1 "$tmp/$t.times" | median); c=$(cut -d' ' -f2 "$tmp/$t.times" | median)
  name=$([ "$t" = geod ] && echo GeodSolve || echo "zavcalc-cli --format $t")
  awk -v name="$name" -v n="$lines" -v w="$w" -v c="$c" -v gw="$gw" -v gc="$gc" 'BEGIN {
    printf "%-28s %9.3f %9.3f %14.0f %14.0f %11.2fx %11.2fx\n", name, w, c, n / w, n / c, gw / w, gc / c }'
done
gjw=$(cut -d' ' -f1 "$tmp/geojson.times" | median); gjc=$(cut -d' ' -f2 "$tmp/geojson.times" | median)
awk -v w="$gjw" -v c="$gjc" -v gw="$gw" -v gc="$gc" 'BEGIN {
  printf "rate, --format geojson / GeodSolve: %.2fx by wall time, %.2fx by CPU time (goal: at least 5x): %s\n",
         gw / w, gc / c, (gw / w >= 5 && gc / c >= 5) ? "met" : "MISSED" }'
echo "output bytes per line: text $(( $(wc -c <"$tmp/text.out") / (lines + 1) )), geojson $(( $(wc -c <"$tmp/geojson.out") / (lines + 1) )), kml $(( $(wc -c <"$tmp/kml.out") / (lines + 1) ))"
rm -f "$tmp"/*.out "$tmp/geod.txt"

[ "${memory_lines[0]}" = none ] && exit 0
echo "== peak resident memory (/usr/bin/time -v), output to /dev/null"
printf "%-12s %14s %14s %14s\n" "lines" "text KiB" "geojson KiB" "kml KiB"
for n in "${memory_lines[@]}"; do
  generate "$n" "$tmp/memory.txt"
  peak() {  # format
    /usr/bin/time -v "$cli" --format "$1" --input-file "$tmp/memory.txt" >/dev/null 2>"$tmp/time-v" || true
    sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$tmp/time-v"
  }
  printf "%-12s %14s %14s %14s\n" "$n" "$(peak text)" "$(peak geojson)" "$([ "$n" -le 1000000 ] && peak kml || echo -)"
  rm -f "$tmp/memory.txt"
done
