#!/usr/bin/env bash
# The Windows program end to end over a real line: the Linux device simulator
# on a pseudo-terminal, wine's COM1 pointed at it (scripts/windows/wine.sh), and
# norvane.com read and write against it. Every file byte for byte at 9600 and
# 38400 baud 8E1, with the USB line model and with a pause after the sixth byte
# of every frame; the line settings as wine hands them to the pseudo-terminal
# (its termios flags: a pseudo-terminal carries bytes the same whatever they
# say); a line lost in the middle of a file keeps the old copy of that file.
#
# Usage: scripts/windows/e2e.sh --program FOLDER --device NORVANE_DEVICE
#   --program  the Windows program folder (norvane.com with its DLLs)
#   --device   the Linux build of the simulator, norvane-device
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=session-run.sh
. "$here/session-run.sh"
program="" device=""
while [ $# -gt 0 ]; do
  case $1 in
    --program) program=$2; shift ;;
    --device) device=$2; shift ;;
    *) echo "usage: $0 --program FOLDER --device NORVANE_DEVICE" >&2; exit 2 ;;
  esac
  shift
done
[ -f "$program/norvane.com" ] && [ -x "$device" ] ||
  { echo "usage: $0 --program FOLDER --device NORVANE_DEVICE" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/norvane-e2e.XXXXXX")
prefix=$scratch/prefix
link=$scratch/line
simulator=""
end() {
  [ -z "$simulator" ] || kill "$simulator" 2>/dev/null || true
  [ -n "${NORVANE_E2E_KEEP:-}" ] || rm -rf "$scratch"
}
trap end EXIT

passed=0 failed=0
pass() { printf 'PASS  %s\n' "$1"; passed=$((passed + 1)); }
fail() { printf 'FAIL  %s: %s\n' "$1" "$2"; failed=$((failed + 1)); }

# The simulator on its pseudo-terminal behind the link, started in the background.
start_device() {
  local log=$1
  shift
  rm -f "$link"
  "$device" "$@" --pty "$link" --wait-open 120000 --quiet >"$log" 2>&1 &
  simulator=$!
  for _ in $(seq 1 500); do
    [ -L "$link" ] && return
    sleep 0.01
  done
  echo "the simulator made no line:" >&2
  cat "$log" >&2
  exit 1
}

end_device() {
  local status=0
  wait "$simulator" || status=$?
  simulator=""
  return $status
}

# The termios flags of the line once the program's port has it (echo off),
# while the session runs.
watch_line() {
  local out=$1 settings
  for _ in $(seq 1 3000); do
    settings=$(stty -F "$link" -a 2>/dev/null) || true
    if printf '%s' "$settings" | grep -qw -- -echo; then
      printf '%s\n' "$settings" >"$out"
      return
    fi
    sleep 0.01
  done
}

# "speed 9600 baud; ... inpck ... -parodd ... -cstopb" for SPEED PARITY STOPBITS.
check_line() {
  local name=$1 settings=$2 speed=$3 parity=$4 stop=$5 want
  [ -s "$settings" ] || { fail "$name line settings" "the program's port never took the line"; return; }
  want=("speed $speed baud")
  case $parity in
    E) want+=(" inpck" " -parodd") ;;
    O) want+=(" inpck" " parodd") ;;
    N) want+=(" -inpck") ;;
  esac
  [ "$stop" = 2 ] && want+=(" cstopb") || want+=(" -cstopb")
  local flags=" $(tr '\n;' '  ' <"$settings") " w
  for w in "${want[@]}"; do
    case $flags in
      *"$w "*) ;;
      *) fail "$name line settings" "no '${w# }' in: $(cat "$settings")"; return ;;
    esac
  done
  pass "$name line settings ($speed ${parity} $stop: ${want[*]# })"
}

