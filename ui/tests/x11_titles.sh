#!/usr/bin/env bash
# In a real X server (Xvfb), what the title bars say: the main window's exactly its
# caption, an error box's exactly the program's title. Qt adds an application display
# name to every title on X11 when one is set; windowTitle() does not show that, the
# X server does.
#   x11_titles.sh PATH/TO/Zav_calc
set -euo pipefail
app=$1
source "$(dirname "$0")/x11_session.sh"
if [ "${2:-}" != --inside ]; then
  X11_TOOLS="xprop xdotool" x11_enter "$0" "$app"
fi

"$app" & pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

title() { xprop -id "$1" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'; }
expect() {
  if [ "$2" != "$3" ]; then echo "FAIL: $1: title bar reads '$2', expected '$3'"; exit 1; fi
  echo "ok: $1: '$2'"
}

main=$(timeout 20 xdotool search --sync --onlyvisible --name '^Zav Offset Calculator')
expect "main window" "$(title "$main")" "Zav Offset Calculator V1.0b"

# A bad entry: click into the DD MM.MM latitude degrees, type a letter, press the upper
# Calculate. The client area starts under the menu bar, whose height is what the window
# has beyond the designed 370 pixels.
height=$(xdotool getwindowgeometry "$main" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
menu=$((height - 370))
xdotool windowfocus --sync "$main"
xdotool mousemove --window "$main" 376 $((menu + 74)) click --repeat 3 1
xdotool type x
xdotool mousemove --window "$main" 557 $((menu + 76)) click 1
box=$(timeout 20 xdotool search --sync --onlyvisible --name '^Zav_calc$' | head -1)
expect "error box" "$(title "$box")" "Zav_calc"
expect "main window with the box open" "$(title "$main")" "Zav Offset Calculator V1.0b"
xdotool windowfocus --sync "$box" key Return
for _ in $(seq 50); do
  xdotool search --onlyvisible --name '^Zav_calc$' >/dev/null 2>&1 || break
  sleep 0.1
done
xdotool search --onlyvisible --name '^Zav_calc$' >/dev/null 2>&1 && { echo "FAIL: the error box did not close"; exit 1; }
echo "ok: the error box closed with Enter"
