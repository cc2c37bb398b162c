# Sourced by the scripts that run our Windows programs under Wine (scripts/cross.sh,
# scripts/package-check.sh).
#   wine_prefix DIR   use DIR as the Wine prefix, creating it on first use, and start
#                     its server; exports WINEPREFIX and WINEDEBUG=-all for the
#                     programs started after it
#   wine_stop         stop the Wine server of that prefix and what runs under it
# $wine64 is the 64-bit loader: Debian installs it and the server in /usr/lib/wine (the
# `wine` package adds wrappers on PATH).
wine64=/usr/lib/wine/wine64 wineserver=/usr/lib/wine/wineserver
[ -x "$wine64" ] || wine64=$(command -v wine64 || command -v wine || echo wine64)
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || echo wineserver)

wine_prefix() {
  # A prefix of our own: CI runs as root with no home to speak of.
  export WINEPREFIX=$1 WINEDEBUG=-all
  local boot
  boot=$(date +%s)
  mkdir -p "$WINEPREFIX"
  # One server and one set of Wine's own services for all our programs, started away
  # from our pipes: a server a program starts holds that program's output open until
  # it exits, 3 s after the program, so each captured run would take 3 s more. It
  # ends 30 s after the last program, should wine_stop not come.
  "$wineserver" -p30 </dev/null >/dev/null 2>&1
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$wine64" wineboot --init </dev/null >/dev/null 2>&1 || true
    echo "wine: a new prefix took $(( $(date +%s) - boot ))s"
  else
    "$wine64" wineboot </dev/null >/dev/null 2>&1 || true
  fi
}

wine_stop() {
  "$wineserver" -k 2>/dev/null || true
}
