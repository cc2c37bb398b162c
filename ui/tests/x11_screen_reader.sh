#!/usr/bin/env bash
# The window over AT-SPI, as a screen reader uses it (screen_reader_journey.py): in a
# D-Bus session of its own, with the accessibility bus it starts, and a real X server.
#   x11_screen_reader.sh PATH/TO/Zav_calc PATH/TO/known_answers.tsv
set -euo pipefail
app=$1
answers=$2
here=$(cd "$(dirname "$0")" && pwd)
if [ "${3:-}" != --inside ]; then
  for tool in xvfb-run dbus-run-session; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
  # Debian's interpreter, which python3-pyatspi installs into.
  /usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
    { echo "skipped: /usr/bin/python3 has no pyatspi (Debian: python3-pyatspi, at-spi2-core)"; exit 77; }
  # No bus of the caller's: the window and the client must meet on this run's own.
  exec env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u AT_SPI_BUS_ADDRESS \
    LC_ALL=C.UTF-8 dbus-run-session -- \
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" "$app" "$answers" --inside
fi

# Under AddressSanitizer (the sanitize preset), libxkbcommon's strndup of a buffer
# that is not NUL-terminated trips the strict string checks; that is not our code.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi

exec /usr/bin/python3 "$here/screen_reader_journey.py" "$app" "$answers"
