# Sourced by the X11 tests (x11_*.sh): the real-X-server session they all start the
# same way.
#
# x11_enter SCRIPT ARGS...  re-runs `bash SCRIPT ARGS... --inside` under a fresh Xvfb
#                           (1280x1024) with the C.UTF-8 locale and without the
#                           caller's Qt platform, so the window meets a real X server.
#                           X11_TOOLS names what the test needs besides xvfb-run (a
#                           missing one skips the test: exit 77); X11_WRAPPER, a
#                           command run around xvfb-run (dbus-run-session --, say).
x11_enter() {
  local tool
  for tool in xvfb-run ${X11_TOOLS:-}; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
  exec env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY ${X11_UNSET:-} LC_ALL=C.UTF-8 ${X11_WRAPPER:-} \
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$@" --inside
}

# Under AddressSanitizer (the sanitize preset), libxkbcommon-x11 hands strndup a
# counted buffer that need not end in a NUL, which trips the strict string checks;
# that is not our code, and the rest of the options stay.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
