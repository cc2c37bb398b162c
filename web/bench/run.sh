#!/usr/bin/env bash
# The web build's speed and size, side by side (numbers for docs/performance.md, not
# a pass/fail test):
#   - a whole offset in WebAssembly under Node against the native build with the same
#     software extended type and our own sine and cosine (the same loop, both builds);
#   - the same offset through the page's JavaScript binding;
#   - the page ready to calculate against the page without the module, in Chromium;
#   - the bytes the page loads.
# Run after scripts/dev web build (build/web) with web/tests' npm packages installed.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
export NODE_PATH=/usr/share/nodejs

cmake -S "$root" -B "$root/build/web-bench-native" -DCMAKE_BUILD_TYPE=Release \
  -DZAVCALC_BUILD_UI=OFF -DZAVCALC_BUILD_TESTS=OFF \
  -DZAVCALC_SOFT_EXTENDED=ON -DZAVCALC_OWN_SINCOS=ON >/dev/null
cmake --build "$root/build/web-bench-native" -j2 --target zavcalc_offset_timing >/dev/null
cmake --build "$root/build/web-wasm" -j2 --target zavcalc_offset_timing >/dev/null

echo "native (g++ -O3, software extended type, our sine):"
"$root/build/web-bench-native/web/zavcalc_offset_timing" 20000 9
echo "WebAssembly under Node $(node --version) (em++ -O3, the same source):"
node "$root/build/web-wasm/web/zavcalc_offset_timing.js" 20000 9
echo "WebAssembly through the page's binding, under Node:"
node "$root/web/bench/binding_timing.mjs" "$root/build/web/zavcalc-core.js" 20000 9
echo "The page in Chromium $(/usr/bin/chromium --version 2>/dev/null | awk '{print $2}'):"
node "$root/web/bench/ready_time.mjs" --page "$root/build/web" --runs 15
echo "Bytes the page loads (before compression):"
(cd "$root/build/web" && ls -l --time-style=+ | awk 'NR > 1 { print "  " $5 "\t" $6; total += $5 } END { print "  " total "\ttotal" }')
