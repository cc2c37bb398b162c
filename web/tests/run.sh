#!/usr/bin/env bash
# The web build's tests (scripts/web.sh test runs this after building):
#   1. the model cross-check's 20,000 lines through zavcalc-cli.js under Node;
#   2. the known answers and the same kind of generated lines through the WebAssembly
#      library and zavcalc-cli.js, every line equal to the native tool's;
#   3. the page in headless Chromium (Debian's), driven as a user would;
#   4. Lighthouse's mobile audit of the page, and the desktop form against its picture.
# First of all, that the page's files stay within 300 KB.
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

echo "-- what the page loads: at most 300 KB before compression"
# Every file of the folder counts: the service worker fetches them all on the first visit.
bytes=$(du -cb "$root"/build/web/* | tail -1 | cut -f1)
echo "build/web/: $bytes bytes"
[ "$bytes" -le 300000 ] || { echo "FAIL: the page's files weigh $bytes bytes, over 300,000" >&2; exit 1; }

echo "-- the model's lines through zavcalc-cli.js"
/usr/bin/python3 "$root/testing/model/tool_crosscheck.py" \
  --tool "$root/build/node/zavcalc-cli.js" --emulator node --cases 20000

echo "-- the WebAssembly library and zavcalc-cli.js against the native tool"
/usr/bin/python3 "$here/write_cases.py" --out "$out" --cases 20000
node "$here/core_test.mjs" --core "$root/build/web/zavcalc-core.js" \
  --node-cli "$root/build/node/zavcalc-cli.js" --native-cli "$native" \
  --known-answers "$root/testing/known_answers.tsv" --cases "$out"

echo "-- the page in Chromium"
# The pinned test libraries, from the committed lock file; no browser is downloaded.
(cd "$here" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null)
node "$here/page_test.mjs" --page "$root/build/web" --known-answers "$root/testing/known_answers.tsv"

echo "-- Lighthouse's mobile audit: accessibility and best practices 1, LCP at most 1.5 s"
node "$here/lighthouse_test.mjs" --page "$root/build/web"

echo "-- the desktop form against docs/web-page.png"
node "$here/pictures.mjs" --page "$root/build/web" --docs "$out/pictures" --compare "$root/docs/web-page.png"