# Every data file the device must have stored, the same byte for byte, and no other.
same_files() {
  local name=$1 expected=$2 actual=$3 f bad=""
  for f in "$expected"/*; do
    cmp -s "$f" "$actual/$(basename "$f")" || bad="$bad $(basename "$f")"
  done
  for f in "$actual"/*; do
    [ -e "$expected/$(basename "$f")" ] || bad="$bad +$(basename "$f")"
  done
  if [ -z "$bad" ] && [ -n "$(ls "$expected")" ]; then
    pass "$name: $(ls "$expected" | wc -l) files byte for byte"
  else
    fail "$name" "differs:$bad"
  fi
}

# norvane OUT ERR ARGUMENTS...: one command of the program on COM1, the line.
norvane() {
  local out=$1 err=$2
  shift 2
  session_run "$prefix" "$out" "$err" --com1 "$link" "$program/norvane.com" "$@"
}

# One read session and one write session of the same files over one line.
round_trip() {
  local name=$1 baud=$2 parity=$3 stop=$4
  shift 4
  local line_options=("$@") dir=$scratch/$name
  mkdir -p "$dir/work" "$dir/received"
  local format=(--baud "$baud" --data-bits 8 --parity "$parity" --stop-bits "$stop")

  start_device "$dir/save.log" save --generate 3 --seed 7 --out "$dir/expected" "${format[@]}" "${line_options[@]}"
  watch_line "$dir/read-line" &
  local watcher=$! status=0
  norvane "$dir/read.out" "$dir/read.err" read --port COM1 "${format[@]}" --dir "Z:$dir/work" || status=$?
  wait "$watcher" || true
  end_device || fail "$name read" "the simulator ended with status $?: $(tail -n 3 "$dir/save.log")"
  [ $status -eq 0 ] || fail "$name read" "norvane read ended with status $status: $(tail -n 3 "$dir/read.err")"
  check_line "$name read" "$dir/read-line" "$baud" "$parity" "$stop"
  same_files "$name read" "$dir/expected" "$dir/work"

  # shellcheck disable=SC2046
  start_device "$dir/load.log" load --out "$dir/received" "${format[@]}" "${line_options[@]}" \
    $(cd "$dir/expected" && ls)
  status=0
  norvane "$dir/write.out" "$dir/write.err" write --port COM1 "${format[@]}" --dir "Z:$dir/work" || status=$?
  end_device || fail "$name write" "the simulator ended with status $?: $(tail -n 3 "$dir/load.log")"
  [ $status -eq 0 ] || fail "$name write" "norvane write ended with status $status: $(tail -n 3 "$dir/write.err")"
  same_files "$name write" "$dir/expected" "$dir/received"
}

# A read whose line goes away in the middle of a file: the data file of that
# name from the session before stays as it was.
lost_line() {
  local name=$1 dir=$scratch/$1 before=$scratch/$2
  mkdir -p "$dir"
  cp -a "$before/work" "$dir/work"
  (cd "$dir/work" && sha256sum -- *) >"$dir/old.sums"
  start_device "$dir/save.log" save --generate 3 --seed 7 --baud 9600 --parity E --line usb
  norvane "$dir/read.out" "$dir/read.err" read --port COM1 --baud 9600 --parity E --dir "Z:$dir/work" \
    --overwrite &
  local reader=$! partial=""
  for _ in $(seq 1 3000); do
    partial=$(find "$dir/work" -maxdepth 1 -name '*.partial' -size +0 | head -n 1)
    [ -n "$partial" ] && break
    sleep 0.01
  done
  kill -KILL "$simulator" 2>/dev/null || true
  wait "$simulator" 2>/dev/null || true
  simulator=""
  local status=0
  wait "$reader" || status=$?
  if [ -z "$partial" ]; then
    fail "$name" "no file was being received"
    return
  fi
  local data
  data=$(basename "$partial" .partial)
  if (cd "$dir/work" && grep " $data\$" "$dir/old.sums" | sha256sum -c --quiet); then
    pass "$name: the line lost during $data (status $status), its old copy kept"
  else
    fail "$name" "the old copy of $data changed or went"
  fi
}

round_trip 9600-usb 9600 E 1 --line usb
round_trip 38400-usb 38400 E 1 --line usb
round_trip 9600-pause 9600 E 1 --pause-after 6:300
round_trip 38400-pause 38400 E 1 --pause-after 6:300
round_trip 19200-8O2 19200 O 2
lost_line 9600-lost 9600-usb

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
