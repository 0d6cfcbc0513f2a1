#!/usr/bin/env bash
# Regenerates the README's pictures in docs/: runs the demo, then converts its
# bitmaps to PNG with ImageMagick (the program itself only ever writes BMP).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v convert >/dev/null || { echo "needs ImageMagick's convert (apt-get install imagemagick)" >&2; exit 1; }
tools/run-demo.sh >/dev/null
mkdir -p docs
for name in demo:overworld dungeon:dungeon cave:cave map-16bit:map-16bit; do
    bmp=build/demo/${name%%:*}.bmp
    png=docs/${name##*:}.png
    # -strip drops the time stamps, so an unchanged picture gives the same file.
    convert "$bmp" -strip "$png"
    echo "$png ($(stat -c %s "$png") bytes)"
done
