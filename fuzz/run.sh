#!/usr/bin/env bash
# Builds the transfer engine's fuzz target and fuzzes it for a bounded time.
#
#   fuzz/run.sh [SECONDS] [LIBFUZZER-OPTION...]
#
# SECONDS is the fuzzing time (default 60); FUZZ_JOBS sets the number of
# fuzzing processes (default: one per core). The committed corpus is copied
# to a scratch folder first, so it is never changed; inputs in
# fuzz/regressions/ are run before fuzzing. Any finding makes the script exit
# non-zero and its input is kept in build-fuzz/findings/; libFuzzer's logs of
# the last run are in build-fuzz/fuzz-logs/. FUZZ_CORPUS_OUT, if set, names a
# folder that receives the grown corpus.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
seconds=${1:-60}
[ $# -gt 0 ] && shift
jobs=${FUZZ_JOBS:-$(nproc)}
build="$top/build-fuzz"
fuzzer="$build/norvane_engine_fuzzer"

"$top/scripts/install-deps.sh" clang libclang-rt-14-dev
cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --parallel "$(nproc)" >/dev/null

scratch=$(mktemp -d "${TMPDIR:-/tmp}/norvane-fuzz-run.XXXXXX")
# The data files go to memory where it can be had: several times faster.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  files=$(mktemp -d /dev/shm/norvane-fuzz-files.XXXXXX)
else
  files="$scratch/files"
  mkdir -p "$files"
fi
trap 'rm -rf "$scratch" "$files"' EXIT
mkdir -p "$scratch/corpus" "$scratch/logs"
cp "$here"/corpus/* "$scratch/corpus/"
seeds=$(ls "$scratch/corpus" | wc -l)
findings="$build/findings/$(date +%Y%m%d-%H%M%S)"
mkdir -p "$findings"
# The target makes its working folders under TMPDIR; a crashed process
# leaves its folder behind, and the trap takes it away.
export TMPDIR="$files"

show_failure() {
  grep -h -E 'VIOLATION|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error|SUMMARY|DEADLY SIGNAL|Test unit written' "$@" | head -20 || true
}

shopt -s nullglob
regressions=("$here"/regressions/*)
if [ ${#regressions[@]} -gt 0 ]; then
  if ! "$fuzzer" "${regressions[@]}" >"$scratch/logs/regressions.log" 2>&1; then
    show_failure "$scratch/logs/regressions.log"
    echo "fuzz: FAILED: an input of fuzz/regressions fails again"
    exit 1
  fi
fi

cd "$scratch/logs"
started=$SECONDS
set +e
"$fuzzer" -max_total_time="$seconds" -timeout=5 -max_len=8192 -jobs="$jobs" -workers="$jobs" \
  -artifact_prefix="$findings/" "$@" "$scratch/corpus" >"$scratch/logs/fuzzer.log" 2>&1
status=$?
set -e
elapsed=$((SECONDS - started))

rm -rf "$build/fuzz-logs"
cp -r "$scratch/logs" "$build/fuzz-logs"
if [ -n "${FUZZ_CORPUS_OUT:-}" ]; then
  mkdir -p "$FUZZ_CORPUS_OUT"
  cp -r "$scratch/corpus/." "$FUZZ_CORPUS_OUT/"
fi

logs=(fuzz-*.log)
runs=0
for log in "${logs[@]}"; do
  n=$(sed -n 's/^Done \([0-9]*\) runs in .*/\1/p' "$log" | tail -1)
  runs=$((runs + ${n:-0}))
done
found=("$findings"/*)
corpus=$(ls "$scratch/corpus" | wc -l)
summary="$runs executions in $elapsed s ($((runs / (elapsed > 0 ? elapsed : 1))) exec/s) on $jobs jobs, corpus $seeds -> $corpus inputs"

if [ $status -ne 0 ] || [ ${#found[@]} -gt 0 ] || [ ${#logs[@]} -eq 0 ]; then
  show_failure fuzzer.log "${logs[@]}"
  for f in "${found[@]}"; do echo "finding: $f"; done
  echo "fuzz: FAILED: $summary, exit status $status, ${#found[@]} findings"
  exit 1
fi
rmdir "$findings" 2>/dev/null || true
echo "fuzz: passed: $summary, no findings"
