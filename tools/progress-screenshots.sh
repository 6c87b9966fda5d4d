#!/usr/bin/env bash
# Takes a series of pictures of Norvane's main window on a real X server (Xvfb
# and openbox) while the device simulator saves many files to it as fast as
# the program answers, and checks that the progress bar is drawn in every
# picture taken during the transfer. It also tells in how many pictures the
# two logs show their scroll bars. Fails when a picture lacks the bar or when
# the transfer was over before enough pictures were taken.
#
#   tools/progress-screenshots.sh [--build DIR] [--out FOLDER] [--files N] [--shots N]
#
#   --build DIR    the build folder (default: build); the program and the
#                  simulator are built there first
#   --out FOLDER   where the pictures go (default: DIR/progress-screenshots)
#   --files N      files the device saves (default: 1000, at most 1000)
#   --shots N      pictures the transfer must last for (default: 10)
#
# Needs the Debian packages xvfb, xauth, openbox, xdotool, imagemagick and
# x11-utils.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

build="$root/build"
out=""
files=1000
min_shots=10
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$(realpath -m "$2")"; shift 2 ;;
    --out) out="$(realpath -m "$2")"; shift 2 ;;
    --files) files="$2"; shift 2 ;;
    --shots) min_shots="$2"; shift 2 ;;
    *) echo "progress-screenshots: unknown option $1 (see the head of $0)" >&2; exit 2 ;;
  esac
done
[ -n "$out" ] || out="$build/progress-screenshots"

. "$root/tools/x-session.sh"
require_x_tools progress-screenshots

build_program_and_device "$root" "$build"
device="$build/tools/norvane-device/norvane-device"

make_work_folder

start_x_session "$work" pids

# The program with its settings file beside it; COM1 is the simulator's pseudo-terminal.
mkdir -p "$work/program" "$work/folder"
rm -rf "$out"
mkdir -p "$out"
cp "$build/program/norvane" "$work/program/norvane"
line="$work/line"
cat > "$work/program/kestro.ini" << EOF
[Com]
PortNo=1
BaudRate=19200
DataBits=8
Parity=E
StopBits=1
[Settings]
DefaultDir=$work/folder
[Ports]
COM1=$line
EOF
(cd "$work/program" && exec ./norvane > "$work/norvane.log" 2>&1) &
pids+=($!)

main=""
for _ in $(seq 100); do
  main=$(xdotool search --onlyvisible --name '^Quillmark Norvane$' 2> /dev/null | head -1) && [ -n "$main" ] && break
  sleep 0.05
done
[ -n "$main" ] || { echo "progress-screenshots: the main window did not come up" >&2; exit 1; }
sleep 0.5

# Where the controls lie in a picture of the window: the client area is the
# window less the menu bar above it, 448 x 359.
height=$(xwininfo -id "$main" | awk '/Height:/ {print $2}')
top=$((height - 359))
bar="233x16+16+$((top + 328))"
# A thin strip down the middle of where each log's scroll bar goes.
status_scroll="4x150+$((16 + 233 - 10))+$((top + 96 + 30))"
record_scroll="4x150+$((256 + 177 - 10))+$((top + 96 + 30))"
# The number of colours in a part of a picture: one where nothing is drawn but background.
colours() { convert "$1" -crop "$2" +repage -format '%k' info:; }

"$device" save --pty "$line" --wait-open 30000 --generate "$files" --quiet > "$work/device.log" 2>&1 &
simulator=$!
pids+=($simulator)
for _ in $(seq 100); do [ -L "$line" ] && break; sleep 0.05; done

# "Odczyt" in the "Akcja" menu: a click opens the first menu, Right the next one.
xdotool mousemove --window "$main" 12 10 click 1
sleep 0.3
xdotool key Right Return

# The transfer runs until the last file is complete; the session ends with it
# and the bar goes.
stored() { find "$work/folder" -maxdepth 1 -type f -name '*.[0-9A-F][0-9A-F]' | wc -l; }
shots=0
while kill -0 "$simulator" 2> /dev/null && [ "$(stored)" -lt "$files" ]; do
  shots=$((shots + 1))
  import -window "$main" "$out/shot-$(printf '%03d' "$shots").png"
done
wait "$simulator" || { echo "progress-screenshots: the device failed:" >&2; cat "$work/device.log" >&2; exit 1; }
# The last picture may have been taken as the session ended.
if [ "$shots" -gt 0 ]; then
  rm -f "$out/shot-$(printf '%03d' "$shots").png"
  shots=$((shots - 1))
fi

missing=0
status_bars=0
record_bars=0
for picture in "$out"/shot-*.png; do
  [ -e "$picture" ] || continue
  if [ "$(colours "$picture" "$bar")" -lt 3 ]; then
    echo "no progress bar in $(basename "$picture")"
    missing=$((missing + 1))
  fi
  [ "$(colours "$picture" "$status_scroll")" -ge 3 ] && status_bars=$((status_bars + 1))
  [ "$(colours "$picture" "$record_scroll")" -ge 3 ] && record_bars=$((record_bars + 1))
done
echo "pictures during the transfer: $shots; progress bar drawn in $((shots - missing)); scroll bars drawn: status log $status_bars, record log $record_bars"
echo "pictures in $out"
if [ "$shots" -lt "$min_shots" ]; then
  echo "progress-screenshots: the transfer lasted for $shots pictures only, $min_shots needed" >&2
  exit 1
fi
if [ "$missing" -gt 0 ]; then
  echo "progress-screenshots: the progress bar is missing from $missing picture(s)" >&2
  exit 1
fi
