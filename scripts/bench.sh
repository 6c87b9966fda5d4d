#!/usr/bin/env bash
# Benchmark of the program against a bare baseline responder on a
# pseudo-terminal: turnaround and session rate of a read session of many
# frames and a write session of many chunks, the program's peak memory and its
# CPU time while idle with the port open; then a session pair at real line
# speed, whose time is set beside the time the line itself needs. Installs
# what is missing, builds Release in build-bench-release/, runs and prints a
# table.
#
# Sizes can be changed: BENCH_FILES (generated files of the read session,
# default 300), BENCH_SLOTS (slots of each of the two files of the write
# session, default 1000), BENCH_IDLE_S (default 10), BENCH_END_WAIT_MS (how long
# the device waits for the end of a chunk, default 25), BENCH_SETTLE_MS (the
# settle time both sides use where the line hands over whole messages, default
# 2). The real-speed run: BENCH_REAL_FILES (generated files read and written
# back, default 50; 0 leaves the run out), BENCH_REAL_BAUD (default 9600),
# BENCH_REAL_LATENCY_MS (the USB adapter's latency period, default 16).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

files=${BENCH_FILES:-300}
slots=${BENCH_SLOTS:-1000}
idle_s=${BENCH_IDLE_S:-10}
end_wait=${BENCH_END_WAIT_MS:-25}
settle=${BENCH_SETTLE_MS:-2}
real_files=${BENCH_REAL_FILES:-50}
real_baud=${BENCH_REAL_BAUD:-9600}
real_latency=${BENCH_REAL_LATENCY_MS:-16}
seed=7

build=build-bench-release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DNORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" \
  --target norvane-device norvane-bench-pc norvane-bench-baseline norvane-bench-files norvane-bench-settles >/dev/null
device=$build/tools/norvane-device/norvane-device
pc=$build/bench/pc/norvane-bench-pc
baseline=$build/bench/norvane-bench-baseline
settles=$build/bench/norvane-bench-settles

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder=$work/folder
mkdir -p "$folder"
"$build/bench/norvane-bench-files" --out "$folder" --large "$slots" >"$work/large.txt"
mapfile -t large <"$work/large.txt"

# The simulator ends each run with a line "summary: key=value ...".
field() { sed -n 's/^summary: .*\b'"$2"'=\([^ ]*\).*/\1/p' "$1"; }
pcfield() { sed -n 's/^pc: step='"$2"' .*\b'"$3"'=\([^ ]*\).*/\1/p' "$1"; }
check_status() {
  local status
  status=$(field "$1" status)
  if [ "$status" != 0 ]; then
    echo "bench: the simulator failed ($2): $(grep -v '^summary:' "$1" | tail -3)" >&2
    exit 1
  fi
}

save() { "$device" save --pty "$1" --generate "$files" --seed "$seed" --quiet "${@:2}"; }
load() { "$device" load --pty "$1" --end-wait "$end_wait" --quiet --out "$2" "${large[@]}"; }

echo "bench: the program ($files files read, 2 x $slots slots written, $idle_s s idle, settle time $settle ms)..." >&2
save "$work/p-read.link" --out "$work/expected" >"$work/p-read.txt" 2>&1 &
save_pid=$!
load "$work/p-write.link" "$work/p-received" >"$work/p-write.txt" 2>&1 &
load_pid=$!
# The program keeps its session log in the user's data folder; the runs here
# get a folder of their own.
pc_data=$work/data
pc_status=0
XDG_DATA_HOME=$pc_data "$pc" --folder "$folder" --settle-ms "$settle" --read "$work/p-read.link" --write "$work/p-write.link" --idle "$idle_s" \
  >"$work/pc.txt" 2>"$work/pc.err" || pc_status=$?
wait "$save_pid" || true
wait "$load_pid" || true
if [ "$pc_status" != 0 ]; then
  echo "bench: the program's run failed:" >&2
  cat "$work/pc.txt" >&2
  exit 1
