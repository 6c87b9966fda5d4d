#!/usr/bin/env bash
# ctest's emulator for the Windows tests: runs one test program under the
# mended wine (scripts/windows/wine.sh) from the test's working folder, with a
# serial line of its own: COM1, the program's port, joined to COM2, the test's
# device end, by scripts/windows/line-pair.py, whose folder the test finds in
# NORVANE_LINE. Exits with the test's status.
#
# Usage: scripts/windows/ctest-wine.sh TEST.exe [ARGUMENTS...]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
line=$(mktemp -d "${TMPDIR:-/tmp}/norvane-line.XXXXXX")
python3 "$here/line-pair.py" "$line" $$ &
relay=$!
end_line() {
  kill "$relay" 2>/dev/null || true
  wait "$relay" 2>/dev/null || true
  rm -rf "$line"
}
trap end_line EXIT
for _ in $(seq 1 500); do
  [ -L "$line/com1" ] && [ -L "$line/com2" ] && break
  sleep 0.01
done
[ -L "$line/com1" ] && [ -L "$line/com2" ] || { echo "the line pair did not start" >&2; exit 1; }

export NORVANE_LINE=$line
# Under wine a test process that has used a serial port now and then does not
# end after its last test function (it waits in its exit): 10 s after Qt Test's
# closing line the prefix's processes are ended and the status is the count of
# failures that its totals line gives, as Qt Test's own would be.
log=$line/output
"$here/wine.sh" --prefix "$line/prefix" --com1 "$line/com1" --com2 "$line/com2" "$@" > >(tee "$log") 2>&1 &
run=$!
ticks=0
while kill -0 "$run" 2>/dev/null; do
  if grep -q '^\*\*\*\*\*\*\*\*\* Finished testing of' "$log" 2>/dev/null; then
    ticks=$((ticks + 1))
    if [ $ticks -gt 100 ]; then
      WINEPREFIX=$line/prefix "${NORVANE_WINE:-$("$here/wine-build.sh" --path)}/lib/wine/wineserver" -k >/dev/null 2>&1 || true
      wait "$run" 2>/dev/null || true
      failures=$(sed -n 's/^Totals: [0-9]* passed, \([0-9]*\) failed.*/\1/p' "$log" | tail -n 1)
      echo "WARN  the test did not end after its last test function: ended, its status from its totals line" >&2
      exit "$(( ${failures:-1} > 127 ? 127 : ${failures:-1} ))"
    fi
  fi
  sleep 0.1
done
status=0
wait "$run" || status=$?
exit $status
