#!/usr/bin/env bash
# Renders the calculator's windows to PNG for the README:
#   docs/main-window.png   after the typical use (a conversion, then an offset)
#   docs/about-box.png     the About box
#   docs/error-box.png     the box a bad entry brings up
# and the same at twice the scale (*-2x.png), to check the layout holds there too.
#   scripts/render-windows.sh        (uses the "test" preset's build, build/test)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/test

cmake --preset test >/dev/null
cmake --build --preset test --target zavcalc_render

# English number format for the pictures; no display needed.
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
"$build/tools/zavcalc_render" docs
QT_SCALE_FACTOR=2 "$build/tools/zavcalc_render" docs -2x
