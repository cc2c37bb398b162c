#!/bin/sh
# render_check.sh PLAN_EXAMPLE DIR: writes the example plan into DIR, renders it with
# rsvg-convert and checks the picture: a PNG of the size the SVG states, not blank.
# Exit 77 (skipped) when rsvg-convert is not installed.
set -eu
example=$1
dir=$2
if ! command -v rsvg-convert >/dev/null 2>&1; then
  echo "SKIPPED: rsvg-convert is not installed (Debian package librsvg2-bin)"
  exit 77
fi
mkdir -p "$dir"
"$example" "$dir/plan.svg"
if command -v xmllint >/dev/null 2>&1; then
  xmllint --noout "$dir/plan.svg"
fi
rm -f "$dir/plan.png"
rsvg-convert --format png --output "$dir/plan.png" "$dir/plan.svg"
# The size the document states, and the PNG's (its IHDR chunk: width and height as
# big-endian 32-bit numbers at bytes 16 to 23).
want_width=$(sed -n 's/^<svg [^>]* width="\([0-9]*\)\(\.00\)\{0,1\}".*/\1/p' "$dir/plan.svg")
want_height=$(sed -n 's/^<svg [^>]* height="\([0-9]*\)\(\.00\)\{0,1\}".*/\1/p' "$dir/plan.svg")
set -- $(od -An -tu1 -j16 -N8 "$dir/plan.png")
width=$(( ($1 << 24) | ($2 << 16) | ($3 << 8) | $4 ))
height=$(( ($5 << 24) | ($6 << 16) | ($7 << 8) | $8 ))
echo "rendered $dir/plan.png: ${width}x${height}, the document states ${want_width}x${want_height}"
[ -n "$want_width" ] && [ "$width" = "$want_width" ] && [ "$height" = "$want_height" ] || {
  echo "FAILED: the picture's size is not the document's"; exit 1; }
# A blank picture compresses to almost nothing: the drawn one holds text and markers.
size=$(wc -c < "$dir/plan.png")
[ "$size" -gt 20000 ] || { echo "FAILED: the picture is only $size bytes: nothing drawn?"; exit 1; }
echo "OK: $size bytes"
