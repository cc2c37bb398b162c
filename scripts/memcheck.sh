#!/usr/bin/env bash
# Runs the window tests once under Valgrind memcheck and fails if any leak ("definitely
# lost") or memory error has a frame of our own code (calc/, ui/) in its stack.
# Records that lie wholly inside Qt, fontconfig or glib are listed but do not fail:
# those libraries keep per-process caches until exit, by design.
#   scripts/memcheck.sh            plain (gcc) build in build/memcheck, then valgrind
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/memcheck

command -v valgrind >/dev/null || { echo "memcheck: valgrind not found (apt-get install valgrind)" >&2; exit 2; }
[ -f "$root/ui/tests/CMakeLists.txt" ] || { echo "memcheck: no window tests (ui/tests) yet" >&2; exit 2; }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAVCALC_BUILD_UI=ON -DZAVCALC_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j 2

mapfile -t tests < <(find "$build/ui/tests" -maxdepth 1 -type f -executable | sort)
[ ${#tests[@]} -gt 0 ] || { echo "memcheck: no test executables in $build/ui/tests" >&2; exit 2; }

# Our source files, as valgrind names them in frames: "(zavcalc.cpp:123)".
ours=$(git ls-files calc ui | grep -E '\.(cpp|h)$' | xargs -n1 basename | sort -u |
       sed 's/[.]/[.]/g' | paste -sd'|')'|ui_[A-Za-z0-9_]+[.]h|moc_[A-Za-z0-9_]+[.]cpp'


export QT_QPA_PLATFORM=offscreen
status=0
for exe in "${tests[@]}"; do
  name=$(basename "$exe")
  log=$build/valgrind-$name.log
  echo "== valgrind $name (log: $log)"
  start=$(date +%s)
  set +e
  (cd "$(dirname "$exe")" && valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,possible \
      --errors-for-leak-kinds=definite --num-callers=40 --error-exitcode=99 \
      --log-file="$log" "$exe" >"$build/$name.out" 2>&1)
  rc=$?
  set -e
  if grep -qE '^(FAIL|QFATAL)' "$build/$name.out" || { [ $rc -ne 0 ] && [ $rc -ne 99 ]; }; then
    echo "memcheck: $name itself failed (exit $rc)"; tail -20 "$build/$name.out"; status=1
  fi
  # One record per blank "==pid==" line; keep leak and error records with our frames.
  found=$(awk -v ours="\\((${ours}):[0-9]+\\)" '
    /^==[0-9]+== *$/ { if (rec ~ /(definitely lost|Invalid |uninitialised|Mismatched|overlap|Syscall param)/ && rec ~ ours) print rec "\n"; rec = ""; next }
    { rec = rec $0 "\n" }
    END { if (rec ~ /(definitely lost|Invalid |uninitialised|Mismatched|overlap|Syscall param)/ && rec ~ ours) print rec }' "$log")
  sed -n '/LEAK SUMMARY/,/suppressed:/p;/ERROR SUMMARY/p' "$log" | sed 's/^==[0-9]*== //'
  echo "time: $(( $(date +%s) - start ))s"
  if [ -n "$found" ]; then
    echo "memcheck: $name: records with our frames:"; echo "$found"; status=1
  else
    echo "memcheck: $name: nothing from our code"
  fi
done
exit $status
