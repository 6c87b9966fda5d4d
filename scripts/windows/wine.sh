#!/usr/bin/env bash
# Runs one Windows program under the mended wine (scripts/windows/wine-build.sh)
# in a prefix of its own, and exits with the program's status.
#
# Usage: scripts/windows/wine.sh [--com1 PATH] [--com2 PATH] [--port COMn=PATH]...
#                                [--prefix DIR] [--display] [--wait] PROGRAM [ARGUMENTS...]
#   --com1, --com2  the Unix path that wine's COM1 or COM2 is, for instance a
#                   pseudo-terminal's link made before or after the program starts
#   --port          the same for any COM number (COM14=/tmp/line)
#   --prefix DIR    use the prefix DIR, made first when it is missing, and keep
#                   it for later runs; without it a fresh prefix in a scratch
#                   folder is used for this run alone and removed after it
#   --display       the window on the X display in DISPLAY (Qt's own Windows
#                   platform); without it Qt draws on the offscreen platform
#   --wait          the run ends when every process the program started has
#                   ended too (an uninstaller goes on in a copy of itself);
#                   without it they are ended with the program
# HOME, the user's folders and %LOCALAPPDATA% lie inside the prefix, never the
# user's own. Every run ends with the prefix's own wineserver, no other.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
ports=() prefix="" display=0 wait=0
while [ $# -gt 0 ]; do
  case $1 in
    --com1) ports+=("COM1=$2"); shift ;;
    --com2) ports+=("COM2=$2"); shift ;;
    --port) ports+=("$2"); shift ;;
    --prefix) prefix=$2; shift ;;
    --display) display=1 ;;
    --wait) wait=1 ;;
    --) shift; break ;;
    -*) echo "usage: $0 [--com1 PATH] [--com2 PATH] [--port COMn=PATH]... [--prefix DIR] [--display] [--wait] PROGRAM [ARGUMENTS...]" >&2; exit 2 ;;
    *) break ;;
  esac
  shift
done
[ $# -ge 1 ] || { echo "usage: $0 [--com1 PATH] [--com2 PATH] [--port COMn=PATH]... [--prefix DIR] [--display] [--wait] PROGRAM [ARGUMENTS...]" >&2; exit 2; }

tree=${NORVANE_WINE:-$("$here/wine-build.sh" --path)}
wine=$tree/lib/wine/wine64
server=$tree/lib/wine/wineserver
cache=${NORVANE_CACHE:-$HOME/.cache/norvane}/windows

export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
# wine hands no QT_* variable to a Windows program; a WINE prefix is taken off.
export WINEQT_FORCE_STDERR_LOGGING=1
if [ $display -eq 1 ]; then
  unset WINEQT_QPA_PLATFORM
else
  export WINEQT_QPA_PLATFORM=offscreen
fi

# The prefix every run starts from, made once for this wine: its user folders
# are folders of its own, not links to the HOME it was made with.
template=$cache/wine-prefix-$(basename "$tree")
make_template() {
  local work=$template.new
  rm -rf "$work"
  mkdir -p "$work/home"
  HOME=$work/home WINEPREFIX=$work/prefix "$wine" wineboot -i >/dev/null 2>&1
  WINEPREFIX=$work/prefix "$server" -w
  local link
  find "$work/prefix/drive_c/users" -type l | while read -r link; do
    rm "$link" && mkdir "$link"
  done
  rm -f "$work/prefix/wineserver"
  mv "$work/prefix" "$template"
  rm -rf "$work"
}
mkdir -p "$cache"
(
  flock 9
  [ -d "$template" ] || make_template
) 9>"$cache/wine-prefix.lock"

# A prefix shares the template's unchanging files by hard link; what wine
# writes (the registry, saved by renaming) is its own.
scratch=""
if [ -z "$prefix" ]; then
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/norvane-wine.XXXXXX")
  prefix=$scratch/prefix
fi
if [ ! -d "$prefix" ]; then
  cp -al "$template" "$prefix"
  for f in system.reg user.reg userdef.reg; do
    rm "$prefix/$f" && cp "$template/$f" "$prefix/$f"
  done
fi
mkdir -p "$prefix/home"

# HKLM\Software\Wine\Ports, written while no server holds the registry.
set_ports() {
  local reg=$prefix/system.reg
  awk '/^\[Software\\\\Wine\\\\Ports\]/ { skip = 1; next } /^\[/ { skip = 0 } !skip' "$reg" >"$reg.new"
  {
    printf '\n[Software\\\\Wine\\\\Ports] %s\n' "$(date +%s)"
    local port
    for port in ${ports[@]+"${ports[@]}"}; do
      printf '"%s"="%s"\n' "${port%%=*}" "${port#*=}"
    done
  } >>"$reg.new"
  mv "$reg.new" "$reg"
}
set_ports

end_server() {
  [ $wait -eq 0 ] || WINEPREFIX=$prefix timeout 120 "$server" -w 2>/dev/null || true
  WINEPREFIX=$prefix "$server" -k >/dev/null 2>&1 || true
  WINEPREFIX=$prefix "$server" -w 2>/dev/null || true
  # The server's own folder, named in the prefix.
  if [ -f "$prefix/wineserver" ]; then
    local folder
    folder=$(cat "$prefix/wineserver")
    case $folder in wine-??????) rm -rf "${TMPDIR:-/tmp}/$folder" ;; esac
  fi
  [ -z "$scratch" ] || rm -rf "$scratch"
}
trap end_server EXIT

# Started first and on its own, the server keeps its reports off the program's
# standard error.
WINEPREFIX=$prefix "$server" >/dev/null 2>&1
status=0
HOME=$prefix/home WINEPREFIX=$prefix "$wine" "$@" || status=$?
exit $status
