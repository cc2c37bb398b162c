#!/usr/bin/env bash
# Renders the calculator's windows to PNG for the README:
#   docs/main-window.png   after the typical use (a conversion, then an offset)
#   docs/about-box.png     the About box
#   docs/error-box.png     the box a bad entry brings up
# and the same at twice the scale (*-2x.png), to check the layout holds there too.
#   scripts/render-windows.sh [build-dir]      (default build/render)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/render}
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B "$build" -DZAVCALC_BUILD_UI=ON -DZAVCALC_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target zavcalc_render

# English number format for the pictures; no display needed.
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
"$build/ui/zavcalc_render" docs
QT_SCALE_FACTOR=2 "$build/ui/zavcalc_render" docs -2x
