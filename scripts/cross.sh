#!/usr/bin/env bash
# Cross-builds calc, its tests, the fuzz targets (replaying their corpora) and the
# model cross-check's driver for 64-bit ARM Linux and 64-bit Windows, and runs every
# test under QEMU user mode and Wine. The texts must be the same as on x86-64: the
# tests compare them with the same tables, the model and the exact references.
#   scripts/cross.sh [aarch64] [mingw]     default: both
# Release builds without Qt (ZAVCALC_BUILD_UI=OFF), in build/cross-<target>/.
#
# zavcalc-cli is part of the build; its line-processor tests and the model cross-check
# through the tool (model_tool_crosscheck) run under the emulator like the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(aarch64 mingw)

configure_and_build() {  # name toolchain
  local build=$root/build/cross-$1
  cmake -S "$root" -B "$build" --toolchain "$root/cmake/toolchains/$2.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DZAVCALC_BUILD_UI=OFF -DZAVCALC_BUILD_TESTS=ON \
        -DZAVCALC_BUILD_FUZZ=ON -DZAVCALC_FUZZ_ENGINE=replay -DZAVCALC_BUILD_BENCH=OFF \
        -DPython3_EXECUTABLE=/usr/bin/python3 >/dev/null
  cmake --build "$build" -j2
}

# The C library's sin and cos on this machine (x86-64 glibc: the calculations use
# them here), saved for each target to compare its own with. The survey calls the C
# library directly, so any native build with the tests has it: the test command's gcc
# build, which comes first, or else a build of the soft preset.
survey_count=${SINCOS_SURVEY_COUNT:-1000000}
host_survey=$root/build/test/calc/tests/sincos_survey
if [ ! -x "$host_survey" ]; then
  host_survey=$root/build/soft/calc/tests/sincos_survey
  cmake --preset soft >/dev/null
  cmake --build --preset soft --target sincos_survey
fi
mkdir -p "$root/build/cross-sincos"
"$host_survey" "$survey_count" --write "$root/build/cross-sincos/x86_64-glibc.bin" >/dev/null

# One target: build, run its tests, compare its sine and cosine. Exit status 1 when a
# test failed.
run_target() {
  local t=$1 status=0 start built
  start=$(date +%s)
  case $t in
    aarch64)
      echo "== cross: aarch64-linux-gnu, tests under $(qemu-aarch64 --version | head -1)"
      configure_and_build aarch64 aarch64-linux-gnu
      built=$(date +%s)
      ctest --test-dir "$root/build/cross-aarch64" -j2 --output-on-failure --no-tests=error || status=1
      # The calculations use glibc's sin and cos here too: they must be the same
      # doubles as on x86-64.
      echo "== sin and cos: aarch64 glibc against x86-64 glibc"
      (cd "$root/build/cross-aarch64" &&
       qemu-aarch64 -L /usr/aarch64-linux-gnu calc/tests/sincos_survey "$survey_count" \
         --compare ../cross-sincos/x86_64-glibc.bin) || status=1
      ;;
    mingw)
      source "$root/scripts/wine.sh"
      echo "== cross: x86_64-w64-mingw32, tests under Wine $("$wine64" --version 2>/dev/null || true)"
      configure_and_build mingw x86_64-w64-mingw32
      built=$(date +%s)
      wine_prefix "$root/build/cross-mingw/wineprefix"
      ctest --test-dir "$root/build/cross-mingw" -j2 --output-on-failure --no-tests=error || status=1
      # The calculations use our own sine and cosine here; this only reports how far
      # MinGW's own are from x86-64 glibc's (a relative path: Wine maps it).
      echo "== sin and cos: MinGW-w64 against x86-64 glibc (not used by the calculations)"
      (cd "$root/build/cross-mingw" &&
       "$wine64" calc/tests/sincos_survey.exe "$survey_count" \
         --compare ../cross-sincos/x86_64-glibc.bin) || true
      wine_stop
      ;;
    *) echo "cross: unknown target $t (aarch64, mingw)" >&2; return 2 ;;
  esac
  echo "cross $t: build $((built - start))s, tests $(( $(date +%s) - built ))s"
  return $status
}

# The targets side by side: a compiler, QEMU and Wine each leave a core idle part of
# the time. Each writes to a log of its own, shown whole when it ends.
status=0
if [ ${#targets[@]} -eq 1 ]; then
  run_target "${targets[0]}" || status=$?
else
  logs=$(mktemp -d "${TMPDIR:-/tmp}/zavcalc-cross.XXXXXX")
  trap 'rm -rf "$logs"' EXIT
  declare -A pids
  for t in "${targets[@]}"; do
    run_target "$t" >"$logs/$t.log" 2>&1 &
    pids[$t]=$!
  done
  for t in "${targets[@]}"; do
    target_status=0
    wait "${pids[$t]}" || target_status=$?
    cat "$logs/$t.log"
    [ $target_status -eq 0 ] || { echo "cross $t: FAILED" >&2; status=1; }
  done
fi
exit $status
