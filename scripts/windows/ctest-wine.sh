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
python3 "$here/line-pair.py" "$line" &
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
status=0
"$here/wine.sh" --com1 "$line/com1" --com2 "$line/com2" "$@" || status=$?
exit $status
