#!/usr/bin/env bash
# Shows Norvane's windows on a real X server with a window manager (Xvfb and
# openbox in its stock configuration), checks that the frame of every window
# is centred on the screen's work area, and saves a picture of each: a box of
# the start-up, the idle main window (and its status log with the focus), both
# dialogs (twice each), the About box, the main window during a read session
# and after one that kept a generation, the start box of a port with no
# device, the box of a full disk (as root),
# and the dialog of generations (its differences, with the files alike too,
# and a folder of 300 missing files, its differences and its check, and the
# box of "Otwórz folder" with nothing to open folders with), and a read session
# whose device falls silent: its retries, then its time-out with the window
# minimised, which must ask for attention. The device simulator runs on a
# pseudo-terminal. It fails when a frame's centre is off by more than the
# tolerance, or when the minimised window does not ask for attention.
#
#   tools/screenshots.sh [--build DIR] [--out FOLDER] [--tolerance PX] [--docs]
#
#   --build DIR      the build folder (default: build); the program and the
#                    simulator are built there first
#   --out FOLDER     where the pictures go (default: DIR/screenshots)
#   --tolerance PX   how far a centre may be off (default: 2)
#   --docs           also copy the picture of the session to docs/ for the README
#
# Needs the Debian packages xvfb, xauth, openbox, xdotool, imagemagick and
# x11-utils.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

build="$root/build"
out=""
tolerance=2
docs=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$(realpath -m "$2")"; shift 2 ;;
    --out) out="$(realpath -m "$2")"; shift 2 ;;
    --tolerance) tolerance="$2"; shift 2 ;;
    --docs) docs=1; shift ;;
    *) echo "screenshots: unknown option $1 (see the head of $0)" >&2; exit 2 ;;
  esac
done
[ -n "$out" ] || out="$build/screenshots"

. "$root/tools/x-session.sh"
require_x_tools screenshots

build_program_and_device "$root" "$build"
program_binary="$build/program/norvane"
device="$build/tools/norvane-device/norvane-device"

make_work_folder

start_x_session "$work" pids

# The program with its settings file beside it; COM1 is the simulator's
# pseudo-terminal. StopBits holds no number, so that start-up shows its box.
mkdir -p "$work/program" "$work/kasa" "$out"
cp "$program_binary" "$work/program/norvane"
line="$work/line"
cat > "$work/program/kestro.ini" << EOF
[Com]
PortNo=1
BaudRate=4800
DataBits=8
Parity=E
StopBits=1x
[Settings]
DefaultDir=$work/kasa
[Ports]
COM1=$line
EOF

failures=0
read -r work_x work_y work_w work_h < <(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,/ /g' | awk '{print $1, $2, $3, $4}')

# The newest visible window with exactly this caption, other than the ones given.
window_named() {
  local caption="$1" id
  shift
  for _ in $(seq 100); do
    for id in $(xdotool search --onlyvisible --name "^${caption}\$" 2> /dev/null | sort -rn); do
      case " $* " in *" $id "*) continue ;; esac
      echo "$id"
      return 0
    done
    sleep 0.05
  done
  echo "screenshots: no window \"$caption\" came up" >&2
  return 1
}

# The frame of a window as the window manager drew it: "x y width height".
frame_of() {
  local id="$1" x y w h extents
  read -r x y w h < <(xwininfo -id "$id" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
    /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}')
  extents=$(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ,)
  # shellcheck disable=SC2086
  set -- ${extents:-0 0 0 0}
  echo "$((x - $1)) $((y - $3)) $((w + $1 + $2)) $((h + $3 + $4))"
}

# Waits for the window manager to have framed the window and for the program to
# have placed it, checks the frame's centre and saves the picture of the frame.
# With a fourth argument, "over-owner", the centre is not checked: a box of a
# session goes where Qt puts it over its visible owner.
check_and_shoot() {
  local id="$1" what="$2" picture="$3" placed="${4:-}" fx fy fw fh dx dy verdict
  for _ in $(seq 100); do
    xprop -id "$id" _NET_FRAME_EXTENTS 2> /dev/null | grep -q '=' && break
    sleep 0.05
  done
  sleep 0.5
  read -r fx fy fw fh < <(frame_of "$id")
  # Twice the offsets, to stay in whole numbers.
  dx=$((2 * fx + fw - 2 * work_x - work_w))
  dy=$((2 * fy + fh - 2 * work_y - work_h))
  verdict=ok
  if [ "$placed" = over-owner ]; then
    verdict="over its owner"
  elif [ "${dx#-}" -gt $((2 * tolerance)) ] || [ "${dy#-}" -gt $((2 * tolerance)) ]; then
    verdict="OFF CENTRE"
    failures=$((failures + 1))
  fi
  printf '%-34s frame %4d,%-4d %3dx%-3d  centre off by %5.1f,%5.1f px  %s\n' "$what" "$fx" "$fy" \
    "$fw" "$fh" "$(awk -v d="$dx" 'BEGIN {print d / 2}')" "$(awk -v d="$dy" 'BEGIN {print d / 2}')" "$verdict"
  shoot_frame "$id" "$picture"
}

