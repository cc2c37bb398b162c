#!/usr/bin/env bash
# Checks the Debian package `scripts/dev package` made, offline, as a distribution and a
# software centre would, then runs the programs it holds:
#  - lintian: no error or warning (initial-upload-closes-no-bugs aside: it is about
#    uploads to Debian's archive) and no hardening tag at any level;
#  - the control fields, and apt accepting the package with the libraries installed;
#  - the files: programs, compressed manual pages, desktop entry, metainfo, icons,
#    copyright and changelog;
#  - desktop-file-validate and `appstreamcli validate` on the packaged desktop entry and
#    metainfo, one id throughout, and `appstreamcli compose` finding the icon;
#  - every icon is its drawing pixel for pixel (scripts/package_check.py);
#  - the hardening the `package` preset asks for, in the packaged binaries;
#  - from the package unpacked with dpkg-deb -x: zavcalc-cli answers the known answers,
#    and Zav_calc starts on the offscreen platform and stays up, and on a virtual X
#    server closes cleanly from its own File > Exit.
# Then the zip of zavcalc-cli for Windows: its files and their line ends, a static
# stripped PE32+ program, and, under Wine in a fresh prefix, the known answers, the
# read-me's examples, the decimal separator of the regional format, a help without
# --compare, and Greek, Cyrillic and German file names.
#   scripts/package-check.sh [PACKAGE.deb [ZIP]]   (default: those in build/package/)
#   scripts/package-check.sh --windows [ZIP]       the zip's checks alone
# Needs lintian, desktop-file-utils, appstream, appstream-compose, dpkg-dev, binutils,
# binutils-mingw-w64-x86-64, wine64, python3, xvfb, xauth and xdotool (scripts/dev test
# installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [ "${1:-}" = "--close-under-x" ]; then
  # Runs inside xvfb-run: start Zav_calc on X, check its window and that it stays up,
  # then close it as a user would, Alt+F then X (File > Exit).
  app=$2 wmclass=$3
  QT_QPA_PLATFORM=xcb "$app" >"$4" 2>&1 &
  pid=$!
  window=$(timeout 15 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -1) || true
  if [ -z "$window" ]; then
    echo "FAIL: Zav_calc showed no window on X within 15 s"
    kill "$pid" 2>/dev/null || true
    exit 1
  fi
  status=0
  # The desktop entry's StartupWMClass is how docks tie the window to the entry.
  if ! grep -qx "$window" <<<"$(xdotool search --class "^${wmclass}\$")"; then
    echo "FAIL: the window's WM_CLASS is not the desktop entry's StartupWMClass ($wmclass)"
    status=1
  fi
  sleep 2
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: Zav_calc ended by itself after showing its window"
    exit 1
  fi
  xdotool windowfocus --sync "$window" || true
  xdotool key alt+f
  sleep 0.5
  xdotool key x
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: Zav_calc still runs 5 s after File > Exit"
    kill "$pid"
    exit 1
  fi
  wait "$pid" && exit "$status"
  echo "FAIL: Zav_calc exited with status $? after File > Exit"
  exit 1
fi

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tree=$scratch/tree

