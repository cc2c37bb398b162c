# Sourced by the scripts that run our Windows programs under Wine (scripts/cross.sh,
# scripts/package-check.sh).
#   wine_prefix DIR   use DIR as the Wine prefix, creating it on first use; exports
#                     WINEPREFIX and WINEDEBUG=-all for the programs started after it
#   wine_stop         stop the Wine server of that prefix
# $wine64 is the 64-bit loader: Debian installs it and the server in /usr/lib/wine (the
# `wine` package adds wrappers on PATH).
wine64=/usr/lib/wine/wine64 wineserver=/usr/lib/wine/wineserver
[ -x "$wine64" ] || wine64=$(command -v wine64 || command -v wine || echo wine64)
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || echo wineserver)

wine_prefix() {
  # A prefix of our own: CI runs as root with no home to speak of.
  export WINEPREFIX=$1 WINEDEBUG=-all
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    local boot
    boot=$(date +%s)
    mkdir -p "$WINEPREFIX"
    "$wine64" wineboot --init >/dev/null 2>&1 || true
    "$wineserver" -w
    echo "wine: a new prefix took $(( $(date +%s) - boot ))s"
  fi
}

wine_stop() {
  "$wineserver" -k 2>/dev/null || true
}
