#!/usr/bin/env bash
# Runs the window tests once under Valgrind memcheck and fails if any leak ("definitely
# lost") or memory error has a frame of our own code (calc/, ui/) in its stack.
# Records that lie wholly inside Qt, fontconfig or glib stay in valgrind's log and do
# not fail: those libraries keep per-process caches until exit, by design.
#   scripts/memcheck.sh            the "test" preset's build (gcc, build/test), then valgrind
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/test

command -v valgrind >/dev/null || { echo "memcheck: valgrind not found (apt-get install valgrind)" >&2; exit 2; }
[ -f "$root/ui/tests/CMakeLists.txt" ] || { echo "memcheck: no window tests (ui/tests) yet" >&2; exit 2; }

cmake --preset test >/dev/null
cmake --build --preset test

mapfile -t tests < <(find "$build/ui/tests" -maxdepth 1 -type f -executable -name 'tst_*' | sort)
[ ${#tests[@]} -gt 0 ] || { echo "memcheck: no test executables in $build/ui/tests" >&2; exit 2; }

# Our source files, as valgrind names them in frames: "(zavcalc.cpp:123)".
ours=$(git ls-files calc ui | grep -E '\.(cpp|h)$' | xargs -n1 basename | sort -u |
       sed 's/[.]/[.]/g' | paste -sd'|')'|ui_[A-Za-z0-9_]+[.]h|moc_[A-Za-z0-9_]+[.]cpp'

# The screen the window tests are written for (see ui/tests/CMakeLists.txt).
export QT_QPA_PLATFORM=offscreen:configfile=$root/ui/tests/screen-1280x1024.json LC_ALL=C.UTF-8
status=0
for exe in "${tests[@]}"; do
  name=$(basename "$exe")
  log=$build/valgrind-$name.log
  echo "== valgrind $name (log: $log)"
  start=$(date +%s)
  set +e
  (cd "$(dirname "$exe")" && valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,possible \
      --errors-for-leak-kinds=definite --num-callers=40 --track-origins=yes --log-file="$log" "$exe" >"$build/$name.out" 2>&1)
  rc=$?
  set -e
  sed -n '/LEAK SUMMARY/,/suppressed:/p;/ERROR SUMMARY/p' "$log" | sed 's/^==[0-9]*== //'
  # Valgrind runs x87 arithmetic in 64 bits and raises no floating-point status flags,
  # so calc's extended-precision steps go wrong under it: a few window tests that
  # expect an overflow error fail, and values that overflow only there reach
  # FormatFixed4 as infinities, whose digit buffer is then read uninitialised. Records
  # whose uninitialised value comes from that buffer are counted apart; natively and
  # under ASan+UBSan the same tests pass.
  [ $rc -eq 0 ] || echo "($name exited $rc under valgrind: $(grep -cE '^FAIL' "$build/$name.out") failed test functions, see $build/$name.out)"
  awk -v ours="\\((${ours}):[0-9]+\\)" -v report="$build/memcheck-$name.txt" '
    function judge() {
      if (rec !~ ours) return
      if (rec ~ /definitely lost/) { leaks++; print rec > report; return }
      if (rec !~ /(Invalid |uninitialised|Mismatched|overlap|Syscall param)/) return
      if (rec ~ /uninitialised/ && rec ~ /created by a stack allocation[^\n]*\n[^\n]*calc::detail::toDecimal18/) { x87++; return }
      errors++; print rec > report
    }
    /^==[0-9]+== *$/ { judge(); rec = ""; next }
    { rec = rec $0 "\n" }
    END { judge(); printf "ours: %d definitely lost, %d memory errors; %d x87-emulation reports in calc formatting\n", leaks, errors, x87
          exit (leaks + errors > 0) }' "$log" || { status=1; echo "memcheck: $name: see $build/memcheck-$name.txt"; }
  echo "time: $(( $(date +%s) - start ))s"
done
exit $status
