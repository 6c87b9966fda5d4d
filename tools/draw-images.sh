#!/usr/bin/env bash
# Renders the application icon and draws the toolbar images into app/images
# with ImageMagick. The PNG files are committed; run this only to change them.
set -euo pipefail
out="$(dirname "$0")/../app/images"
mkdir -p "$out"

# Application icon: drawn as a vector in norvane.svg, rendered here at every
# size a desktop or the window asks for (librsvg2-bin).
for size in 16 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" "$out/norvane.svg" --output "$out/norvane-$size.png"
done

# Toolbar: 0 down arrow, 1 up arrow (blue-green), 2 red circular arrow, 3 plug on a cable.
convert -size 16x16 xc:none -fill '#12a19a' -stroke '#0b5f5b' -strokewidth 1 \
  -draw 'polygon 5,1 10,1 10,8 14,8 7.5,15 1,8 5,8' "$out/read.png"
convert "$out/read.png" -flip "$out/write.png"
convert -size 16x16 xc:none -fill none -stroke '#d42020' -strokewidth 2.2 \
  -draw 'arc 2,3 13,14 0,265' \
  -fill '#d42020' -stroke '#d42020' -strokewidth 1 -draw 'polygon 7,0 12.5,3.5 7,7' "$out/reset.png"
convert -size 16x16 xc:none \
  -fill none -stroke '#303030' -strokewidth 1.5 -draw 'bezier 1,15 2,9 6,13 7,9' \
  -fill '#5a5a5a' -stroke '#202020' -strokewidth 1 -draw 'roundrectangle 5,5 11,10 1,1' \
  -stroke '#a0a0a0' -strokewidth 1.5 -draw 'line 9,5 12,2' -draw 'line 11,7 14,4' "$out/port.png"