# Saves the picture of a window's frame as the screen shows it now, with
# whatever lies on top of it.
shoot_frame() {
  local fx fy fw fh
  read -r fx fy fw fh < <(frame_of "$1")
  import -window root "$work/screen.png"
  convert "$work/screen.png" -crop "${fw}x${fh}+${fx}+${fy}" +repage "$out/$2"
}

# Picks the first item of a menu of the main window: a click opens the first
# menu ("Plik"), Down makes its first item active, and the arrow keys move on
# to the other menus with their first item active.
pick_first_item() {
  local main="$1" menu_moves="${2:-Down}"
  xdotool mousemove --window "$main" 12 10 click 1
  sleep 0.3
  # shellcheck disable=SC2086
  xdotool key --delay 80 $menu_moves Return
}

# The fixed-size dialogs must not be maximised: the window manager allows no
# maximise action on them, and a double click on the title bar (openbox's way
# to maximise) leaves the frame as it was.
check_no_maximise() {
  local id="$1" what="$2" before after fx fy fw
  if xprop -id "$id" _NET_WM_ALLOWED_ACTIONS | grep -q 'MAXIMIZE'; then
    echo "$what: the window manager offers to maximise it" >&2
    failures=$((failures + 1))
  fi
  before=$(frame_of "$id")
  read -r fx fy fw _ <<< "$before"
  xdotool mousemove $((fx + fw / 2)) $((fy + 8)) click --repeat 2 --delay 80 1
  sleep 0.5
  after=$(frame_of "$id")
  if [ "$after" != "$before" ]; then
    echo "$what: a double click on the title bar changed its frame from $before to $after" >&2
    failures=$((failures + 1))
  fi
}

close_with_escape() {
  local id="$1"
  xdotool key Escape
  for _ in $(seq 100); do
    xwininfo -id "$id" 2> /dev/null | grep -q 'IsViewable' || return 0
    sleep 0.05
  done
  echo "screenshots: Escape did not close the window" >&2
  failures=$((failures + 1))
}

(cd "$work/program" && exec ./norvane > "$work/norvane.log" 2>&1) &
pids+=($!)

box=$(window_named "Quillmark Norvane")
check_and_shoot "$box" "start-up box (no number)" startup-box.png
xdotool key Return

main=$(window_named "Quillmark Norvane" "$box")
check_and_shoot "$main" "main window, idle" main-idle.png
# Tab takes the focus to the status log, whose frame shows it; Shift+Tab back.
xdotool key Tab
sleep 0.3
shoot_frame "$main" main-log-focus.png
xdotool key shift+Tab

for showing in 1 2; do
  pick_first_item "$main" "Right Right"
  dialog=$(window_named "Ustawienia portu szeregowego")
  check_and_shoot "$dialog" "port dialog, showing $showing" "port-dialog-$showing.png"
  check_no_maximise "$dialog" "port dialog, showing $showing"
  close_with_escape "$dialog"
done

for showing in 1 2; do
  # From the working-folder box, which has the first focus, Tab reaches "...".
  xdotool key --delay 80 Tab Tab Tab space
  dialog=$(window_named "Przeglądanie w poszukiwaniu folderu")
  check_and_shoot "$dialog" "folder dialog, showing $showing" "folder-dialog-$showing.png"
  check_no_maximise "$dialog" "folder dialog, showing $showing"
  close_with_escape "$dialog"
  # Back to the first focus for the next round.
  xdotool key Tab
done

pick_first_item "$main" "Left"
about=$(window_named "Quillmark Norvane" "$main" "$box")
check_and_shoot "$about" "About box" about-box.png
close_with_escape "$about"