fi
check_status "$work/p-read.txt" "program, read"
check_status "$work/p-write.txt" "program, write"
# The numbers only count if the transfer was right.
for name in $(ls "$work/expected"); do
  cmp -s "$work/expected/$name" "$folder/$name" || { echo "bench: $name stored wrongly" >&2; exit 1; }
done
for name in "${large[@]}"; do
  cmp -s "$folder/$name" "$work/p-received/$name" || { echo "bench: $name served wrongly" >&2; exit 1; }
done

echo "bench: the baseline..." >&2
save "$work/b-read.link" >"$work/b-read.txt" 2>&1 &
save_pid=$!
"$baseline" --link "$work/b-read.link" --session read --settle-ms "$settle" >"$work/b-read-pc.txt"
wait "$save_pid" || true
load "$work/b-write.link" "$work/b-received" >"$work/b-write.txt" 2>&1 &
load_pid=$!
"$baseline" --link "$work/b-write.link" --session write --folder "$folder" --settle-ms "$settle" >"$work/b-write-pc.txt"
wait "$load_pid" || true
check_status "$work/b-read.txt" "baseline, read"
check_status "$work/b-write.txt" "baseline, write"

# At real speed: the device saves generated files over a USB adapter's line
# and then reads back what the program stored, the program at its default
# settle time.
if [ "$real_files" -gt 0 ]; then
  echo "bench: real speed ($real_files files read and written back, $real_baud baud, USB line; some minutes)..." >&2
  real=$work/real
  mkdir -p "$real/folder"
  "$build/bench/norvane-bench-files" --out "$real/source" --generate "$real_files" --seed "$seed" >"$real/names.txt"
  mapfile -t real_names <"$real/names.txt"
  line=(--line usb --latency "$real_latency" --baud "$real_baud" --quiet)
  "$device" save --pty "$real/read.link" --dir "$real/source" "${line[@]}" >"$real/read.txt" 2>&1 &
  save_pid=$!
  "$device" load --pty "$real/write.link" --end-wait "$end_wait" --out "$real/received" "${line[@]}" \
    "${real_names[@]}" >"$real/write.txt" 2>&1 &
  load_pid=$!
  pc_status=0
  XDG_DATA_HOME=$pc_data "$pc" --folder "$real/folder" --baud "$real_baud" --timeout 7200 --read "$real/read.link" --write "$real/write.link" \
    >"$real/pc.txt" 2>"$real/pc.err" || pc_status=$?
  wait "$save_pid" || true
  wait "$load_pid" || true
  if [ "$pc_status" != 0 ]; then
    echo "bench: the program's real-speed run failed:" >&2
    cat "$real/pc.txt" >&2
    exit 1
  fi
  check_status "$real/read.txt" "real speed, read"
  check_status "$real/write.txt" "real speed, write"
  for name in "${real_names[@]}"; do
    cmp -s "$real/source/$name" "$real/folder/$name" || { echo "bench: $name stored wrongly at real speed" >&2; exit 1; }
    cmp -s "$real/source/$name" "$real/received/$name" || { echo "bench: $name served wrongly at real speed" >&2; exit 1; }
  done
  "$settles" --session read --folder "$real/source" --baud "$real_baud" >"$real/read-settles.txt"
  "$settles" --session write --folder "$real/folder" --baud "$real_baud" "${real_names[@]}" >"$real/write-settles.txt"
fi

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
row() { # label unit program baseline goal
  printf '%-32s %10s %10s %8s   %s\n' "$1" "$3" "$4" "$(ratio "$3" "$4")" "$5"
}

