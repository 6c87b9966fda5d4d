#!/usr/bin/env bash
# Benchmark of the program against two responders on a pseudo-terminal that
# answer the device in a bare poll() loop: one that does the program's file
# work with the program's own data file calls (every message stored in its
# slot, opened, written and closed; every chunk read from its file), against
# which the ratios are taken, and one that stores nothing (the fastest any PC
# side can be). Each round runs, on each platform, a read session of many
# frames, a write session of many chunks and a long read session whose logs
# grow to many thousand lines, the program first, then both responders; the
# figures are the median of the rounds and their spread. The program runs on
# the offscreen platform and on a real X server (Xvfb with openbox). Also the
# program's CPU time while idle with the port open, and its resident memory
# after Reset, and per session the CPU time (user and system, from each
# process's own accounting) per message of the program and of both
# responders, which a shared machine's load disturbs far less than the
# times. Then a session pair at real line speed, whose time is set beside the
# time the line itself needs, and a third session, a read of the same files
# whose six-byte messages carry another length field, which shows what the
# program's wait after a frame head costs per file. Installs what is missing, builds
# Release in build-bench-release/, runs and prints a table, and ends with one
# line per platform:
#   bench: platform=P read_median_ratio=... read_p99_ratio=... read_rate_ratio=...
#     write_median_ratio=... write_p99_ratio=... write_rate_ratio=... long_read_rate_ratio=...
# (one line), each the program's figure over the file-storing responder's.
#
# Sizes can be changed: BENCH_FILES (generated files of the read session,
# default 1000, about 4,000 messages), BENCH_SLOTS (slots of each of the two
# files of the write session, default 2000, about 4,000 messages),
# BENCH_LONG_FILES (files of the long read session, default 5000; 0 leaves it
# out), BENCH_ROUNDS (default 5), BENCH_PLATFORMS (default "offscreen xcb"),
# BENCH_IDLE_S (default 10), BENCH_END_WAIT_MS (how long the device waits for
# the end of a chunk, default 25; these waits are taken out of the write
# session's rate), BENCH_SETTLE_MS (the settle time both sides use where the
# line hands over whole messages, default 2). The real-speed run:
# BENCH_REAL_FILES (generated files read and written back, default 50; 0
# leaves the run out), BENCH_REAL_BAUD (default 9600), BENCH_REAL_LATENCY_MS
# (the USB adapter's latency period, default 16), BENCH_REAL_SIX_LENGTH (the
# length field of the third session's six-byte messages, default 99).
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/x-session.sh

files=${BENCH_FILES:-1000}
slots=${BENCH_SLOTS:-2000}
long_files=${BENCH_LONG_FILES:-5000}
rounds=${BENCH_ROUNDS:-5}
platforms=${BENCH_PLATFORMS:-offscreen xcb}
idle_s=${BENCH_IDLE_S:-10}
end_wait=${BENCH_END_WAIT_MS:-25}
settle=${BENCH_SETTLE_MS:-2}
real_files=${BENCH_REAL_FILES:-50}
real_baud=${BENCH_REAL_BAUD:-9600}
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
pc=$build/bench/pc/norvane-bench-pc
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

