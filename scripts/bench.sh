#!/usr/bin/env bash
# Benchmark of the program against two responders on a pseudo-terminal that
# answer the device in a bare poll() loop: one that does the program's file
# work with the program's own data file calls (every message stored in its
# slot, opened, written and closed, each file hashed as it is stored; every
# chunk read from its file; a session log line per file), against which the
# ratios are taken, and one that stores nothing (the fastest any PC side can
# be). Each round runs, on each platform, a read session of many frames, a
# write session of many chunks, a write session of many one-slot files and a
# long read session whose logs grow to many thousand lines, the program first,
# then both responders; the figures are the median of the rounds and their
# spread. The program runs on the offscreen platform and on a real X server
# (Xvfb with openbox). Also the program's CPU time while idle with the port
# open, and its resident memory after Reset, and per session the CPU time
# (user and system, from each process's own accounting) per message of the
# program and of both responders, which a shared machine's load disturbs far
# less than the times, and the program's longest event-loop stall (a timer
# due every 10 ms that waited longer). Then rounds at real line speed, at each
# of a list of speeds: the program and both responders side by side, each on
# its own pseudo-terminal and the same line model, a read session and a write
# session of the files it stored; the ratios are the program's session time
# over each responder's in the same round. A read of the same files whose
# six-byte messages carry another length field, in the first round, shows what
# the program's wait after a frame head costs per file. Installs what is
# missing, builds Release in build-bench-release/, runs and prints a table,
# and ends with one line per platform and one per real speed:
#   bench: platform=P read_median_ratio=... read_p99_ratio=... read_rate_ratio=...
#     write_median_ratio=... write_p99_ratio=... write_rate_ratio=... long_read_rate_ratio=...
#     read_cpu_ratio=... write_cpu_ratio=... small_write_cpu_ratio=... max_stall_ms=...
#   bench: real baud=B read_fair_ratio=... write_fair_ratio=... read_bare_ratio=...
#     write_bare_ratio=... read_cpu_us=... write_cpu_us=...
# (one line each), a ratio being the program's figure over the file-storing
# responder's (fair) or the bare one's (bare), cpu_us the program's CPU time
# per message.
#
# Sizes can be changed: BENCH_FILES (generated files of the read session,
# default 1000, about 4,000 messages), BENCH_SLOTS (slots of each of the two
# files of the write session, default 2000, about 4,000 messages),
# BENCH_SMALL_FILES (one-slot files of the second write session, default
# 1000; 0 leaves it out), BENCH_LONG_FILES (files of the long read session,
# default 5000; 0 leaves it out), BENCH_ROUNDS (default 6), BENCH_PLATFORMS
# (default "offscreen xcb"), BENCH_IDLE_S (default 10), BENCH_END_WAIT_MS (how
# long the device waits for the end of a chunk, default 25; these waits are
# taken out of the write sessions' rates), BENCH_SETTLE_MS (the settle time
# both sides use where the line hands over whole messages, default 2). The
# real-speed rounds: BENCH_REAL_FILES (generated files read and written back,
# default 50; 0 leaves them out), BENCH_REAL_BAUDS (default "9600 38400"),
# BENCH_REAL_ROUNDS (default BENCH_ROUNDS), BENCH_REAL_LATENCY_MS (the USB
# adapter's latency period, default 16), BENCH_REAL_SIX_LENGTH (the length
# field of the six-byte messages of the extra read, default 99). BENCH_PC
# names another build's norvane-bench-pc to measure against the same
# responders (default the one built here).
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/x-session.sh

files=${BENCH_FILES:-1000}
slots=${BENCH_SLOTS:-2000}
long_files=${BENCH_LONG_FILES:-5000}
small_files=${BENCH_SMALL_FILES:-1000}
rounds=${BENCH_ROUNDS:-6}
platforms=${BENCH_PLATFORMS:-offscreen xcb}
idle_s=${BENCH_IDLE_S:-10}
end_wait=${BENCH_END_WAIT_MS:-25}
settle=${BENCH_SETTLE_MS:-2}
real_files=${BENCH_REAL_FILES:-50}
real_bauds=${BENCH_REAL_BAUDS:-9600 38400}
real_rounds=${BENCH_REAL_ROUNDS:-$rounds}
real_latency=${BENCH_REAL_LATENCY_MS:-16}
real_six_length=${BENCH_REAL_SIX_LENGTH:-99}
seed=7

