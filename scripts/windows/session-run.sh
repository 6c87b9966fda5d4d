# Sourced by the scripts that run norvane.com sessions under wine.
#
# session_run PREFIX OUT ERR WINE_OPTIONS... -- PROGRAM ARGUMENTS...
# Runs PROGRAM through scripts/windows/wine.sh in PREFIX, its standard output
# to OUT and its standard error to ERR, and returns its status. Under wine the
# process now and then does not end after its session has ended (its summary
# line written, every file in place): 15 s after that line the prefix's
# processes are ended, the status is the summary line's own, and a warning
# says so on standard error.
session_run() {
  local prefix=$1 out=$2 err=$3 here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  shift 3
  "$here/wine.sh" --prefix "$prefix" "$@" >"$out" 2>"$err" &
  local run=$! ticks=0
  while kill -0 "$run" 2>/dev/null; do
    if grep -q '^summary: ' "$out"; then
      ticks=$((ticks + 1))
      if [ $ticks -gt 150 ]; then
        local tree
        tree=${NORVANE_WINE:-$("$here/wine-build.sh" --path)}
        WINEPREFIX=$prefix "$tree/lib/wine/wineserver" -k >/dev/null 2>&1 || true
        wait "$run" 2>/dev/null || true
        echo "WARN  the program did not end after its summary line: ended, its status taken from that line" >&2
        local status
        status=$(sed -n 's/^summary: .* status=\([0-9]*\).*/\1/p' "$out" | tail -n 1)
        return "${status:-1}"
      fi
    fi
    sleep 0.1
  done
  local status=0
  wait "$run" || status=$?
  return $status
}
