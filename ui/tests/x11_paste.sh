#!/usr/bin/env bash
# In a real X server (Xvfb), as a user would: a position copied from a web page is
# pasted with Ctrl+V into one field and converted, a bearing and distance likewise
# offset, and Ctrl+Shift+C then leaves the result lines on the X clipboard, where
# another program (here xclip, as a text editor would) reads them.
#   x11_paste.sh PATH/TO/Zav_calc
set -euo pipefail
app=$1
source "$(dirname "$0")/x11_session.sh"
if [ "${2:-}" != --inside ]; then
  X11_TOOLS="xdotool xclip" x11_enter "$0" "$app"
fi
"$app" & pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
work=$(mktemp -d)
trap 'kill $pid 2>/dev/null || true; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; exit 1; }

# Another program owns the clipboard and offers `text`, as a browser does after a copy.
offer() { printf '%s' "$1" | xclip -selection clipboard -t UTF8_STRING -i; }

# Waits until the clipboard holds exactly the contents of file $1.
await_clipboard() {
  for _ in $(seq 50); do
    xclip -o -selection clipboard >"$work/got" 2>/dev/null || true
    cmp -s "$1" "$work/got" && return 0
    sleep 0.1
  done
  echo "clipboard holds:"; od -c "$work/got" | head -20
  echo "expected:"; od -c "$1" | head -20
  return 1
}

main=$(timeout 20 xdotool search --sync --onlyvisible --name '^Zav Offset Calculator')
# The client area starts under the menu bar, whose height is what the window has beyond
# the designed 370 pixels. Clicks go to the centre of a control's designed rectangle.
height=$(xdotool getwindowgeometry "$main" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
menu=$((height - 370))
click() { xdotool mousemove --window "$main" "$1" $((menu + $2)) click 1; sleep 0.2; }
xdotool windowfocus --sync "$main"

# Wikipedia's way of writing the Greenwich meridian's position, no-break spaces included.
offer $'51\u00b0\u00a028\u2032\u00a040\u2033\u00a0N, 0\u00b0\u00a00\u2032\u00a05.31\u2033\u00a0W'
click 376 74          # DD MM.MM latitude degrees
xdotool key ctrl+v
sleep 0.3
click 557 76          # the upper Calculate
offer '90 1 nm'
click 236 266         # the distance
xdotool key ctrl+v
sleep 0.3
click 208 300         # the offset's Calculate

printf '185320.0000\t1295994.6900\n' >"$work/conversion"
printf '185320.0000\t91.0263\t51\t28\t40.0058\tN\t0\t1\t31.0263\tE\n' >"$work/offset"
cat "$work/conversion" "$work/offset" >"$work/expected"
xdotool key ctrl+shift+c
await_clipboard "$work/expected" || fail "Ctrl+Shift+C did not copy the two result lines"
echo "ok: pasted, converted, offset and copied: $(tr '\t\n' ' |' <"$work/got")"

# Reset clears the results: the clipboard is left alone.
click 557 116         # Reset
offer 'untouched'
xdotool key ctrl+shift+c
sleep 0.5
[ "$(xclip -o -selection clipboard)" = untouched ] || fail "Ctrl+Shift+C with no results changed the clipboard"
echo "ok: with nothing shown the clipboard is left alone"