# Ends the program by "Zamknij" (below "Otwórz folder roboczy"), changes its
# settings file by the sed expression $1 and starts it again as main.
restart_program() {
  pick_first_item "$main" "Down Down"
  wait "${pids[-1]}" || true
  sed -i "$1" "$work/program/kestro.ini"
  (cd "$work/program" && exec ./norvane >> "$work/norvane.log" 2>&1) &
  pids+=($!)
  main=$(window_named "Quillmark Norvane")
}

# A start as the operator makes it every day: good settings, and the session
# started before anything else is touched.
restart_program 's/^StopBits=1x$/StopBits=1/'

# A read session: the device saves eight files at 4800 baud, its bytes paced
# as a UART hands them over; the picture is taken once three have arrived.
"$device" save --pty "$line" --wait-open 30000 --generate 8 --baud 4800 --line uart --quiet \
  > "$work/device.log" 2>&1 &
simulator=$!
pids+=($simulator)
for _ in $(seq 100); do [ -L "$line" ] && break; sleep 0.05; done
pick_first_item "$main" "Right"
for _ in $(seq 600); do
  [ "$(find "$work/kasa" -maxdepth 1 -type f -name '*.[0-9A-F][0-9A-F]' | wc -l)" -ge 3 ] && break
  sleep 0.05
done
if ! kill -0 "$simulator" 2> /dev/null; then
  echo "screenshots: the session ended before its picture was taken" >&2
  cat "$work/device.log" >&2
  failures=$((failures + 1))
fi
check_and_shoot "$main" "main window, read session" main-session.png

# Runs the simulator's save of a generated set to its end; Odczyt is picked
# from the menu once its line is there, and the old-data question answered.
save_session() {
  local seed="$1" files="$2"
  "$device" save --pty "$line" --wait-open 30000 --generate "$files" --seed "$seed" --baud 4800 --quiet \
    > "$work/device.log" 2>&1 &
  local saving=$!
  for _ in $(seq 100); do [ -L "$line" ] && break; sleep 0.05; done
  pick_first_item "$main" "Right"
  window_named "Nadpisywanie plików" > /dev/null && xdotool key Return
  if ! timeout 120 tail --pid="$saving" -f /dev/null; then
    echo "screenshots: the session of seed $seed did not end" >&2
    failures=$((failures + 1))
  fi
}
reset_session() {
  pick_first_item "$main" "Right Down Down"
  sleep 0.3
}

# Three more read sessions of other sets into the same folder: each keeps the
# set before it as a generation, and its last status line says where.
wait "$simulator" || true
reset_session
for seed in 2 3 4; do
  save_session "$seed" 2
  [ "$seed" -eq 4 ] || reset_session
done
check_and_shoot "$main" "main window, generation kept" main-generation-kept.png
reset_session

# "Poprzednie kopie..." with the three generations, the newest selected and
# its files against the folder's below; then with the files alike too.
pick_first_item "$main" "Right Right Down Down"
history=$(window_named "Poprzednie kopie")
xdotool key Down
check_and_shoot "$history" "history dialog" history-dialog.png
# From the list, Tab reaches the differences, then "Pokaż pliki bez zmian".
xdotool key --delay 80 Tab Tab space
check_and_shoot "$history" "history dialog, files alike too" history-dialog-unchanged.png
close_with_escape "$history"

# A folder whose 300 data files are all gone: the newest generation's
# differences and its check (its own files gone too) each fill a list that
# scrolls, and the dialog stays as it was.
many="$work/kasa300"
for stamp in 20261224T081203Z 20261225T162900Z; do
  mkdir -p "$many/.norvane/history/$stamp"
  for i in $(seq 0 299); do
    printf 'slot %d of %s\n' "$i" "$stamp" > "$many/.norvane/history/$stamp/$(printf '1A2B%04X.01' "$i")"
  done
  (cd "$many/.norvane/history/$stamp" && sha256sum -- *.01 > SHA256SUMS)