# --- the Windows zip: its files, a static program, and the known answers under Wine
#   check_windows_zip ZIP VERSION   (VERSION as the About box shows it)
check_windows_zip() {
  local zip=$1 release=$2 zip_start folder exe pe dlls foreign problems flag status
  local version regional chosen pasted typed comma help
  echo "== checking $zip"
  zip_start=$(date +%s)
  if [ ! -f "$zip" ]; then
    fail "no $zip (the version of the Debian package's changelog)"
  elif ! python3 scripts/package_check.py winzip "$zip" "$scratch/windows" LICENSE; then
    failures=$((failures + 1))
  else
    folder=$scratch/windows/zavcalc-cli-$release
    exe=$folder/zavcalc-cli.exe
    # Static: nothing imported but Windows' own DLLs (no libstdc++, libgcc or
    # winpthread DLL to ship beside it); stripped; and the address-space hardening
    # every Windows program is expected to have.
    pe=$(x86_64-w64-mingw32-objdump -p "$exe")
    dlls=$(sed -n 's/^\s*DLL Name: //p' <<<"$pe")
    # shell32 gives CommandLineToArgvW, how the tool reads its arguments as UTF-8.
    foreign=$(grep -Eiv '^(kernel32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+|advapi32|ntdll|bcrypt|shell32)\.dll$' \
              <<<"$dlls" || true)
    problems=()
    grep -q '^Magic.*(PE32+)' <<<"$pe" || problems+=("not a PE32+ program")
    grep -q '^Subsystem.*(Windows CUI)' <<<"$pe" || problems+=("not a console program")
    [ -z "$foreign" ] || problems+=("imports $(echo $foreign)")
    for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
      grep -qw "$flag" <<<"$pe" || problems+=("no $flag")
    done
    [ -z "$(x86_64-w64-mingw32-nm "$exe" 2>/dev/null)" ] || problems+=("not stripped")
    if [ ${#problems[@]} -eq 0 ]; then
      ok "zavcalc-cli.exe: static PE32+ console program, stripped, imports only $(echo $dlls)"
    else
      fail "zavcalc-cli.exe: $(printf '%s; ' "${problems[@]}")"
    fi

    source "$root/scripts/wine.sh"
    wine_prefix "$scratch/wine"
    python3 scripts/package_check.py cli "$exe" testing/known_answers.tsv "$wine64" ||
      failures=$((failures + 1))
    python3 scripts/package_check.py readme "$folder/README.txt" "$exe" "$wine64" ||
      failures=$((failures + 1))
    windows() { (cd "$scratch" && env -i PATH=/usr/bin:/bin WINEPREFIX="$WINEPREFIX" \
                   WINEDEBUG=-all "$@" 2>&1); }
    version=$(windows LC_ALL=C.UTF-8 "$wine64" "$exe" --version || true)
    [ "$version" = "zavcalc-cli $release" ] ||
      fail "zavcalc-cli.exe --version says '$version', not 'zavcalc-cli $release'"
    # The read-me says the separator comes from Windows' regional format: Wine takes it
    # from the locale's name.
    comma=(convert dm 33 56,32 S 151 10,62 E)
    regional=$(windows LC_ALL=de_DE.UTF-8 "$wine64" "$exe" "${comma[@]}" || true)
    chosen=$(windows LC_ALL=C.UTF-8 "$wine64" "$exe" --decimal-separator , "${comma[@]}" || true)
    if [ "$regional" = "$chosen" ] && [[ "$regional" != *ERROR* ]]; then
      ok "zavcalc-cli.exe reads and writes a German regional format's decimal comma"
    else
      fail "zavcalc-cli.exe with a German regional format prints '$regional', not '$chosen'"
    fi
    # A position as written, degree signs given on the command line: the arguments reach
    # the tool in UTF-8, not the ANSI code page.
    pasted=$(windows LC_ALL=C.UTF-8 "$wine64" "$exe" convert pos "51°28'40\"N 0°0'5.31\"W" || true)
    typed=$(windows LC_ALL=C.UTF-8 "$wine64" "$exe" convert dms 51 28 40 N 0 0 5.31 W || true)
    if [ "$pasted" = "$typed" ] && [[ "$pasted" != *ERROR* ]]; then
      ok "zavcalc-cli.exe reads a position with degree signs from its command line"
    else
      fail "zavcalc-cli.exe convert pos with degree signs prints '$pasted', not '$typed'"
    fi
    # The read-me says --compare is not in this build.
    status=0
    windows LC_ALL=C.UTF-8 "$wine64" "$exe" --compare geodesic offset nm 90 1 N >/dev/null || status=$?
    [ "$status" -eq 2 ] ||
      fail "zavcalc-cli.exe --compare ends with status $status: the read-me says it is not in this build"
    # Nor does its help offer it.
    help=$(windows LC_ALL=C.UTF-8 "$wine64" "$exe" --help || true)
    if [[ "$help" == *"--input-file F"* && "$help" != *--compare* ]]; then
      ok "zavcalc-cli.exe --help does not offer --compare"
    else
      fail "zavcalc-cli.exe --help offers --compare, or prints no help"
    fi
    # File names and labels outside ASCII, in files, messages and on a console.
    python3 scripts/package_check.py winnames "$exe" "$wine64" || failures=$((failures + 1))
    wine_stop
  fi
  echo "(the zip's checks took $(( $(date +%s) - zip_start ))s)"
}

# Only the zip's checks, on its own: scripts/package-check.sh --windows [ZIP]
# (default: the one in build/package/), the version taken from its name.
if [ "${1:-}" = "--windows" ]; then
  zip=${2:-}
  if [ -z "$zip" ]; then
    zips=(build/package/zavcalc-cli-*-windows-x86_64.zip)
    if [ ${#zips[@]} -ne 1 ] || [ ! -f "${zips[0]}" ]; then
      echo "package-check: expected one build/package/zavcalc-cli-*-windows-x86_64.zip; run scripts/dev package" >&2
      exit 2
    fi
    zip=${zips[0]}
  fi
  release=${zip##*/zavcalc-cli-}
  release=${release%-windows-x86_64.zip}
  check_windows_zip "$zip" "$release"
  if [ "$failures" -ne 0 ]; then
    echo "== package check (Windows zip): $failures failed"
    exit 1
  fi
  echo "== package check (Windows zip): all passed"
  exit 0
fi

deb=${1:-}
if [ -z "$deb" ]; then
  debs=(build/package/zavcalc_*.deb)
  if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "package-check: expected one build/package/zavcalc_*.deb; run scripts/dev package" >&2
    exit 2
  fi
  deb=${debs[0]}
fi
deb=$(realpath "$deb")
echo "== checking $deb"

# --- lintian
lintian_out=$(lintian --display-info --pedantic "$deb" 2>&1 | grep -v 'running with root privileges' || true)
[ -z "$lintian_out" ] || echo "$lintian_out" | sed 's/^/  lintian: /'
bad=$(grep -E '^[EW]: |^[IP]: [^ ]+ hardening-' <<<"$lintian_out" |
      grep -v ' initial-upload-closes-no-bugs' || true)
if [ -n "$bad" ]; then fail "lintian: $(wc -l <<<"$bad") error, warning or hardening tags"
else ok "lintian: no error, warning or hardening tag"; fi

# --- control fields
before=$failures
field() { dpkg-deb -f "$deb" "$1"; }
dpkg-deb -x "$deb" "$tree"
doc=$tree/usr/share/doc/zavcalc
changelog_version=$(zcat "$doc/changelog.Debian.gz" | dpkg-parsechangelog -l - -S Version) ||
  { echo "FAIL: no readable /usr/share/doc/zavcalc/changelog.Debian.gz"; exit 1; }
[ "$(field Package)" = zavcalc ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$changelog_version" ] ||
  fail "Version $(field Version) is not the changelog's $changelog_version"
for name in Section Priority Maintainer Homepage Installed-Size; do
  [ -n "$(field "$name")" ] || fail "no $name field"
done
[ "$(field Maintainer)" = "ZavCalc authors <zavcalc@example.org>" ] ||
  fail "Maintainer is '$(field Maintainer)'"
description=$(field Description)
[ "$(wc -l <<<"$description")" -ge 3 ] || fail "no long description"
# dpkg-shlibdeps' versioned libraries (GeographicLib for zavcalc-cli --compare), and
# the font the windows are laid out for.
depends=$(field Depends)
IFS=, read -ra depends_list <<<"$depends"
for wanted in 'libc6 (>= ' 'libstdc++6 (>= ' 'libqt6core6 (>= ' 'libqt6gui6 (>= ' \
              'libqt6widgets6 (>= ' 'libgeographiclib' 'fonts-liberation2'; do
  found=0
  for item in "${depends_list[@]}"; do
    [[ "${item# }" == "$wanted"* ]] && found=1
  done
  [ $found -eq 1 ] || fail "Depends has no '$wanted...': $depends"
done
[ $failures -ne $before ] ||
  ok "control: $(field Package) $(field Version), section $(field Section), Depends: $depends"
if apt-get install --simulate -q "$deb" >"$scratch/apt.log" 2>&1; then
  ok "apt accepts the package (simulated install)"
else
  fail "apt-get install --simulate: $(tail -3 "$scratch/apt.log")"
fi

# --- files
expected=(usr/bin/Zav_calc usr/share/man/man1/Zav_calc.1.gz
          usr/bin/zavcalc-cli usr/share/man/man1/zavcalc-cli.1.gz
          usr/share/applications/io.github.zavcalc.ZavCalc.desktop
          usr/share/metainfo/io.github.zavcalc.ZavCalc.metainfo.xml
          usr/share/doc/zavcalc/copyright usr/share/doc/zavcalc/changelog.Debian.gz)
for size in 16 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/io.github.zavcalc.ZavCalc.png")
done
missing=0
for file in "${expected[@]}"; do
  [ -f "$tree/$file" ] || { fail "the package has no /$file"; missing=1; }
done
for page in "$tree"/usr/share/man/man*/*; do
  gzip -t "$page" 2>/dev/null || fail "${page#"$tree"} is not gzip-compressed"
done
[ $missing -eq 1 ] || ok "the package holds all ${#expected[@]} files expected"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$doc/copyright" || fail "copyright is not in Debian's machine-readable format"
# The project is MIT-licensed: the copyright file and the metainfo say so.
grep -qx 'License: MIT' "$doc/copyright" || fail "copyright does not name the MIT licence"

# --- desktop entry and metainfo
id=io.github.zavcalc.ZavCalc
desktop=$tree/usr/share/applications/$id.desktop
metainfo=$tree/usr/share/metainfo/$id.metainfo.xml
if out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ]; then
  ok "desktop-file-validate: clean"
else
  fail "desktop-file-validate: $out"
fi
out=$(appstreamcli validate --no-net --pedantic --no-color "$metainfo" 2>&1) || true
echo "$out" | sed 's/^/  appstreamcli: /'
# Our id has capitals, as its reverse-DNS owner is spelled; that is the one pedantic note.
if grep -Eq '^[EWI]: ' <<<"$out" || ! grep -q 'Validation was successful' <<<"$out"; then
  fail "appstreamcli validate: errors, warnings or infos"
else
  ok "appstreamcli validate: clean"
fi
desktop_key() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(desktop_key Icon)" = "$id" ] || fail "the desktop entry's icon is '$(desktop_key Icon)', not $id"
[ -x "$tree/usr/bin/$(desktop_key Exec | cut -d' ' -f1)" ] ||
  fail "the desktop entry runs '$(desktop_key Exec)', which the package has not in /usr/bin"
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
grep -q "<project_license>MIT</project_license>" "$metainfo" || fail "the metainfo's licence is not MIT"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $id.desktop"
for element in summary description content_rating; do
  grep -q "<$element" "$metainfo" || fail "the metainfo has no <$element>"
done
# The release the software centre shows is the package's, on the changelog's date.
release_date=$(date -u -d "$(zcat "$doc/changelog.Debian.gz" | dpkg-parsechangelog -l - -S Date)" +%F)
grep -q "<release version=\"${changelog_version%-*}\" date=\"$release_date\"" "$metainfo" ||
  fail "the metainfo has no release ${changelog_version%-*} of $release_date (the changelog's)"
# The program's desktop file name (Wayland's app id), compiled in as UTF-16.
python3 -c 'import sys; sys.exit(sys.argv[2].encode("utf-16-le") not in open(sys.argv[1], "rb").read())' \
  "$tree/usr/bin/Zav_calc" "$id" || fail "Zav_calc does not set its desktop file name to $id"

if appstreamcli compose --no-net --no-color --origin zavcalc --print-report=full \
     --result-root="$scratch/compose" "$tree" >"$scratch/compose.log" 2>&1; then
  catalog=$scratch/compose/usr/share/swcatalog/xml/zavcalc.xml.gz
  icons=$(zcat "$catalog" 2>/dev/null | grep -c "<icon type=\"cached\"[^>]*>$id.png</icon>" || true)
  if [ "$icons" -ge 1 ] && [ -f "$scratch/compose/usr/share/swcatalog/icons/zavcalc/64x64/$id.png" ] &&
     ! grep -Eq '^ *[EW]: |error|warning' "$scratch/compose.log"; then
    ok "appstreamcli compose: the component with $icons cached icons"
  else
    fail "appstreamcli compose found no icon: $(cat "$scratch/compose.log")"
  fi
else
  fail "appstreamcli compose: $(cat "$scratch/compose.log")"
fi

# --- icons
python3 scripts/package_check.py icons "$tree" "$root" || failures=$((failures + 1))

# --- hardening of the packaged binaries (lintian checks the fortified calls)
programs=("$tree/usr/bin/Zav_calc")
programs+=("$tree/usr/bin/zavcalc-cli")
for program in "${programs[@]}"; do
  name=${program##*/}
  [ -f "$program" ] || continue
  problems=()
  header=$(readelf -h "$program") dynamic=$(readelf -d "$program")
  segments=$(readelf -lW "$program") symbols=$(readelf --dyn-syms -W "$program")
  grep -q 'Type: *DYN' <<<"$header" || problems+=("not position-independent")
  grep -q 'FLAGS_1.*NOW' <<<"$dynamic" || problems+=("no immediate binding (-z now)")
  grep -q GNU_RELRO <<<"$segments" || problems+=("no RELRO")
  grep -q '__stack_chk_fail' <<<"$symbols" || problems+=("no stack protector")
  # -fcf-protection puts ENDBR64 at the top of our functions. Debian's own start files
  # lack the mark, so the linker can't set the IBT property on any program here;
  # count the instructions instead.
  endbr=$(python3 -c 'import sys; print(open(sys.argv[1], "rb").read().count(b"\xf3\x0f\x1e\xfa"))' "$program")
  [ "$endbr" -ge 20 ] || problems+=("only $endbr ENDBR64 instructions (-fcf-protection)")
  if [ ${#problems[@]} -eq 0 ]; then
    ok "$name: PIE, RELRO, immediate binding, stack protector, $endbr ENDBR64"
  else
    fail "$name: $(printf '%s; ' "${problems[@]}")"
  fi
  libraries=$(ldd "$program")
  ! grep -q 'not found' <<<"$libraries" || fail "$name: $(grep 'not found' <<<"$libraries")"

done

# --- the programs, run from the unpacked package
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
if [ -x "$tree/usr/bin/zavcalc-cli" ]; then
  python3 scripts/package_check.py cli "$tree/usr/bin/zavcalc-cli" testing/known_answers.tsv ||
    failures=$((failures + 1))
  shown_version=$(echo "${changelog_version%-*}" | tr -d '~')
  version=$("$tree/usr/bin/zavcalc-cli" --version 2>&1 || true)
  [ "$version" = "zavcalc-cli $shown_version" ] ||
    fail "zavcalc-cli --version says '$version', not 'zavcalc-cli $shown_version'"
fi

app=$tree/usr/bin/Zav_calc
QT_QPA_PLATFORM=offscreen "$app" >"$scratch/offscreen.log" 2>&1 &
pid=$!
sleep 3
if kill -0 "$pid" 2>/dev/null; then
  # The offscreen platform takes no input, so the signal is the only way to end it.
  kill -TERM "$pid"
  status=0
  wait "$pid" || status=$?
  if [ "$status" -eq 143 ]; then ok "Zav_calc (offscreen) stays up until it is ended"
  else fail "Zav_calc (offscreen) ended with status $status on SIGTERM"; fi
else
  status=0
  wait "$pid" || status=$?
  fail "Zav_calc (offscreen) ended by itself with status $status: $(cat "$scratch/offscreen.log")"
fi
if xvfb-run -a bash "$root/scripts/package-check.sh" --close-under-x "$app" "$(desktop_key StartupWMClass)" "$scratch/x.log"; then
  ok "Zav_calc (X) shows its window, stays up, and File > Exit ends it with status 0"
else
  fail "Zav_calc under X: $(cat "$scratch/x.log")"
fi

windows_version=$(echo "${changelog_version%-*}" | tr -d '~')
check_windows_zip "${2:-build/package/zavcalc-cli-$windows_version-windows-x86_64.zip}" "$windows_version"

if [ "$failures" -ne 0 ]; then
  echo "== package check: $failures failed"
  exit 1
fi
echo "== package check: all passed"
