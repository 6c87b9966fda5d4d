#!/usr/bin/env bash
# Soak test of the program (not part of CI): a read session of 10,000 files,
# then a write session of all of them, against the program's own windows on a
# pseudo-terminal. Every file must come through byte for byte both ways, and
# the program's open descriptors and resident memory must be as flat at the
# end as at the start; both are taken after 35 s idle with the port open, by
# which time Qt's pooled helper threads (each holding a descriptor) have
# ended. Resident memory is taken after the allocator has handed its free
# memory back (malloc_trim): Reset empties the logs, but the allocator keeps
# the memory their lines took, which is no leak; the raw figure and the heap
# in use are printed too. Prints its figures; exits non-zero on any failure.
#
# SOAK_FILES (default 10000), SOAK_RSS_GROWTH_KB (allowed growth of resident
# memory and of the heap in use from start to end, default 5120), SOAK_END_WAIT_MS (how long the
# device waits for the end of a chunk, default 30).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

files=${SOAK_FILES:-10000}
rss_growth_kb=${SOAK_RSS_GROWTH_KB:-5120}
end_wait=${SOAK_END_WAIT_MS:-30}

build=build-bench-release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DNORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target norvane-device norvane-bench-pc norvane-bench-files >/dev/null
device=$build/tools/norvane-device/norvane-device

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/folder"
"$build/bench/norvane-bench-files" --out "$work/source" --generate "$files" --seed 11 >"$work/names.txt"
mapfile -t names <"$work/names.txt"

settle=35
echo "soak: $files files, read then write; this takes several minutes..." >&2
"$device" save --pty "$work/read.link" --dir "$work/source" --quiet >"$work/read.txt" 2>&1 &
save_pid=$!
"$device" load --pty "$work/write.link" --end-wait "$end_wait" --quiet --out "$work/received" "${names[@]}" \
  >"$work/write.txt" 2>&1 &
load_pid=$!
pc_status=0
XDG_DATA_HOME="$work/data" "$build/bench/pc/norvane-bench-pc" --folder "$work/folder" --timeout 7200 \
  --idle "$settle" --figures start --read "$work/read.link" --figures after-read --write "$work/write.link" \
  --idle "$settle" --figures end \
  >"$work/pc.txt" 2>"$work/pc.err" || pc_status=$?
save_status=0
load_status=0
wait "$save_pid" || save_status=$?
wait "$load_pid" || load_status=$?

failures=()
[ "$pc_status" = 0 ] || failures+=("the program's run failed: $(grep 'ok=0' "$work/pc.txt" || tail -1 "$work/pc.txt")")
[ "$save_status" = 0 ] || failures+=("the device's read session failed (status $save_status): $(grep -v '^summary:' "$work/read.txt" | tail -2)")
[ "$load_status" = 0 ] || failures+=("the device's write session failed (status $load_status): $(grep -v '^summary:' "$work/write.txt" | tail -2)")

stored_bad=0
served_bad=0
for name in "${names[@]}"; do
  cmp -s "$work/source/$name" "$work/folder/$name" || stored_bad=$((stored_bad + 1))
  cmp -s "$work/source/$name" "$work/received/$name" || served_bad=$((served_bad + 1))
done
stored_extra=$(( $(ls "$work/folder" | wc -l) - files ))
[ "$stored_bad" = 0 ] || failures+=("$stored_bad files stored wrongly or not at all")
[ "$served_bad" = 0 ] || failures+=("$served_bad files served wrongly or not at all")
[ "$stored_extra" = 0 ] || failures+=("$stored_extra files too many in the working folder")

figure() { sed -n 's/^pc: step=figures label='"$1"' .*\b'"$2"'=\([^ ]*\).*/\1/p' "$work/pc.txt"; }
session() { sed -n 's/^pc: step='"$1"' .*\b'"$2"'=\([^ ]*\).*/\1/p' "$work/pc.txt"; }
summary() { sed -n 's/^summary: .*\b'"$2"'=\([^ ]*\).*/\1/p' "$1"; }
threads_start=$(figure start threads)
threads_end=$(figure end threads)
fds_start=$(figure start fds)
fds_end=$(figure end fds)
rss_start=$(figure start vmrss_trimmed_kb)
rss_middle=$(figure after-read vmrss_trimmed_kb)
rss_end=$(figure end vmrss_trimmed_kb)
heap_start=$(figure start heap_kb)
heap_end=$(figure end heap_kb)
if [ -n "$fds_start" ] && [ "$fds_end" != "$fds_start" ]; then
  failures+=("open descriptors went from $fds_start to $fds_end")
fi
if [ -n "$rss_start" ] && [ $((rss_end - rss_start)) -gt "$rss_growth_kb" ]; then
  failures+=("resident memory grew by $((rss_end - rss_start)) kB (allowed $rss_growth_kb kB)")
fi
if [ -n "$heap_start" ] && [ "$heap_start" -ge 0 ] && [ $((heap_end - heap_start)) -gt "$rss_growth_kb" ]; then
  failures+=("the heap in use grew by $((heap_end - heap_start)) kB (allowed $rss_growth_kb kB)")
fi

mb() { awk -v k="$1" 'BEGIN { if (k == "") print "-"; else printf "%.1f MB", k / 1024 }'; }
s() { awk -v u="$1" 'BEGIN { if (u == "") print "-"; else printf "%.1f s", u / 1000000 }'; }
echo
echo "Norvane soak test: Release build, $(nproc) cores, $files files"
describe() {
  echo "$(summary "$1" messages) messages in $(s "$(summary "$1" elapsed_us)"), $(summary "$1" messages_per_s) messages/s," \
    "turnaround median $(summary "$1" median_us) µs, p99 $(summary "$1" p99_us) µs, max $(summary "$1" max_us) µs"
}
printf '%-40s %s\n' "read session" "$(describe "$work/read.txt")"
printf '%-40s %s\n' "write session" "$(describe "$work/write.txt")"
printf '%-40s %s\n' "program CPU, read / write session" "$(s "$(session read cpu_us)") / $(s "$(session write cpu_us)")"
printf '%-40s %s\n' "program CPU while idle, port open" "$(session idle cpu_us | tail -1 | awk -v s="$settle" '{ printf "%.1f ms in %d s", $1 / 1000, s }')"
printf '%-40s %s\n' "files stored / served byte for byte" "$((files - stored_bad)) / $((files - served_bad)) of $files"
printf '%-40s %s\n' "open descriptors start / end" "$fds_start / $fds_end (threads $threads_start / $threads_end)"
printf '%-40s %s\n' "resident memory start/after read/end" "$(mb "$rss_start") / $(mb "$rss_middle") / $(mb "$rss_end")"
printf '%-40s %s\n' "  (before free memory was handed back)" "$(mb "$(figure start vmrss_kb)") / $(mb "$(figure after-read vmrss_kb)") / $(mb "$(figure end vmrss_kb)")"
printf '%-40s %s\n' "heap in use start / end" "$(mb "$heap_start") / $(mb "$heap_end")"
printf '%-40s %s\n' "peak resident memory" "$(mb "$(sed -n 's/^pc: maxrss_kb=\([0-9]*\).*/\1/p' "$work/pc.txt")")"
if [ ${#failures[@]} -gt 0 ]; then
  echo
  printf 'FAILED: %s\n' "${failures[@]}"
  exit 1
fi
echo "passed"
