#!/usr/bin/env bash
# How far the calculator's flat-earth offset can be trusted: runs zavcalc_accuracy
# over the full grid (distances typed in nautical miles, and again in feet), draws
# docs/accuracy.png with gnuplot and prints the table used in docs/accuracy.md.
#
#   scripts/accuracy.sh
#
# Data go to build/bench/accuracy-nm.tsv and accuracy-ft.tsv.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/bench
jobs=$(nproc 2>/dev/null || echo 2)

packages=(cmake g++ make libbenchmark-dev libgeographiclib-dev gnuplot-nox)
source "$root/scripts/packages.sh"
install_packages "${packages[@]}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZAVCALC_BUILD_TESTS=OFF \
  -DZAVCALC_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs" --target zavcalc_accuracy >/dev/null

nm=$build/accuracy-nm.tsv
ft=$build/accuracy-ft.tsv
"$build/bench/zavcalc_accuracy" --unit nm >"$nm"
"$build/bench/zavcalc_accuracy" --unit ft >"$ft"

# Columns: 1 dist_nm, 2 n, 3 excluded, 4 median_rhumb, 5 worst_rhumb, 6 median_geodesic,
# 7 worst_geodesic, 8 worst_dms_rhumb, 9 worst_dms_geodesic, 10/11 where the worst
# rhumb error starts, 12 worst_rhumb_to60, 13 worst_geodesic_to60.
gnuplot <<EOF
set terminal pngcairo size 900,600 font "Liberation Sans,11"
set output "$root/docs/accuracy.png"
set title "Flat-earth offset: distance from the true WGS84 end point (start latitudes 0-85 N, all bearings)"
set logscale xy
set xlabel "distance travelled (nautical miles)"
set ylabel "error of the result (metres)"
set format y "%g"
set format x "%g"
set xrange [0.1:500]
set yrange [0.1:1e6]
set grid xtics ytics mxtics mytics lc rgb "#dddddd"
set key top left Left reverse box opaque
set datafile commentschars "#"
plot "$nm" using 1:7 with lines lw 2 lc rgb "#b2182b" title "worst, against the geodesic (shortest path)", \
     "$nm" using 1:5 with lines lw 2 lc rgb "#2166ac" title "worst, against the rhumb line (constant bearing)", \
     "$nm" using 1:6 with lines lw 2 dt 2 lc rgb "#b2182b" title "median, against the geodesic", \
     "$nm" using 1:4 with lines lw 2 dt 2 lc rgb "#2166ac" title "median, against the rhumb line", \
     "$ft" using 1:5 with lines lw 1 lc rgb "#4d9221" title "worst against the rhumb line, distance typed in feet", \
     1 with lines lc rgb "#888888" dt 3 notitle, 10 with lines lc rgb "#888888" dt 3 notitle, \
     100 with lines lc rgb "#888888" dt 3 notitle
EOF

# The table: round distances only.
echo "| distance (NM) | median, rhumb (m) | worst, rhumb (m) | median, geodesic (m) | worst, geodesic (m) | worst, rhumb, starts up to 60° (m) | worst, rhumb, typed in feet (m) | points left out (pole) |"
echo "|---:|---:|---:|---:|---:|---:|---:|---:|"
join -t $'\t' <(grep -v '^#' "$nm" | sort -t $'\t' -k1,1) <(grep -v '^#' "$ft" | cut -f1,5 | sort -t $'\t' -k1,1) \
  | sort -g | awk -F '\t' '
    function round(d) { return d == 0.1 || d == 0.2 || d == 0.5 || d == 1 || d == 2 || d == 5 || d == 10 ||
                               d == 20 || d == 50 || d == 100 || d == 200 || d == 500 }
    function f(v) { return v < 10 ? sprintf("%.2f", v) : v < 100 ? sprintf("%.1f", v) : sprintf("%.0f", v) }
    round($1) { printf "| %s | %s | %s | %s | %s | %s | %s | %d |\n", $1, f($4), f($5), f($6), f($7), f($12), f($14), $3 }'
echo
grep '^# trusted' "$nm" | sed 's/^# /    /'
echo "    (typed in feet:)"
grep '^# trusted' "$ft" | sed 's/^# /    /'
echo
echo "plot: docs/accuracy.png; data: $nm, $ft"