echo
echo "Norvane benchmark: Release build, $(nproc) cores, pseudo-terminal, $(date -u +%Y-%m-%d)"
echo "line: whole messages, not paced; settle time $settle ms on both sides (SettleMs=$settle, --settle-ms $settle)"
echo "read session:  $(field "$work/p-read.txt" messages) messages ($files files); write session: $(field "$work/p-write.txt" messages) messages (2 files of $((slots + 1)) chunks)"
echo
printf '%-32s %10s %10s %8s   %s\n' "" "program" "baseline" "ratio" "goal"
row "read  turnaround median (µs)" us "$(field "$work/p-read.txt" median_us)" "$(field "$work/b-read.txt" median_us)" "<= 1.5"
row "read  turnaround p99 (µs)" us "$(field "$work/p-read.txt" p99_us)" "$(field "$work/b-read.txt" p99_us)" "<= 2"
row "read  turnaround max (µs)" us "$(field "$work/p-read.txt" max_us)" "$(field "$work/b-read.txt" max_us)" ""
row "read  messages per second" "" "$(field "$work/p-read.txt" messages_per_s)" "$(field "$work/b-read.txt" messages_per_s)" ">= 0.9"
row "write turnaround median (µs)" us "$(field "$work/p-write.txt" median_us)" "$(field "$work/b-write.txt" median_us)" "<= 1.5"
row "write turnaround p99 (µs)" us "$(field "$work/p-write.txt" p99_us)" "$(field "$work/b-write.txt" p99_us)" "<= 2"
row "write turnaround max (µs)" us "$(field "$work/p-write.txt" max_us)" "$(field "$work/b-write.txt" max_us)" ""
row "write messages per second" "" "$(field "$work/p-write.txt" messages_per_s)" "$(field "$work/b-write.txt" messages_per_s)" ">= 0.9"
echo
printf '%-44s %s\n' "program peak memory (ru_maxrss)" "$(awk -v k="$(sed -n 's/^pc: maxrss_kb=\([0-9]*\).*/\1/p' "$work/pc.txt")" 'BEGIN { printf "%.1f MB", k / 1024 }')"
printf '%-44s %s\n' "program CPU while idle $idle_s s, port open" "$(awk -v u="$(pcfield "$work/pc.txt" idle cpu_us)" 'BEGIN { printf "%.1f ms", u / 1000 }')"
printf '%-44s %s\n' "program CPU, read session" "$(awk -v u="$(pcfield "$work/pc.txt" read cpu_us)" -v m="$(field "$work/p-read.txt" messages)" 'BEGIN { printf "%.1f ms (%.1f µs a message)", u / 1000, u / m }')"
printf '%-44s %s\n' "program CPU, write session" "$(awk -v u="$(pcfield "$work/pc.txt" write cpu_us)" -v m="$(field "$work/p-write.txt" messages)" 'BEGIN { printf "%.1f ms (%.1f µs a message)", u / 1000, u / m }')"

if [ "$real_files" -gt 0 ]; then
  settles_field() { sed -n 's/^settles: .*\b'"$2"'=\([^ ]*\).*/\1/p' "$1"; }
  settle_ms=$(settles_field "$real/read-settles.txt" settle_ms)
  # line + settle: the simulator's line_us and one settle time for each
  # device message the settle rule makes the PC wait for.
  real_row() { # label session
    awk -v label="$1" -v program="$(pcfield "$real/pc.txt" "$2" end_us)" \
      -v line="$(field "$real/$2.txt" line_us)" -v waits="$(settles_field "$real/$2-settles.txt" waits)" \
      -v ms="$settle_ms" 'BEGIN {
        settle = waits * ms * 1000; need = line + settle
        printf "%-14s %12.3f %10.3f %4d x %3d ms %12.3f %7.4f %11.2f%%   <= 1.02\n", label, program / 1e6, line / 1e6,
          waits, ms, need / 1e6, program / need, 100 * settle / program }'
  }
  echo
  echo "Real speed: $real_files generated files read, then written back; $real_baud baud 8E1, USB line ($real_latency ms latency), settle time $settle_ms ms (the program's default)"
  printf '%-14s %12s %10s %14s %12s %7s %12s   %s\n' "" "program (s)" "line (s)" "settle waits" "line+settle" "ratio" "settle share" "goal"
  real_row "read session" read
  real_row "write session" write
fi
