#!/usr/bin/env bash
# Who gets Ctrl+Shift+C, the page or the browser's inspector? Real keys (xdotool) into
# headed Chromium and Firefox ESR under Xvfb, on a page that takes the key and on one
# that does not. Not part of the test command (headed browsers, several seconds each);
# docs/platforms.md says what it found.
#
#   xvfb-run -a -s "-noreset -screen 0 1280x1024x24" web/tests/browser_keys.sh
set -uo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
mkdir -p "$HOME"

page() {  # $1: file, $2: "take" to take the key
  local take=''
  [ "$2" = take ] && take='e.preventDefault();'
  cat >"$1" <<HTML
<!DOCTYPE html><html><head><title>waiting</title></head><body><input id="f" autofocus>
<script>
document.addEventListener('keydown', (e) => {
  if ((e.ctrlKey || e.metaKey) && e.shiftKey && e.code === 'KeyC') { $take document.title = 'page got it'; }
});
</script></body></html>
HTML
}

# Starts the browser, sends the key into its window, prints the window titles after
# (and, for Chromium, any inspector among its targets).
try() {
  local name=$1 port=$2
  shift 2
  "$@" >/dev/null 2>&1 &
  local pid=$! wid=''
  for _ in $(seq 1 40); do
    wid=$(xdotool search --onlyvisible --name 'waiting' 2>/dev/null | head -1)
    [ -n "$wid" ] && break
    sleep 1
  done
  sleep 2
  xdotool windowfocus --sync "$wid" 2>/dev/null
  xdotool mousemove --window "$wid" 300 300 click 1
  sleep 0.5
  xdotool key --clearmodifiers ctrl+shift+c
  sleep 4
  echo "$name:"
  for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do echo "  window: $(xdotool getwindowname "$w")"; done
  if [ -n "$port" ]; then
    curl -s "localhost:$port/json/list" | grep -o '"url": "devtools://[^"?]*' | sed 's/^/  inspector: /'
  fi
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

for mode in take leave; do
  page "$work/$mode.html" "$mode"
  try "Chromium, a page that does ${mode/leave/not take} the key" 9333 \
    chromium --no-sandbox --no-first-run --disable-gpu --user-data-dir="$work/chromium-$mode" \
    --remote-debugging-port=9333 "file://$work/$mode.html"
  mkdir -p "$work/firefox-$mode"
  # The inspector in a window of its own, so that it shows as a window.
  echo 'user_pref("devtools.toolbox.host", "window");' >"$work/firefox-$mode/user.js"
  try "Firefox, a page that does ${mode/leave/not take} the key" '' \
    firefox-esr --no-remote --profile "$work/firefox-$mode" "file://$work/$mode.html"
done
