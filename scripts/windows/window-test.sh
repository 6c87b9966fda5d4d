#!/usr/bin/env bash
# The Windows program's window under wine (scripts/windows/wine.sh) on an X
# server of its own (Xvfb, with openbox as the window manager), driven by keys
# as an operator drives it: two read sessions against the Linux device
# simulator on a pseudo-terminal (F5; the second one answers the old-data
# question with Enter, so the first set is kept as a generation), the port
# dialog (Ctrl+P) with a COM14 device in its list, the history dialog
# (Alt+U, K), and Ctrl+Q. Screenshots of the window and of both dialogs go to
# the folder given.
#
# Usage: scripts/windows/window-test.sh --program FOLDER --device NORVANE_DEVICE [--screenshots DIR]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program="" device="" shots=""
while [ $# -gt 0 ]; do
  case $1 in
    --program) program=$2; shift ;;
    --device) device=$2; shift ;;
    --screenshots) shots=$2; shift ;;
    *) echo "usage: $0 --program FOLDER --device NORVANE_DEVICE [--screenshots DIR]" >&2; exit 2 ;;
  esac
  shift
done
[ -f "$program/norvane.exe" ] && [ -x "$device" ] ||
  { echo "usage: $0 --program FOLDER --device NORVANE_DEVICE [--screenshots DIR]" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/norvane-window.XXXXXX")
prefix=$scratch/prefix
link=$scratch/line
# The working folder as a technician would have it, C:\kasa in the prefix.
work=$prefix/drive_c/kasa
pids=()
end() {
  local pid
  for pid in ${pids[@]+"${pids[@]}"}; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap end EXIT

passed=0 failed=0
pass() { printf 'PASS  %s\n' "$1"; passed=$((passed + 1)); }
fail() { printf 'FAIL  %s\n' "$1"; failed=$((failed + 1)); }

# The portable program, its settings beside it: COM1 at 19200 8E1 and the
# working folder.
cp -a "$program" "$scratch/Norvane"
printf '[Com]\r\nPortNo=1\r\nBaudRate=19200\r\nDataBits=8\r\nParity=E\r\nStopBits=1\r\n[Settings]\r\nDefaultDir=C:\\kasa\r\n' \
  >"$scratch/Norvane/kestro.ini"

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
pids+=($!)
for _ in $(seq 1 500); do [ -s "$scratch/display" ] && break; sleep 0.01; done
export DISPLAY=:$(cat "$scratch/display")
openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
pids+=($!)

start_device() {
  rm -f "$link"
  "$device" save --pty "$link" --baud 19200 --line usb --wait-open 120000 --quiet "$@" >>"$scratch/device.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 500); do [ -L "$link" ] && return; sleep 0.01; done
}

# The window whose title is $1, once it is shown.
window() {
  local id
  for _ in $(seq 1 300); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.1
  done
  return 1
}

key() {
  local id=$1
  shift
  xdotool windowactivate --sync "$id" key --clearmodifiers "$@"
}

# The screen as it is, cut to what is drawn on it: the window and what is open
# over it (a drop-down list is a window of its own).
shot() {
  [ -z "$shots" ] || { mkdir -p "$shots" && import -window root "$scratch/screen.png" &&
    convert "$scratch/screen.png" -trim +repage "$shots/$1.png"; }
}

# Every file the device sent, byte for byte in the working folder.
received() {
  local f
  for f in "$1"/*; do
    cmp -s "$f" "$work/$(basename "$f")" || return 1
  done
}
wait_received() {
  for _ in $(seq 1 600); do
    received "$1" && return 0
    sleep 0.1
  done
  return 1
}

start_device --generate 4 --seed 3 --out "$scratch/first"
"$here/wine.sh" --prefix "$prefix" --display --com1 "$link" --port "COM14=$link" \
  "$scratch/Norvane/norvane.exe" >"$scratch/window.log" 2>&1 &
run=$!
pids+=($run)

main=$(window "Quillmark Norvane") || { fail "the window shows"; echo "$passed passed, $failed failed"; exit 1; }
pass "the window shows"
mkdir -p "$work"

key "$main" F5
if wait_received "$scratch/first"; then pass "F5: a read session, every file byte for byte"; else fail "F5: a read session, every file byte for byte"; fi
sleep 1
shot window

key "$main" F8
start_device --generate 2 --seed 4 --out "$scratch/second"
key "$main" F5
if question=$(window "Nadpisywanie plików"); then
  pass "F5 in a folder with data files: the old-data question"
  key "$question" Return
else
  fail "F5 in a folder with data files: the old-data question"
fi
if wait_received "$scratch/second"; then pass "Enter: the second read session, every file byte for byte"; else fail "Enter: the second read session, every file byte for byte"; fi
generations=$(find "$work/.norvane/history" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | wc -l)
[ "$generations" -eq 1 ] && pass "the first set kept as a generation" || fail "the first set kept as a generation ($generations)"

key "$main" F8
key "$main" ctrl+p
if dialog=$(window "Ustawienia portu szeregowego"); then
  pass "Ctrl+P: the port dialog"
  # The device list: its arrow, then the COM14 line.
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  xdotool mousemove --window "$dialog" $((WIDTH - 18)) $((HEIGHT - 98)) click 1
  sleep 1
  shot port-dialog
  key "$dialog" Escape
  key "$dialog" Escape
else
  fail "Ctrl+P: the port dialog"
fi

key "$main" alt+u
sleep 0.5
xdotool key k
if history=$(window "Poprzednie kopie"); then
  pass "Alt+U, K: the history dialog"
  sleep 1
  shot history-dialog
  key "$history" Escape
else
  fail "Alt+U, K: the history dialog"
fi

key "$main" ctrl+q
for _ in $(seq 1 100); do
  xdotool search --onlyvisible --name "^Quillmark Norvane\$" >/dev/null 2>&1 || break
  sleep 0.1
done
if xdotool search --onlyvisible --name "^Quillmark Norvane\$" >/dev/null 2>&1; then
  fail "Ctrl+Q: the window closes"
else
  pass "Ctrl+Q: the window closes"
fi
# The process ends, or is ended with its prefix.
for _ in $(seq 1 150); do kill -0 "$run" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$run" 2>/dev/null; then
  echo "WARN  the window's process did not end after Ctrl+Q: ended with its prefix" >&2
  WINEPREFIX=$prefix "${NORVANE_WINE:-$("$here/wine-build.sh" --path)}/lib/wine/wineserver" -k >/dev/null 2>&1 || true
fi
wait "$run" 2>/dev/null || true

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