case " $platforms " in
  *" xcb "*) scripts/install-deps.sh xvfb xauth openbox ;;
  *) scripts/install-deps.sh ;;
esac

jobs=$(nproc)
[ "$jobs" -le 6 ] || jobs=6
build=build-bench-release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DNORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$jobs" \
  --target norvane-device norvane-bench-pc norvane-bench-baseline norvane-bench-files norvane-bench-settles >/dev/null
device=$build/tools/norvane-device/norvane-device
pc=${BENCH_PC:-$build/bench/pc/norvane-bench-pc}
baseline=$build/bench/norvane-bench-baseline
settles=$build/bench/norvane-bench-settles

work=$(mktemp -d)
x_pids=()
cleanup() {
  local pid
  for pid in "${x_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# The device's files: the generated sets of both read sessions, and the two
# large files the write sessions serve.
"$build/bench/norvane-bench-files" --out "$work/source" --generate "$files" --seed "$seed" >/dev/null
if [ "$long_files" -gt 0 ]; then
  "$build/bench/norvane-bench-files" --out "$work/long-source" --generate "$long_files" --seed "$seed" >/dev/null
fi
mkdir -p "$work/large"
"$build/bench/norvane-bench-files" --out "$work/large" --large "$slots" >"$work/large.txt"
mapfile -t large <"$work/large.txt"
write_files=${#large[@]}
small=()
if [ "$small_files" -gt 0 ]; then
  mkdir -p "$work/small"
  "$build/bench/norvane-bench-files" --out "$work/small" --small "$small_files" >"$work/small.txt"
  mapfile -t small <"$work/small.txt"
fi

# The simulator ends each run with a line "summary: key=value ...".
field() { sed -n 's/^summary: .*\b'"$2"'=\([^ ]*\).*/\1/p' "$1"; }
pcfield() { sed -n 's/^pc: step='"$2"' .*\b'"$3"'=\([^ ]*\).*/\1/p' "$1"; }
# A field of the program's nth step of a kind (the long read is its second read).
pcstep() { # pc-file step n key
  awk -v step="step=$2" -v n="$3" -v key="$4=" '$2 == step && ++seen == n {
    for (i = 3; i <= NF; i++) if (index($i, key) == 1) print substr($i, length(key) + 1) }' "$1"
}
baselinefield() { sed -n 's/^baseline: .*\b'"$2"'=\([^ ]*\).*/\1/p' "$1"; }
check_status() {
  local status
  status=$(field "$1" status)
  if [ "$status" != 0 ]; then
    echo "bench: the simulator failed ($2): $(grep -v '^summary:' "$1" | tail -3)" >&2
    exit 1
  fi
}
# The numbers only count if the transfer was right.
same_files() { # from to what
  local name
  for name in $(ls "$1"); do
    cmp -s "$1/$name" "$2/$name" || { echo "bench: $name wrong ($3)" >&2; exit 1; }
  done
}

save() { "$device" save --pty "$1" --dir "$2" --quiet; }
load() { "$device" load --pty "$1" --end-wait "$end_wait" --quiet --out "$2" "${large[@]}"; }
load_small() { "$device" load --pty "$1" --end-wait "$end_wait" --quiet --out "$2" "${small[@]}"; }

# Keeps one session's figures: turnaround median and p99, the rate with the
# device's own waits (the end of each file in a write session) left out, and
# the PC side's CPU time per message.
keep() { # summary-file platform side session cpu-us
  local out="$work/figures/$2/$3" waits_us=0
  mkdir -p "$out"
  [ "$4" != write ] || waits_us=$((write_files * end_wait * 1000))
  [ "$4" != small ] || waits_us=$((small_files * end_wait * 1000))
  field "$1" median_us >>"$out/$4-median"
  field "$1" p99_us >>"$out/$4-p99"
  awk -v m="$(field "$1" messages)" -v e="$(field "$1" elapsed_us)" -v w="$waits_us" \
    'BEGIN { printf "%.0f\n", m * 1e6 / (e - w) }' >>"$out/$4-rate"
  awk -v m="$(field "$1" messages)" -v c="$5" 'BEGIN { printf "%.1f\n", c / m }' >>"$out/$4-cpu"
}

# The program's longest event-loop stall in one session, in ms.
stall() { # platform session stall-us
  mkdir -p "$work/figures/$1/stall"
  awk -v u="$3" 'BEGIN { printf "%.1f\n", u / 1000 }' >>"$work/figures/$1/stall/$2"
}

# The program keeps its session log in the user's data folder; the runs here
# get a folder of their own.
pc_data=$work/data

# One round on one platform: the program's three sessions in one run of its
# windows, then the same three against each responder.
round() { # platform round
  local p=$1 r=$2 dir="$work/run/$1-$2" status=0 extra=()
  mkdir -p "$dir/folder"
  cp "$work/large/"* "$dir/folder/"
  # The last round also measures the idle CPU and the memory after Reset.
  [ "$r" -lt "$rounds" ] || extra=(--idle "$idle_s" --figures end)
  save "$dir/read.link" "$work/source" >"$dir/p-read.txt" 2>&1 &
  local save_pid=$!
  load "$dir/write.link" "$dir/p-received" >"$dir/p-write.txt" 2>&1 &
  local load_pid=$! long_pid=""
  local steps=(--figures start --read "$dir/read.link" --write "$dir/write.link" --figures after)
  if [ "$long_files" -gt 0 ]; then
    save "$dir/long.link" "$work/long-source" >"$dir/p-long.txt" 2>&1 &
    long_pid=$!
    steps+=(--read "$dir/long.link" --figures after-long)
  fi
  XDG_DATA_HOME=$pc_data QT_QPA_PLATFORM=$p "$pc" --folder "$dir/folder" --settle-ms "$settle" "${steps[@]}" "${extra[@]}" \
    >"$dir/pc.txt" 2>"$dir/pc.err" || status=$?
  wait "$save_pid" "$load_pid" $long_pid || true
  # The one-slot files in a folder of their own: in the other, the read
  # sessions' generations would keep all of them.
  if [ "$status" = 0 ] && [ "$small_files" -gt 0 ]; then
    mkdir -p "$dir/small-folder"
    cp "$work/small/"* "$dir/small-folder/"
    load_small "$dir/small.link" "$dir/p-small-received" >"$dir/p-small.txt" 2>&1 &
    local small_pid=$!
    XDG_DATA_HOME=$pc_data QT_QPA_PLATFORM=$p "$pc" --folder "$dir/small-folder" --settle-ms "$settle" \
      --write "$dir/small.link" >"$dir/pc-small.txt" 2>"$dir/pc-small.err" || status=$?
    wait "$small_pid" || true
    cat "$dir/pc-small.txt" >>"$dir/pc.txt"
  fi
  if [ "$status" != 0 ]; then
    echo "bench: the program's run failed ($p, round $r):" >&2
    cat "$dir/pc.txt" >&2
    exit 1
  fi
  check_status "$dir/p-read.txt" "program, read"
  check_status "$dir/p-write.txt" "program, write"
  same_files "$work/source" "$dir/folder" "stored by the program"
  same_files "$work/large" "$dir/p-received" "served by the program"
  keep "$dir/p-read.txt" "$p" program read "$(pcstep "$dir/pc.txt" read 1 cpu_us)"
  keep "$dir/p-write.txt" "$p" program write "$(pcstep "$dir/pc.txt" write 1 cpu_us)"
  stall "$p" read "$(pcstep "$dir/pc.txt" read 1 stall_us)"
  stall "$p" write "$(pcstep "$dir/pc.txt" write 1 stall_us)"
  if [ "$small_files" -gt 0 ]; then
    check_status "$dir/p-small.txt" "program, write of one-slot files"
    same_files "$work/small" "$dir/p-small-received" "served by the program, one-slot files"
    keep "$dir/p-small.txt" "$p" program small "$(pcstep "$dir/pc.txt" write 2 cpu_us)"
    stall "$p" small "$(pcstep "$dir/pc.txt" write 2 stall_us)"
  fi
  if [ "$long_files" -gt 0 ]; then
    check_status "$dir/p-long.txt" "program, long read"
    same_files "$work/long-source" "$dir/folder" "stored by the program, long read"
    keep "$dir/p-long.txt" "$p" program long "$(pcstep "$dir/pc.txt" read 2 cpu_us)"
    stall "$p" long "$(pcstep "$dir/pc.txt" read 2 stall_us)"
  fi
  cp "$dir/pc.txt" "$work/figures/$p/pc-$r.txt"

  local files_mode
  for files_mode in program bare; do
    local side=$files_mode-baseline out="$dir/$files_mode"
    mkdir -p "$out/folder"
    cp "$work/large/"* "$out/folder/"
    [ "$small_files" -eq 0 ] || cp "$work/small/"* "$out/folder/"
    respond() { # link session
      "$baseline" --link "$1" --session "$2" --folder "$out/folder" --settle-ms "$settle" --files "$files_mode" \
        --log "$out/sessions.log" >"${1%.link}-responder.txt"
    }
    save "$out/read.link" "$work/source" >"$out/read.txt" 2>&1 &
    save_pid=$!
    respond "$out/read.link" read
    wait "$save_pid" || true
    load "$out/write.link" "$out/received" >"$out/write.txt" 2>&1 &
    load_pid=$!
    respond "$out/write.link" write
    wait "$load_pid" || true
    check_status "$out/read.txt" "$side, read"
    check_status "$out/write.txt" "$side, write"
    same_files "$work/large" "$out/received" "served by the $side"
    keep "$out/read.txt" "$p" "$side" read "$(baselinefield "$out/read-responder.txt" cpu_us)"
    keep "$out/write.txt" "$p" "$side" write "$(baselinefield "$out/write-responder.txt" cpu_us)"
    if [ "$small_files" -gt 0 ]; then
      load_small "$out/small.link" "$out/small-received" >"$out/small.txt" 2>&1 &
      load_pid=$!
      respond "$out/small.link" write
      wait "$load_pid" || true
      check_status "$out/small.txt" "$side, write of one-slot files"
      same_files "$work/small" "$out/small-received" "served by the $side, one-slot files"
      keep "$out/small.txt" "$p" "$side" small "$(baselinefield "$out/small-responder.txt" cpu_us)"
    fi
    if [ "$long_files" -gt 0 ]; then
      save "$out/long.link" "$work/long-source" >"$out/long.txt" 2>&1 &
      save_pid=$!
      respond "$out/long.link" read
      wait "$save_pid" || true
      check_status "$out/long.txt" "$side, long read"
      keep "$out/long.txt" "$p" "$side" long "$(baselinefield "$out/long-responder.txt" cpu_us)"
    fi
    [ "$files_mode" != program ] || same_files "$work/source" "$out/folder" "stored by the $side"
  done
  rm -rf "$dir"
}

# A real X server with a window manager, for the xcb platform.
case " $platforms " in *" xcb "*) start_x_session "$work" x_pids ;; esac
for r in $(seq "$rounds"); do
  for p in $platforms; do
    echo "bench: round $r of $rounds, $p: the program, then the responders..." >&2
    round "$p" "$r"
  done