done
rm "$many/.norvane/history/20261225T162900Z/"*.01
restart_program "s|^DefaultDir=.*|DefaultDir=$many|"
pick_first_item "$main" "Right Right Down Down"
history=$(window_named "Poprzednie kopie")
# Down and back Up: the newest is selected.
xdotool key --delay 80 Down Up
check_and_shoot "$history" "history dialog, 300 files missing" history-dialog-300.png
# The differences, the box, then "Przywróć" and "Sprawdź" ("Przywróć plik"
# waits for a file to be selected).
xdotool key --delay 80 Tab Tab Tab Tab space
check_and_shoot "$history" "history dialog, 300 files checked" history-dialog-300-check.png
# From "Sprawdź", past "Usuń", to "Otwórz folder": this desktop has nothing to
# open a folder with, and a box over the dialog says so (where Qt puts a box
# over its owner, so its centre is not checked).
xdotool key --delay 80 Tab Tab space
window_named "Quillmark Norvane" "$main" > /dev/null
sleep 0.5
shoot_frame "$history" history-open-folder-failure.png
echo "history dialog, open folder fails: its box shown"
xdotool key Return
close_with_escape "$history"

# The start box when nothing is at the path COM1 leads to: the kind of
# failure on its first line, the cause below it.
restart_program "s|^COM1=.*|COM1=$work/no-such-tty|"
pick_first_item "$main" "Right"
box=$(window_named "Błąd otwarcia COM")
check_and_shoot "$box" "port box, no device" port-box-no-device.png over-owner
xdotool key Return

# The box of a full disk: the working folder on a file system of two pages,
# which the first file of more than one page overflows. Mounting it needs root.
if [ "$(id -u)" -eq 0 ]; then
  full="$work/full"
  mkdir -p "$full"
  mount -t tmpfs -o size=8k tmpfs "$full"
  restart_program "s|^COM1=.*|COM1=$line|; s|^DefaultDir=.*|DefaultDir=$full|"
  "$device" save --pty "$line" --wait-open 30000 --generate 3 --seed 5 --baud 38400 --quiet \
    > "$work/device.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -L "$line" ] && break; sleep 0.05; done
  pick_first_item "$main" "Right"
  box=$(window_named "Quillmark Norvane" "$main")
  check_and_shoot "$box" "disk-full box" disk-full-box.png over-owner
  xdotool key Return
  check_and_shoot "$main" "main window after a full disk" main-disk-full.png
  reset_session
  pick_first_item "$main" "Down Down"
  wait "${pids[-2]}" || true
  umount "$full"
  # The program again, on the line, in a working folder with no old files.
  mkdir -p "$work/silent"
  sed -i "s|^DefaultDir=.*|DefaultDir=$work/silent|" "$work/program/kestro.ini"
  (cd "$work/program" && exec ./norvane >> "$work/norvane.log" 2>&1) &
  pids+=($!)
  main=$(window_named "Quillmark Norvane")
else
  echo "disk-full box: not shown (mounting a small file system needs root)"
  mkdir -p "$work/silent"
  restart_program "s|^COM1=.*|COM1=$line|; s|^DefaultDir=.*|DefaultDir=$work/silent|"
fi
# A device that falls silent in the middle of a file: the status log counts
# the time-out's retries; the window, minimised meanwhile, asks for attention
# at the time-out and shows what to do next once it is brought back.
"$device" save --pty "$line" --wait-open 30000 --generate 2 --seed 6 --silent-after 2 --baud 4800 --quiet \
  > "$work/device.log" 2>&1 &
silent=$!
pids+=($silent)
for _ in $(seq 100); do [ -L "$line" ] && break; sleep 0.05; done
pick_first_item "$main" "Right"
sleep 5
check_and_shoot "$main" "main window, time-out retries" main-timeout-retries.png
xdotool windowminimize "$main"
if ! timeout 30 tail --pid="$silent" -f /dev/null; then
  echo "screenshots: the silent device's session did not end" >&2
  failures=$((failures + 1))
fi
sleep 0.5
if xprop -id "$main" _NET_WM_STATE | grep -q _NET_WM_STATE_DEMANDS_ATTENTION; then
  echo "main window, minimised at the time-out: asks for attention"
else
  echo "screenshots: the minimised window did not ask for attention at the time-out" >&2
  failures=$((failures + 1))
fi
xdotool windowactivate "$main"
sleep 0.5
check_and_shoot "$main" "main window, time-out" main-timeout.png

if [ "$docs" -eq 1 ]; then
  cp "$out/main-session.png" "$root/docs/norvane-session.png"
  echo "docs/norvane-session.png updated"
fi
echo "pictures in $out"
if [ "$failures" -gt 0 ]; then
  echo "screenshots: $failures check(s) failed" >&2
  exit 1
fi
