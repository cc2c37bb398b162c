#!/usr/bin/env bash
# The web build's tests (scripts/web.sh test runs this after building):
#   1. the model cross-check's 20,000 lines through zavcalc-cli.js under Node;
#   2. the known answers and the same kind of generated lines through the WebAssembly
#      library and zavcalc-cli.js, every line equal to the native tool's;
#   3. the page in headless Chromium (Debian's), driven as a user would, and beside it
#      the same checks in Firefox ESR and in WebKit (engines_test.mjs; see there); the
#      list of results below the form and its downloads, against the native tool
#      (results_test.mjs).
#   4. the page under a host's headers that let browsers cache for ten minutes;
#   5. the one-file page opened from a disk in Chromium and Firefox, and the page
#      folder's index.html opened from a disk.
#   6. Lighthouse's mobile audit of the page, and the desktop form against its picture.
# First of all, that the page's files stay within 380 KB (300 KB before the list of results brought the tool's line processor, GeoJSON, KML and plan writers into the module).
# ZAVCALC_WEB_ENGINES picks the browsers (default: "chromium firefox webkit").
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="$root/build/web-test"
mkdir -p "$out"

# The native tool to hold the Node builds against: the test build's when there is
# one, else a small Release build of the tool alone.
native="$root/build/test/cli/zavcalc-cli"
if [ ! -x "$native" ]; then
  cmake -S "$root" -B "$root/build/web-native" -DCMAKE_BUILD_TYPE=Release \
    -DZAVCALC_BUILD_UI=OFF -DZAVCALC_BUILD_TESTS=OFF >/dev/null
  cmake --build "$root/build/web-native" -j2 --target zavcalc-cli >/dev/null
  native="$root/build/web-native/cli/zavcalc-cli"
fi

echo "-- what the page loads: at most 380 KB before compression"
# Every file of the folder counts: the service worker fetches them all on the first visit.
bytes=$(du -cb "$root"/build/web/* | tail -1 | cut -f1)
echo "build/web/: $bytes bytes"
[ "$bytes" -le 380000 ] || { echo "FAIL: the page's files weigh $bytes bytes, over 380,000" >&2; exit 1; }

echo "-- the model's lines through zavcalc-cli.js"
/usr/bin/python3 "$root/testing/model/tool_crosscheck.py" \
  --tool "$root/build/node/zavcalc-cli.js" --emulator node --cases 20000

echo "-- the WebAssembly library and zavcalc-cli.js against the native tool"
/usr/bin/python3 "$here/write_cases.py" --out "$out" --cases 20000
node "$here/core_test.mjs" --core "$root/build/web/zavcalc-core.js" \
  --node-cli "$root/build/node/zavcalc-cli.js" --native-cli "$native" \
  --known-answers "$root/testing/known_answers.tsv" --cases "$out"

engines=" ${ZAVCALC_WEB_ENGINES:-chromium firefox webkit} "
echo "-- the page in the browsers:$engines"
# The pinned test libraries, from the committed lock file; no browser is downloaded.
(cd "$here" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null)
# Firefox and WebKit run side by side with Chromium, each with its own server, profile
# and (for WebKit) X display; their logs follow Chromium's.
pids=() names=()
for engine in firefox webkit; do
  [[ $engines == *" $engine "* ]] || continue
  node "$here/engines_test.mjs" --engine "$engine" --page "$root/build/web" \
    --known-answers "$root/testing/known_answers.tsv" >"$out/page-$engine.log" 2>&1 &
  pids+=($!) names+=("$engine")
done
# Stopped early, they end their browsers on SIGTERM.
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
status=0
if [[ $engines == *" chromium "* ]]; then
  start=$SECONDS
  node "$here/page_test.mjs" --page "$root/build/web" --known-answers "$root/testing/known_answers.tsv" || status=1
  echo "chromium: $((SECONDS - start))s"
  echo "-- the list of results below the form, in Chromium, against the native tool"
  start=$SECONDS
  node "$here/results_test.mjs" --page "$root/build/web" --native-cli "$native" --pictures "$out/pictures" || status=1
  echo "results list: $((SECONDS - start))s"
fi

echo "-- the page on a host that caches for ten minutes"
node "$here/host_test.mjs" --page "$root/build/web" --headers "$root/packaging/web/_headers" || status=1

echo "-- the pages opened from a disk, in Chromium and Firefox"
/usr/bin/python3 "$root/web/portable.py" --page "$root/build/web" --out "$out/zavcalc-one-file.html"
node "$here/portable_test.mjs" --portable "$out/zavcalc-one-file.html" --page "$root/build/web" \
  --known-answers "$root/testing/known_answers.tsv" || status=1

echo "-- Lighthouse's mobile audit: accessibility and best practices 1, LCP at most 1.5 s"
node "$here/lighthouse_test.mjs" --page "$root/build/web" || status=1

echo "-- the desktop form against docs/web-page.png"
node "$here/pictures.mjs" --page "$root/build/web" --docs "$out/pictures" --compare "$root/docs/web-page.png" || status=1

for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || status=1
  echo "-- the page in ${names[$i]} (log: $out/page-${names[$i]}.log)"
  cat "$out/page-${names[$i]}.log"
done
trap - EXIT
exit $status