# Keeps one session's figures: turnaround median and p99, the rate with the
# device's own waits (the end of each file in a write session) left out, and
# the PC side's CPU time per message.
keep() { # summary-file platform side session cpu-us
  local out="$work/figures/$2/$3" waits_us=0
  mkdir -p "$out"
  [ "$4" != write ] || waits_us=$((write_files * end_wait * 1000))
  field "$1" median_us >>"$out/$4-median"
  field "$1" p99_us >>"$out/$4-p99"
  awk -v m="$(field "$1" messages)" -v e="$(field "$1" elapsed_us)" -v w="$waits_us" \
    'BEGIN { printf "%.0f\n", m * 1e6 / (e - w) }' >>"$out/$4-rate"
  awk -v m="$(field "$1" messages)" -v c="$5" 'BEGIN { printf "%.1f\n", c / m }' >>"$out/$4-cpu"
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
  if [ "$long_files" -gt 0 ]; then
    check_status "$dir/p-long.txt" "program, long read"
    same_files "$work/long-source" "$dir/folder" "stored by the program, long read"
    keep "$dir/p-long.txt" "$p" program long "$(pcstep "$dir/pc.txt" read 2 cpu_us)"
  fi
  cp "$dir/pc.txt" "$work/figures/$p/pc-$r.txt"

  local files_mode
  for files_mode in program bare; do
    local side=$files_mode-baseline out="$dir/$files_mode"
    mkdir -p "$out/folder"
    cp "$work/large/"* "$out/folder/"
    respond() { # link session
      "$baseline" --link "$1" --session "$2" --folder "$out/folder" --settle-ms "$settle" --files "$files_mode" \
        >"${1%.link}-responder.txt"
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

# At real speed: the device saves generated files over a USB adapter's line
# and then reads back what the program stored, the program at its default
# settle time; then it saves the same files again with another length field
# in their six-byte messages, each of which the program answers only after
# its frame-head wait.
if [ "$real_files" -gt 0 ]; then
  echo "bench: real speed ($real_files files read, written back and read with six-byte length field $real_six_length, $real_baud baud, USB line; some minutes)..." >&2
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
  "$device" save --pty "$real/six.link" --dir "$real/source" --six-length "$real_six_length" --out "$real/six-expected" \
    "${line[@]}" >"$real/six.txt" 2>&1 &
  six_pid=$!
  pc_status=0
  XDG_DATA_HOME=$pc_data "$pc" --folder "$real/folder" --baud "$real_baud" --timeout 7200 --read "$real/read.link" --write "$real/write.link" \
    --read "$real/six.link" >"$real/pc.txt" 2>"$real/pc.err" || pc_status=$?
  wait "$save_pid" || true
  wait "$load_pid" || true
  wait "$six_pid" || true
  if [ "$pc_status" != 0 ]; then
    echo "bench: the program's real-speed run failed:" >&2
    cat "$real/pc.txt" >&2
    exit 1
  fi
  check_status "$real/read.txt" "real speed, read"
  check_status "$real/write.txt" "real speed, write"
  check_status "$real/six.txt" "real speed, read with six-byte length field $real_six_length"
  # The write session served what the first read stored; the third read
  # replaced it.
  for name in "${real_names[@]}"; do
    cmp -s "$real/source/$name" "$real/received/$name" || { echo "bench: $name stored or served wrongly at real speed" >&2; exit 1; }
    cmp -s "$real/six-expected/$name" "$real/folder/$name" || { echo "bench: $name stored wrongly at real speed, six-byte length field $real_six_length" >&2; exit 1; }
  done
  "$settles" --session read --folder "$real/source" --baud "$real_baud" >"$real/read-settles.txt"
  "$settles" --session write --folder "$real/source" --baud "$real_baud" "${real_names[@]}" >"$real/write-settles.txt"
  "$settles" --session read --folder "$real/six-expected" --baud "$real_baud" >"$real/six-settles.txt"
  # The files that end with a six-byte message, which alone wait longer.
  six_files=0
  for name in "${real_names[@]}"; do
    [ $(($(stat -c %s "$real/source/$name") % 512)) != 6 ] || six_files=$((six_files + 1))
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
echo "read session: $files files; write session: $write_files files of $((slots + 1)) chunks (their $write_files x $end_wait ms of device waits left out of the rate); long read: $long_files files"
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
  row "$p" "read  CPU per message (µs)" read-cpu ""
  row "$p" "write turnaround median (µs)" write-median "<= 1.2"
  row "$p" "write turnaround p99 (µs)" write-p99 "<= 1.5"
  row "$p" "write messages per second" write-rate ">= 0.95"
  row "$p" "write CPU per message (µs)" write-cpu ""
  long_ratio=-
  if [ "$long_files" -gt 0 ]; then
    row "$p" "long read turnaround median" long-median ""
    row "$p" "long read messages per second" long-rate ">= 0.95"
    row "$p" "long read CPU per message" long-cpu ""
    long_ratio=$(ratio_median "$p" long-rate)
    printf '%-44s %s   %s\n' "program: long read rate / read rate" \
      "$(ratio "$(figure "$p" program long-rate)" "$(figure "$p" program read-rate)")" ">= 0.9"
  fi
  printf '%-44s %s\n' "program CPU while idle $idle_s s, port open" \
    "$(awk -v u="$(pcfigure "$last" idle cpu_us)" 'BEGIN { printf "%.1f ms", u / 1000 }')"
  printf '%-44s %s\n' "program resident memory after Reset (KB)" \
    "at start $(memory "$last" start), after read and write $(memory "$last" after)$( [ "$long_files" -gt 0 ] && echo ", after the long read $(memory "$last" after-long)"), at the end $(memory "$last" end)"
  printf '%-44s %s\n' "program peak memory (ru_maxrss)" \
    "$(awk -v k="$(sed -n 's/^pc: maxrss_kb=\([0-9]*\).*/\1/p' "$last")" 'BEGIN { printf "%.1f MB", k / 1024 }')"
  machine+=("bench: platform=$p read_median_ratio=$(ratio_median "$p" read-median) read_p99_ratio=$(ratio_median "$p" read-p99) read_rate_ratio=$(ratio_median "$p" read-rate) write_median_ratio=$(ratio_median "$p" write-median) write_p99_ratio=$(ratio_median "$p" write-p99) write_rate_ratio=$(ratio_median "$p" write-rate) long_read_rate_ratio=$long_ratio")
done

if [ "$real_files" -gt 0 ]; then
  settles_field() { sed -n 's/^settles: .*\b'"$2"'=\([^ ]*\).*/\1/p' "$1"; }
  settle_ms=$(settles_field "$real/read-settles.txt" settle_ms)
  # line + settle: the simulator's line_us and one settle time for each
  # device message the settle rule makes the PC wait for.
  real_row() { # label session step n goal
    awk -v label="$1" -v program="$(pcstep "$real/pc.txt" "$3" "$4" end_us)" \
      -v cpu="$(pcstep "$real/pc.txt" "$3" "$4" cpu_us)" -v messages="$(field "$real/$2.txt" messages)" \
      -v line="$(field "$real/$2.txt" line_us)" -v waits="$(settles_field "$real/$2-settles.txt" waits)" \
      -v ms="$settle_ms" -v goal="$5" 'BEGIN {
        settle = waits * ms * 1000; need = line + settle
        printf "%-22s %12.3f %10.3f %4d x %3d ms %12.3f %7.4f %11.2f%% %12.1f   %s\n", label, program / 1e6, line / 1e6,
          waits, ms, need / 1e6, program / need, 100 * settle / program, cpu / messages, goal }'
  }
  echo
  echo "Real speed: $real_files generated files read, then written back, then read again with length field $real_six_length in their six-byte messages; $real_baud baud 8E1, USB line ($real_latency ms latency), settle time $settle_ms ms (the program's default)"
  printf '%-22s %12s %10s %14s %12s %7s %12s %12s   %s\n' "" "program (s)" "line (s)" "settle waits" "line+settle" "ratio" "settle share" "CPU/msg (µs)" "goal"
  real_row "read session" read read 1 "<= 1.02"
  real_row "write session" write write 1 "<= 1.02"
  real_row "read, six-byte $real_six_length" six read 2 ""
  # The same bytes on the same line: what the third read takes beyond the
  # first is the program's wait after the six bytes of each file's end.
  awk -v six="$(pcstep "$real/pc.txt" read 2 end_us)" -v plain="$(pcstep "$real/pc.txt" read 1 end_us)" \
    -v sixline="$(field "$real/six.txt" line_us)" -v plainline="$(field "$real/read.txt" line_us)" -v files="$six_files" \
    'BEGIN { if (files > 0) printf "frame-head wait: %.1f ms per file ending in a six-byte message (%d files), over the same files with length field 6\n", (six - plain - (sixline - plainline)) / files / 1000, files }'
fi

echo
printf '%s\n' "${machine[@]}"
