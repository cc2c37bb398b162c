#!/usr/bin/env bash
# Builds calc and the model cross-check's driver (testing/model/calc_cli.cpp) for
# WebAssembly with Debian's emscripten and runs the cross-check under Node.js: the
# texts must be the same as on x86-64. There long double is binary128 and there are
# no floating-point status flags, so calc uses the software extended type, its own
# flags and our own sine and cosine: this checks that combination as the browser
# page runs it.
#   scripts/wasm-calc.sh [CASES]      default: 20000 cases; output in build/wasm-calc/
# Exits 77 when em++ or node is missing (apt-get install emscripten nodejs).
set -euo pipefail
cd "$(dirname "$0")/.."
cases=${1:-20000}
command -v em++ >/dev/null && command -v node >/dev/null ||
  { echo "needs em++ and node (Debian: emscripten, nodejs)" >&2; exit 77; }
out=build/wasm-calc
mkdir -p "$out"
# Exceptions carry calc's errors, so they must be caught (emscripten ignores them by
# default). Each file on its own at -O2; the link at -O0, because the JavaScript
# optimiser of emscripten 3.1.6 fails under Node.js 20.
flags=(-std=c++20 -O2 -ffp-contract=off -fexceptions -Wall -Wextra -Werror
       -Icalc/include -Icalc/src -Itesting)
objects=()
for source in calc/src/*.cpp testing/model/calc_cli.cpp; do
  object=$out/$(basename "$source" .cpp).o
  em++ "${flags[@]}" -c "$source" -o "$object"
  objects+=("$object")
done
em++ -O0 -fexceptions -sNODERAWFS=1 "${objects[@]}" -o "$out/calc_cli.js"
# Node.js 18 and later have fetch(), which emscripten 3.1.6 then uses for a local
# file and fails; without it the module reads its .wasm from disk.
/usr/bin/python3 testing/model/crosscheck.py --cli "$out/calc_cli.js" \
  --emulator "node --no-experimental-fetch" --cases "$cases" \
  --known-answers testing/known_answers.tsv