done

# At real speed, at each speed in turn: the device saves generated files over
# a USB adapter's line and then reads back what the PC stored, for the program
# (at its default settle time) and both responders (at the same) at once, each
# on pseudo-terminals of its own; in the first round it saves the same files
# to the program again with another length field in their six-byte messages,
# each of which the program answers only after its frame-head wait.
settles_field() { sed -n 's/^settles: .*\b'"$2"'=\([^ ]*\).*/\1/p' "$1"; }
# Keeps one side's figures of one real-speed session: its time as the device
# saw it, the line's own time with the settle waits the rule asks for, and
# the CPU time per message.
real_keep() { # baud side session summary-file cpu-us
  local out="$real/figures/$1/$2"
  mkdir -p "$out"
  local waits
  waits=$(settles_field "$real/$1-$3-settles.txt" waits)
  field "$4" elapsed_us >>"$out/$3-elapsed"
  awk -v line="$(field "$4" line_us)" -v w="$waits" -v ms="$(settles_field "$real/$1-read-settles.txt" settle_ms)" \
    'BEGIN { printf "%.0f\n", line + w * ms * 1000 }' >>"$out/$3-need"
  awk -v m="$(field "$4" messages)" -v c="$5" 'BEGIN { printf "%.1f\n", c / m }' >>"$out/$3-cpu"
}
real_round() { # baud round
  local b=$1 r=$2 dir="$real/run/$1-$2" pc_status=0 pids=() six=() side
  local line=(--line usb --latency "$real_latency" --baud "$b" --quiet)
  local settle_ms
  settle_ms=$(settles_field "$real/$b-read-settles.txt" settle_ms)
  for side in program files bare; do
    mkdir -p "$dir/$side/folder"
    # The bare responder stores nothing: its write serves the files as they were sent.
    [ "$side" != bare ] || cp "$real/source/"* "$dir/$side/folder/"
    "$device" save --pty "$dir/$side/read.link" --dir "$real/source" "${line[@]}" >"$dir/$side/read.txt" 2>&1 &
    pids+=($!)
    "$device" load --pty "$dir/$side/write.link" --end-wait "$end_wait" --out "$dir/$side/received" "${line[@]}" \
      "${real_names[@]}" >"$dir/$side/write.txt" 2>&1 &
    pids+=($!)
  done
  if [ "$r" = 1 ]; then
    "$device" save --pty "$dir/program/six.link" --dir "$real/source" --six-length "$real_six_length" \
      --out "$real/$b-six-expected" "${line[@]}" >"$real/$b-six.txt" 2>&1 &
    pids+=($!)
    six=(--read "$dir/program/six.link")
  fi
  for side in files bare; do
    local files_mode=bare
    [ "$side" != files ] || files_mode=program
    (
      for session in read write; do
        "$baseline" --link "$dir/$side/$session.link" --session "$session" --folder "$dir/$side/folder" \
          --settle-ms "$settle_ms" --files "$files_mode" --log "$dir/$side/sessions.log" \
          >"$dir/$side/$session-responder.txt" || exit 1
      done
    ) &
    pids+=($!)
  done
  XDG_DATA_HOME=$pc_data "$pc" --folder "$dir/program/folder" --baud "$b" --timeout 7200 \
    --read "$dir/program/read.link" --write "$dir/program/write.link" "${six[@]}" \
    >"$dir/program/pc.txt" 2>"$dir/program/pc.err" || pc_status=$?
  wait "${pids[@]}" || true
  if [ "$pc_status" != 0 ]; then
    echo "bench: the program's real-speed run failed ($b baud, round $r):" >&2
    cat "$dir/program/pc.txt" >&2
    exit 1
  fi
  local name
  for side in program files bare; do
    check_status "$dir/$side/read.txt" "real speed $b, $side, read"
    check_status "$dir/$side/write.txt" "real speed $b, $side, write"
    # The write session served what the read stored.
    for name in "${real_names[@]}"; do
      cmp -s "$real/source/$name" "$dir/$side/received/$name" \
        || { echo "bench: $name stored or served wrongly at real speed ($b baud, $side)" >&2; exit 1; }
    done
  done
  real_keep "$b" program read "$dir/program/read.txt" "$(pcstep "$dir/program/pc.txt" read 1 cpu_us)"
  real_keep "$b" program write "$dir/program/write.txt" "$(pcstep "$dir/program/pc.txt" write 1 cpu_us)"
  for side in files bare; do
    real_keep "$b" "$side" read "$dir/$side/read.txt" "$(baselinefield "$dir/$side/read-responder.txt" cpu_us)"
    real_keep "$b" "$side" write "$dir/$side/write.txt" "$(baselinefield "$dir/$side/write-responder.txt" cpu_us)"
  done
  if [ "$r" = 1 ]; then
    check_status "$real/$b-six.txt" "real speed $b, read with six-byte length field $real_six_length"
    for name in "${real_names[@]}"; do
      cmp -s "$real/$b-six-expected/$name" "$dir/program/folder/$name" \
        || { echo "bench: $name stored wrongly at real speed, six-byte length field $real_six_length" >&2; exit 1; }
    done
    pcstep "$dir/program/pc.txt" read 1 end_us >"$real/$b-plain-end"
    pcstep "$dir/program/pc.txt" read 2 end_us >"$real/$b-six-end"
    field "$dir/program/read.txt" line_us >"$real/$b-plain-line"
  fi
  rm -rf "$dir"
}
if [ "$real_files" -gt 0 ]; then
  real=$work/real
  mkdir -p "$real"
  "$build/bench/norvane-bench-files" --out "$real/source" --generate "$real_files" --seed "$seed" >"$real/names.txt"
  mapfile -t real_names <"$real/names.txt"
  # The files that end with a six-byte message, which alone wait longer.
  six_files=0
  for name in "${real_names[@]}"; do
    [ $(($(stat -c %s "$real/source/$name") % 512)) != 6 ] || six_files=$((six_files + 1))
  done
  for b in $real_bauds; do
    "$settles" --session read --folder "$real/source" --baud "$b" >"$real/$b-read-settles.txt"
    "$settles" --session write --folder "$real/source" --baud "$b" "${real_names[@]}" >"$real/$b-write-settles.txt"
    for r in $(seq "$real_rounds"); do
      echo "bench: real speed $b baud, round $r of $real_rounds ($real_files files read and written back by the program and both responders at once, USB line)..." >&2
      real_round "$b" "$r"
    done
    "$settles" --session read --folder "$real/$b-six-expected" --baud "$b" >"$real/$b-six-settles.txt"
  done
