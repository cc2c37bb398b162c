#!/usr/bin/env bash
# The window over AT-SPI, as a screen reader uses it (screen_reader_journey.py): in a
# D-Bus session of its own, with the accessibility bus it starts, and a real X server.
#   x11_screen_reader.sh PATH/TO/Zav_calc PATH/TO/known_answers.tsv
set -euo pipefail
app=$1
answers=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x11_session.sh"
if [ "${3:-}" != --inside ]; then
  # Debian's interpreter, which python3-pyatspi installs into.
  /usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
    { echo "skipped: /usr/bin/python3 has no pyatspi (Debian: python3-pyatspi, at-spi2-core)"; exit 77; }
  # No bus of the caller's: the window and the client must meet on this run's own.
  X11_TOOLS=dbus-run-session X11_UNSET="-u DBUS_SESSION_BUS_ADDRESS -u AT_SPI_BUS_ADDRESS" \
    X11_WRAPPER="dbus-run-session --" x11_enter "$0" "$app" "$answers"
fi

exec /usr/bin/python3 "$here/screen_reader_journey.py" "$app" "$answers"
