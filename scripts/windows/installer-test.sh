#!/usr/bin/env bash
# The installer under wine (scripts/windows/wine.sh), in a prefix of its own:
# a silent install puts the program in Program Files\Norvane with its Start
# menu entry, its entry in Apps & features and its folder on the user's PATH;
# the installed program runs one command-line session against the Linux device
# simulator on a pseudo-terminal and keeps its session log in
# %LOCALAPPDATA%\Norvane; a silent uninstall leaves no program file behind and
# the user's settings and session log in place.
#
# Usage: scripts/windows/installer-test.sh --setup Norvane-VERSION-setup.exe --device NORVANE_DEVICE
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=session-run.sh
. "$here/session-run.sh"
setup="" device=""
while [ $# -gt 0 ]; do
  case $1 in
    --setup) setup=$2; shift ;;
    --device) device=$2; shift ;;
    *) echo "usage: $0 --setup SETUP.exe --device NORVANE_DEVICE" >&2; exit 2 ;;
  esac
  shift
done
[ -f "$setup" ] && [ -x "$device" ] || { echo "usage: $0 --setup SETUP.exe --device NORVANE_DEVICE" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/norvane-installer.XXXXXX")
prefix=$scratch/prefix
link=$scratch/line
simulator=""
end() {
  [ -z "$simulator" ] || kill "$simulator" 2>/dev/null || true
  rm -rf "$scratch"
}
trap end EXIT

passed=0 failed=0
check() {
  local name=$1
  shift
  if "$@"; then
    printf 'PASS  %s\n' "$name"
    passed=$((passed + 1))
  else
    printf 'FAIL  %s\n' "$name"
    failed=$((failed + 1))
  fi
}

wine() { "$here/wine.sh" --prefix "$prefix" "$@"; }

folder=$prefix/drive_c/Program\ Files/Norvane
user=$prefix/drive_c/users/$(id -un)
appdata=$user/AppData/Local/Norvane
shortcut=$prefix/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Norvane.lnk
has_uninstall_key() { grep -q '^\[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Norvane\]' "$prefix/system.reg"; }
on_user_path() {
  awk '/^\[Environment\]/ { on = 1; next } /^\[/ { on = 0 } on && tolower($0) ~ /^"path"=/' "$prefix/user.reg" |
    grep -qiF 'Program Files\\Norvane'
}

status=0
wine --wait "$setup" /S || status=$?
check "silent install ends with status 0 (it gave $status)" [ $status -eq 0 ]
check "the console program in Program Files\\Norvane" [ -f "$folder/norvane.com" ]
check "the window program in Program Files\\Norvane" [ -f "$folder/norvane.exe" ]
check "the installed program knows it is installed" [ -f "$folder/installed" ]
check "a Start menu entry" [ -f "$shortcut" ]
check "an entry in Apps & features" has_uninstall_key
check "the program's folder on the user's PATH" on_user_path

# One read session of the installed program against the simulator.
mkdir -p "$scratch/work"
"$device" save --pty "$link" --generate 3 --seed 11 --out "$scratch/expected" --wait-open 120000 --quiet \
  >"$scratch/save.log" 2>&1 &
simulator=$!
for _ in $(seq 1 500); do [ -L "$link" ] && break; sleep 0.01; done
status=0
session_run "$prefix" "$scratch/read.out" "$scratch/read.err" --com1 "$link" "$folder/norvane.com" \
  read --port COM1 --dir "Z:$scratch/work" || status=$?
wait "$simulator" || true
simulator=""
check "the installed program's read session ends with status 0 (it gave $status)" [ $status -eq 0 ]
check "every file of that session byte for byte" diff -r -x .norvane "$scratch/expected" "$scratch/work"
check "its session log in %LOCALAPPDATA%\\Norvane" [ -s "$appdata/sessions.log" ]

# The user's own settings beside the log, as the window would have written them.
printf '[Settings]\r\nDefaultDir=C:\\dane\r\n' >"$appdata/kestro.ini"
(cd "$appdata" && sha256sum kestro.ini sessions.log) >"$scratch/user.sums"

status=0
wine --wait "$folder/uninstall.exe" /S || status=$?
check "silent uninstall ends with status 0 (it gave $status)" [ $status -eq 0 ]
check "no program file left in Program Files\\Norvane" \
  [ -z "$(find "$folder" -mindepth 1 2>/dev/null | head -n 1)" ]
check "no Start menu entry left" [ ! -e "$shortcut" ]
check "no entry left in Apps & features" eval '! has_uninstall_key'
check "the program's folder off the user's PATH" eval '! on_user_path'
check "the settings and the session log in place, unchanged" \
  bash -c "cd '$appdata' && sha256sum -c --quiet '$scratch/user.sums'"

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
