#!/usr/bin/env bash
# Start-up time (exec to the window's first pixels on the X server) and peak resident
# memory of Zav_calc, side by side with a bare Qt window (one label, same window size)
# built from the same Qt with the same flags: the floor for any Qt Widgets program.
#
#   scripts/startup.sh [RUNS]           RUNS per program, default 20
#   scripts/startup.sh --instructions   instructions to first paint, under callgrind
#
# Builds build/bench (Release) when needed and runs every measurement under one
# Xvfb, the two programs alternating so that background load hits both alike.
# Raw runs go to build/bench/startup-runs.tsv.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
instructions=0
if [ "${1:-}" = "--instructions" ]; then instructions=1; shift; fi
runs=${1:-20}
build=$root/build/bench
jobs=$(nproc 2>/dev/null || echo 2)

packages=(cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev fonts-liberation2
          libbenchmark-dev libgeographiclib-dev libxcb-damage0-dev xvfb xauth)
source "$root/scripts/packages.sh"
install_packages "${packages[@]}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZAVCALC_BUILD_UI=ON \
  -DZAVCALC_BUILD_TESTS=OFF -DZAVCALC_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs" --target Zav_calc zavcalc_bare_qt zavcalc_startwatch >/dev/null

app=$build/ui/Zav_calc
floor=$build/bench/zavcalc_bare_qt
watch=$build/bench/zavcalc_startwatch
raw=$build/startup-runs.tsv

# Instructions from exec to the first paint, counted by callgrind: one run each is
# enough, the counts hardly move between runs or with the machine's load.
if [ "$instructions" = 1 ]; then
  command -v valgrind >/dev/null || { echo "needs valgrind" >&2; exit 2; }
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-noreset -screen 0 1280x1024x24" bash -c '
    watch=$1 tmp=$2; shift 2
    for prog in "$@"; do
      "$watch" --settle 0 --timeout 300000 -- \
        valgrind --tool=callgrind --callgrind-out-file="$tmp/$(basename "$prog").out" "$prog" \
        >/dev/null 2>&1
    done
  ' _ "$watch" "$tmp" "$app" "$floor"
  a=$(sed -n 's/^summary: *//p' "$tmp/Zav_calc.out")
  b=$(sed -n 's/^summary: *//p' "$tmp/zavcalc_bare_qt.out")
  echo "Instructions from exec to first paint (callgrind; the program is stopped at its first paint)"
  echo
  echo "| | Zav_calc | bare Qt window | ratio |"
  echo "|---|---|---|---|"
  awk -v a="$a" -v b="$b" 'BEGIN { printf "| instructions (millions) | %.1f | %.1f | %.2f |\n", a / 1e6, b / 1e6, a / b }'
  exit 0
fi

# One Xvfb for all runs; the first run of each program is a discarded warm-up
# (font cache, page cache).
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-noreset -screen 0 1280x1024x24" bash -c '
  set -euo pipefail
  watch=$1 app=$2 floor=$3 runs=$4
  measure() { "$watch" -- "$1" 2>/dev/null; }
  measure "$app" >/dev/null; measure "$floor" >/dev/null
  for i in $(seq "$runs"); do
    echo "Zav_calc $(measure "$app")"
    echo "bare_qt $(measure "$floor")"
  done
' _ "$watch" "$app" "$floor" "$runs" \
  | sed -e 's/[a-z_]*=//g' | tr ' ' '\t' >"$raw"

# Columns of $raw: program paint_ms map_ms maxrss_kb self_paint_ms cpu_ms
stat() {  # program column -> "median min max"
  awk -v p="$1" -v c="$2" '$1 == p { print $c }' "$raw" | sort -g | awk '
    { v[NR] = $1 }
    END { if (NR == 0) { print "nan nan nan"; exit }
          m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
          print m, v[1], v[NR] }'
}

read -r app_paint app_paint_min app_paint_max < <(stat Zav_calc 2)
read -r bare_paint bare_paint_min bare_paint_max < <(stat bare_qt 2)
read -r app_map app_map_min _ < <(stat Zav_calc 3)
read -r bare_map bare_map_min _ < <(stat bare_qt 3)
read -r app_rss app_rss_min app_rss_max < <(stat Zav_calc 4)
read -r bare_rss bare_rss_min bare_rss_max < <(stat bare_qt 4)
read -r app_cpu app_cpu_min _ < <(stat Zav_calc 6)
read -r bare_cpu bare_cpu_min _ < <(stat bare_qt 6)
n_app=$(awk '$1 == "Zav_calc"' "$raw" | wc -l)
n_bare=$(awk '$1 == "bare_qt"' "$raw" | wc -l)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v r="$1" 'BEGIN { print (r <= 1.25 ? "met" : "MISSED") }'; }
paint_ratio=$(ratio "$app_paint" "$bare_paint")
paint_min_ratio=$(ratio "$app_paint_min" "$bare_paint_min")
rss_ratio=$(ratio "$app_rss" "$bare_rss")

echo "Start-up and memory, $n_app runs of Zav_calc and $n_bare of the bare Qt window (after one warm-up each)"
echo
echo "| | Zav_calc | bare Qt window | ratio | target <= 1.25 |"
echo "|---|---|---|---|---|"
echo "| exec to first paint, median (ms) | $app_paint | $bare_paint | $paint_ratio | $(verdict "$paint_ratio") |"
echo "| exec to first paint, min (ms) | $app_paint_min | $bare_paint_min | $paint_min_ratio | $(verdict "$paint_min_ratio") |"
echo "| exec to first paint, max (ms) | $app_paint_max | $bare_paint_max | | |"
echo "| exec to window mapped, median / min (ms) | $app_map / $app_map_min | $bare_map / $bare_map_min | $(ratio "$app_map" "$bare_map") | |"
echo "| CPU time of the run (user + system), median / min (ms) | $app_cpu / $app_cpu_min | $bare_cpu / $bare_cpu_min | $(ratio "$app_cpu" "$bare_cpu") | |"
echo "| peak resident memory, median (KiB) | $app_rss | $bare_rss | $rss_ratio | $(verdict "$rss_ratio") |"
echo "| peak resident memory, min-max (KiB) | $app_rss_min-$app_rss_max | $bare_rss_min-$bare_rss_max | | |"
echo
echo "raw runs: $raw"
