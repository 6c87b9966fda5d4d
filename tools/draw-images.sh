#!/usr/bin/env bash
# Draws the application icon and the toolbar images into app/images with
# ImageMagick. The PNG files are committed; run this only to change them.
set -euo pipefail
out="$(dirname "$0")/../app/images"
mkdir -p "$out"

# Application icon: a green triangle pointing down, in horizontal stripes.
convert -size 32x32 xc:none -fill '#0a8f2a' -stroke '#05501a' -strokewidth 1 \
  -draw 'polygon 2,4 29,4 15.5,29' "$out/tri.png"
convert -size 32x32 xc:none -fill '#7ee08f' \
  -draw 'rectangle 0,6 31,7' -draw 'rectangle 0,10 31,11' -draw 'rectangle 0,14 31,15' \
  -draw 'rectangle 0,18 31,19' -draw 'rectangle 0,22 31,23' "$out/stripes.png"
convert "$out/stripes.png" "$out/tri.png" -compose DstIn -composite "$out/stripes-in.png"
convert "$out/tri.png" "$out/stripes-in.png" -compose Over -composite -colors 256 "$out/norvane.png"
rm -f "$out/tri.png" "$out/stripes.png" "$out/stripes-in.png"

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
