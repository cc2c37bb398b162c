#!/usr/bin/env bash
# The calculator for browsers and Node, built with Debian's Emscripten.
#   scripts/web.sh build   build/web/ (the page: static files only) and
#                          build/node/zavcalc-cli.js (the tool for Node)
#   scripts/web.sh serve   build, then serve build/web/ at http://127.0.0.1:8080/
#   scripts/web.sh test    build, then the Node tests, the page in Chromium, Firefox
#                          and WebKit, and the one-file page (needs the native tool in build/test, which
#                          scripts/dev test builds first)
#   scripts/web.sh pictures  build, then docs/web-page-phone.png and -tablet.png, and
#                          the desktop form held against docs/web-page.png
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source "$root/scripts/packages.sh"

web_packages=(cmake make emscripten nodejs python3 fonttools python3-brotli fonts-liberation2)
# The page's browsers: Chromium, Firefox ESR, and WebKit's MiniBrowser with its WebDriver
# on a virtual X display.
test_packages=("${web_packages[@]}" chromium firefox-esr webkit2gtk-driver xvfb xauth python3-numpy)

# Emscripten's JavaScript optimiser needs Debian's Node modules (acorn).
export NODE_PATH=/usr/share/nodejs
font=/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf

build() {
  install_packages "${web_packages[@]}"
  emcmake cmake -S "$root" -B "$root/build/web-wasm" -DCMAKE_BUILD_TYPE=Release \
    -DZAVCALC_BUILD_UI=OFF -DZAVCALC_BUILD_TESTS=OFF \
    -DZAVCALC_SOFT_EXTENDED=ON -DZAVCALC_OWN_SINCOS=ON >/dev/null
  cmake --build "$root/build/web-wasm" -j2 --target zavcalc-cli
  # The page's module for size (its files have a budget): calc, the paste reader and
  # the tool's line processor at -Oz, optimised across them as they are linked.
  emcmake cmake -S "$root" -B "$root/build/web-page" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-Oz -DNDEBUG -flto" -DCMAKE_EXE_LINKER_FLAGS=-flto \
    -DZAVCALC_BUILD_UI=OFF -DZAVCALC_BUILD_TESTS=OFF \
    -DZAVCALC_SOFT_EXTENDED=ON -DZAVCALC_OWN_SINCOS=ON >/dev/null
  cmake --build "$root/build/web-page" -j2 --target zavcalc-core
  # A fresh folder: the service worker caches every file in it.
  rm -rf "$root/build/web"
  /usr/bin/python3 "$root/web/generate.py" --source-dir "$root" \
    --module-dir "$root/build/web-page/web" --font "$font" --out "$root/build/web"
  mkdir -p "$root/build/node"
  cp "$root/build/web-wasm/cli/zavcalc-cli.js" "$root/build/node/zavcalc-cli.js"
  echo "Built build/web/ ($(du -cb "$root"/build/web/* | tail -1 | cut -f1) bytes) and build/node/zavcalc-cli.js"
}

case "${1:-}" in
  build) build ;;
  serve)
    build
    exec /usr/bin/python3 "$root/web/serve.py" "$root/build/web" --port "${ZAVCALC_WEB_PORT:-8080}" ;;
  test)
    install_packages "${test_packages[@]}"
    # Debian's nodejs leaves npm to a package of its own; other builds bundle it.
    command -v npm >/dev/null || install_packages npm
    build
    bash "$root/web/tests/run.sh" ;;
  pictures)
    install_packages "${test_packages[@]}"
    command -v npm >/dev/null || install_packages npm
    build
    (cd "$root/web/tests" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null)
    node "$root/web/tests/pictures.mjs" --page "$root/build/web" --docs "$root/docs" ;;
  *) echo "usage: $0 build|serve|test|pictures" >&2; exit 2 ;;
esac
