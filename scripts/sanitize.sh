#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (clang, the
# "sanitize" preset) and runs the unit and window tests under them. Any sanitizer
# report aborts the test that made it, so the script exits nonzero.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/sanitize

command -v clang++ >/dev/null || { echo "sanitize: clang++ not found (apt-get install clang libclang-rt-14-dev llvm)" >&2; exit 2; }

start=$(date +%s)
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
built=$(date +%s)

# No leak suppressions: the window tests run clean under LeakSanitizer as they are.
# Should a third-party library ever need one, note that LeakSanitizer matches it
# against every frame of the allocating stack, so a library that dispatches our
# handlers (Qt, glib) would hide our own leaks too.
export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer || true)}

ctest --preset sanitize
echo "sanitize: build $((built - start))s, tests $(( $(date +%s) - built ))s"