fi

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
# The median of a column of numbers, and their spread (lowest-highest).
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
spread() { sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s-%s", lo, hi }'; }
figure() { median <"$work/figures/$1/$2/$3" | awk '{ printf "%.0f\n", $1 }'; }
# Each round's ratio, the program's figure over the file-storing responder's.
ratios() { paste "$work/figures/$1/program/$2" "$work/figures/$1/program-baseline/$2" | awk '{ printf "%.2f\n", $1 / $2 }'; }
ratio_median() { ratios "$1" "$2" | median | xargs printf '%.2f'; }
row() { # platform label figure goal
  printf '%-28s %9s %15s %9s %15s %9s %6s %12s   %s\n' "$2" \
    "$(figure "$1" program "$3")" "[$(spread <"$work/figures/$1/program/$3")]" \
    "$(figure "$1" program-baseline "$3")" "[$(spread <"$work/figures/$1/program-baseline/$3")]" \
    "$(figure "$1" bare-baseline "$3")" "$(ratio_median "$1" "$3")" "[$(ratios "$1" "$3" | spread)]" "$4"
}
pcfigure() { sed -n 's/^pc: step='"$2"' .*\b'"$3"'=\([^ ]*\).*/\1/p' "$1"; }
memory() { sed -n 's/^pc: step=figures label='"$2"' .*\bvmrss_trimmed_kb=\([0-9]*\).*/\1/p' "$1"; }

echo
echo "Norvane benchmark: Release build, $(nproc) cores, pseudo-terminal, $(date -u +%Y-%m-%d); $rounds rounds on each platform"
echo "line: whole messages, not paced; settle time $settle ms on both sides (SettleMs=$settle, --settle-ms $settle)"
echo "read session: $files files; write session: $write_files files of $((slots + 1)) chunks (their $write_files x $end_wait ms of device waits left out of the rate); write of one-slot files: $small_files files (their waits left out too); long read: $long_files files"
echo "figures: median of the rounds [lowest-highest]; ratio: program / file-storing responder, median of the rounds' ratios [spread]"
machine=()
for p in $platforms; do
  last="$work/figures/$p/pc-$rounds.txt"
  echo
  echo "platform $p ($(wc -l <"$work/figures/$p/program/read-rate") rounds)"
  printf '%-28s %9s %15s %9s %15s %9s %6s %12s   %s\n' "" "program" "" "files" "" "bare" "ratio" "" "goal"
  row "$p" "read  turnaround median (µs)" read-median "<= 1.2"
  row "$p" "read  turnaround p99 (µs)" read-p99 "<= 1.5"
  row "$p" "read  messages per second" read-rate ">= 0.95"
  row "$p" "read  CPU per message (µs)" read-cpu "<= 1.3"
  row "$p" "write turnaround median (µs)" write-median "<= 1.2"
  row "$p" "write turnaround p99 (µs)" write-p99 "<= 1.5"
  row "$p" "write messages per second" write-rate ">= 0.95"
  row "$p" "write CPU per message (µs)" write-cpu "<= 1.3"
  small_ratio=-
  if [ "$small_files" -gt 0 ]; then
    row "$p" "one-slot files: turnaround" small-median ""
    row "$p" "one-slot files: messages/s" small-rate ""
    row "$p" "one-slot files: CPU/message" small-cpu "<= 2"
    small_ratio=$(ratio_median "$p" small-cpu)
  fi
  long_ratio=-
  if [ "$long_files" -gt 0 ]; then
    row "$p" "long read turnaround median" long-median ""
    row "$p" "long read messages per second" long-rate ">= 0.95"
    row "$p" "long read CPU per message" long-cpu ""
    long_ratio=$(ratio_median "$p" long-rate)
    printf '%-44s %s   %s\n' "program: long read rate / read rate" \
      "$(ratio "$(figure "$p" program long-rate)" "$(figure "$p" program read-rate)")" ">= 0.9"
  fi
  # The longest stall of each session kind, over the rounds.
  stalls=""
  max_stall=0
  for kind in read write small long; do
    [ -s "$work/figures/$p/stall/$kind" ] || continue
    stalls+=" $kind $(median <"$work/figures/$p/stall/$kind" | xargs printf '%.1f') [$(spread <"$work/figures/$p/stall/$kind")]"
    max_stall=$(sort -g "$work/figures/$p/stall/$kind" | tail -1 | awk -v m="$max_stall" '{ print ($1 > m) ? $1 : m }')
  done
  printf '%-44s %s   %s\n' "program's longest event-loop stall (ms)" "${stalls# }" "<= 50"
  printf '%-44s %s\n' "program CPU while idle $idle_s s, port open" \
    "$(awk -v u="$(pcfigure "$last" idle cpu_us)" 'BEGIN { printf "%.1f ms", u / 1000 }')"
  printf '%-44s %s\n' "program resident memory after Reset (KB)" \
    "at start $(memory "$last" start), after read and write $(memory "$last" after)$( [ "$long_files" -gt 0 ] && echo ", after the long read $(memory "$last" after-long)"), at the end $(memory "$last" end)"
  printf '%-44s %s\n' "program peak memory (ru_maxrss)" \
    "$(awk -v k="$(sed -n 's/^pc: maxrss_kb=\([0-9]*\).*/\1/p' "$last" | head -1)" 'BEGIN { printf "%.1f MB", k / 1024 }')"
  machine+=("bench: platform=$p read_median_ratio=$(ratio_median "$p" read-median) read_p99_ratio=$(ratio_median "$p" read-p99) read_rate_ratio=$(ratio_median "$p" read-rate) write_median_ratio=$(ratio_median "$p" write-median) write_p99_ratio=$(ratio_median "$p" write-p99) write_rate_ratio=$(ratio_median "$p" write-rate) long_read_rate_ratio=$long_ratio read_cpu_ratio=$(ratio_median "$p" read-cpu) write_cpu_ratio=$(ratio_median "$p" write-cpu) small_write_cpu_ratio=$small_ratio max_stall_ms=$max_stall")
done

if [ "$real_files" -gt 0 ]; then
  # Each round's ratio of two columns of figures.
  real_ratios() { # baud side-a file-a side-b file-b
    paste "$real/figures/$1/$2/$3" "$real/figures/$1/$4/$5" | awk '{ printf "%.4f\n", $1 / $2 }'
  }
  real_median() { median | xargs printf '%.4f'; }
  real_row() { # baud session label fair-goal bare-goal
    local b=$1 s=$2
    printf '%-14s %22s %22s %22s %22s %22s %9s %9s   %s\n' "$3" \
      "$(real_ratios "$b" program "$s-elapsed" program "$s-need" | real_median) [$(real_ratios "$b" program "$s-elapsed" program "$s-need" | spread)]" \
      "$(real_ratios "$b" files "$s-elapsed" files "$s-need" | real_median) [$(real_ratios "$b" files "$s-elapsed" files "$s-need" | spread)]" \
      "$(real_ratios "$b" bare "$s-elapsed" bare "$s-need" | real_median) [$(real_ratios "$b" bare "$s-elapsed" bare "$s-need" | spread)]" \
      "$(real_ratios "$b" program "$s-elapsed" files "$s-elapsed" | real_median) [$(real_ratios "$b" program "$s-elapsed" files "$s-elapsed" | spread)]" \
      "$(real_ratios "$b" program "$s-elapsed" bare "$s-elapsed" | real_median) [$(real_ratios "$b" program "$s-elapsed" bare "$s-elapsed" | spread)]" \
      "$(median <"$real/figures/$b/program/$s-cpu" | xargs printf '%.1f')" \
      "$(median <"$real/figures/$b/files/$s-cpu" | xargs printf '%.1f')" \
      "fair $4, bare $5"
  }
  for b in $real_bauds; do
    settle_ms=$(settles_field "$real/$b-read-settles.txt" settle_ms)
    bare_goal="-"
    [ "$b" != 9600 ] || bare_goal="<= 1.002"
    echo
    echo "Real speed: $real_files generated files read, then written back; $b baud 8E1, USB line ($real_latency ms latency), settle time $settle_ms ms (the program's default, the responders' too); $(wc -l <"$real/figures/$b/program/read-elapsed") rounds, the program and both responders at once in each"
    echo "session / line: the session's time as the device saw it over the line's own time with the settle waits; fair: program / file-storing responder; bare: program / bare responder; median of the rounds' ratios [spread]"
    printf '%-14s %22s %22s %22s %22s %22s %9s %9s   %s\n' "" "program / line" "files / line" "bare / line" "fair" "bare" "CPU/msg" "files" "goal"
    real_row "$b" read "read session" "<= 1.001" "$bare_goal"
    real_row "$b" write "write session" "<= 1.001" "$bare_goal"
    # The same bytes on the same line: what the third read takes beyond the
    # first is the program's wait after the six bytes of each file's end.
    awk -v six="$(cat "$real/$b-six-end")" -v plain="$(cat "$real/$b-plain-end")" \
      -v sixline="$(field "$real/$b-six.txt" line_us)" -v plainline="$(cat "$real/$b-plain-line")" -v files="$six_files" \
      -v field="$real_six_length" \
      'BEGIN { if (files > 0) printf "frame-head wait: %.1f ms per file ending in a six-byte message (%d files), length field %d over length field 6 (first round)\n", (six - plain - (sixline - plainline)) / files / 1000, files, field }'
    machine+=("bench: real baud=$b read_fair_ratio=$(real_ratios "$b" program read-elapsed files read-elapsed | real_median) write_fair_ratio=$(real_ratios "$b" program write-elapsed files write-elapsed | real_median) read_bare_ratio=$(real_ratios "$b" program read-elapsed bare read-elapsed | real_median) write_bare_ratio=$(real_ratios "$b" program write-elapsed bare write-elapsed | real_median) read_cpu_us=$(median <"$real/figures/$b/program/read-cpu" | xargs printf '%.1f') write_cpu_us=$(median <"$real/figures/$b/program/write-cpu" | xargs printf '%.1f')")
  done
fi

echo
printf '%s\n' "${machine[@]}"
