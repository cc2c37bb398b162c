#!/usr/bin/env bash
# Makes a release with `scripts/dev release` and checks it:
#  - build/release/ holds the six artefacts of the changelog's version, and
#    `sha256sum -c SHA256SUMS` passes;
#  - the same sources give the same bytes: every artefact is made a second time from
#    the same build (the Debian package by CPack, the Windows zip, the page folder by
#    web/generate.py, then the zips, the one-file page, the npm package and the sums)
#    and must equal the first, byte for byte. The compiled programs are not compiled
#    again: a second compile would take minutes, and their flags fix what could vary
#    (-ffile-prefix-map, SOURCE_DATE_EPOCH for strip);
#  - the page zip holds the page folder as built, and the host's _headers file;
#  - `npm install -g` of the npm package into a scratch prefix, offline, gives a
#    zavcalc-cli command that answers the known answers and prints the examples of the
#    README and of the package's own read-me.
# The pages themselves are tried in the browsers by the web stage (web/tests/run.sh).
#   scripts/release-check.sh     (scripts/dev test runs it after the web stage)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
release=$root/build/release
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "-- scripts/dev release"
bash "$root/scripts/dev" release

mapfile -t version < <(python3 "$root/packaging/release.py" version "$root/packaging/changelog")
debian=${version[0]} shown=${version[1]} npm=${version[2]}
export SOURCE_DATE_EPOCH=${version[3]}
expected=(SHA256SUMS "zavcalc-$shown.html" "zavcalc-cli-$npm.tgz" "zavcalc-cli-$shown-windows-x86_64.zip"
          "zavcalc-web-$shown.zip" "zavcalc_${debian}_amd64.deb")
status=0
fail() { echo "FAIL: $*"; status=1; }

echo "-- the artefacts and their sums (at ${SECONDS}s)"
got=$(cd "$release" && ls | LC_ALL=C sort)
want=$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
[ "$got" = "$want" ] || fail "build/release/ holds"$'\n'"$got"$'\n'"not"$'\n'"$want"
(cd "$release" && sha256sum -c SHA256SUMS) || fail "sha256sum -c SHA256SUMS"

echo "-- the same bytes a second time (at ${SECONDS}s)"
mkdir -p "$scratch/package" "$scratch/windows"
(cd "$root/build/package" && cpack --config CPackConfig.cmake -B "$scratch/package" >/dev/null)
rm -f "$root"/build/package/zavcalc-cli-*-windows-*.zip
cmake --build "$root/build/package-windows" -j2 --target windows_zip >/dev/null
/usr/bin/python3 "$root/web/generate.py" --source-dir "$root" --module-dir "$root/build/web-page/web" \
  --font /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf --out "$scratch/web"
diff -r "$root/build/web" "$scratch/web" >/dev/null || fail "web/generate.py made a different page folder"
python3 "$root/packaging/release.py" gather --source-dir "$root" --out "$scratch/release" \
  --deb "$(echo "$scratch"/package/zavcalc_*.deb)" \
  --windows-zip "$(echo "$root"/build/package/zavcalc-cli-*-windows-*.zip)" \
  --page "$scratch/web" --node-cli "$root/build/node/zavcalc-cli.js" >/dev/null
for name in "${expected[@]}"; do
  cmp -s "$release/$name" "$scratch/release/$name" || fail "$name differs the second time"
done
[ "$status" -eq 0 ] && echo "ok: all ${#expected[@]} files the same, byte for byte"

echo "-- the page zip (at ${SECONDS}s)"
mkdir "$scratch/unzipped"
(cd "$scratch/unzipped" && python3 -m zipfile -e "$release/zavcalc-web-$shown.zip" .)
cp "$root/packaging/web/_headers" "$scratch/web/_headers"
diff -r "$scratch/web" "$scratch/unzipped/zavcalc-web-$shown" || fail "the page zip is not the page folder and _headers"

echo "-- the npm package, installed (at ${SECONDS}s)"
npm install -g --prefix "$scratch/prefix" --offline --no-audit --no-fund --loglevel=error \
  "$release/zavcalc-cli-$npm.tgz" >/dev/null
[ -x "$scratch/prefix/bin/zavcalc-cli" ] || fail "npm install -g gave no zavcalc-cli command"
[ "$("$scratch/prefix/bin/zavcalc-cli" --version)" = "zavcalc-cli $shown" ] || fail "zavcalc-cli --version"
python3 "$root/scripts/package_check.py" cli "$scratch/prefix/bin/zavcalc-cli" "$root/testing/known_answers.tsv" || status=1
python3 "$root/scripts/readme_examples.py" "$root/README.md" "$scratch/prefix/bin" || status=1
python3 "$root/scripts/readme_examples.py" "$scratch/prefix/lib/node_modules/zavcalc-cli/README.md" \
  "$scratch/prefix/bin" || status=1

[ "$status" -eq 0 ] && echo "release check: all passed in ${SECONDS}s" || echo "release check: FAILED"
exit "$status"
