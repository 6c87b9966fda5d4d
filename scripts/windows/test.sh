#!/usr/bin/env bash
# Builds Norvane for Windows with its packages (build.sh) and proves it under
# wine: the cross-built tests through ctest, the sessions over a real line
# against the Linux simulator, the window driven by keys, and the installer.
# Any part that fails, or cannot run, fails the whole.
#
# Usage: scripts/windows/test.sh [--build-dir DIR] [--jobs N] [ctest options...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build_dir=$root/build-windows
jobs=$(nproc)
while [ $# -gt 0 ]; do
  case $1 in
    --build-dir) build_dir=$2; shift ;;
    --jobs) jobs=$2; shift ;;
    *) break ;;
  esac
  shift
done

# The ANSI kestro.ini test runs wine in a Polish locale, whose ANSI code page
# is then Windows-1250.
polish_locale() {
  locale -a 2>/dev/null | grep -qix 'pl_PL.utf8' && return
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  dpkg-query -W -f='${Status}' locales 2>/dev/null | grep -q 'install ok installed' ||
    { $sudo apt-get update -q && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends locales; }
  $sudo localedef -i pl_PL -f UTF-8 pl_PL.UTF-8
}

"$here/build.sh" --build-dir "$build_dir" --jobs "$jobs"
polish_locale
# The mended wine that the tests on a line need (a test fixture only).
"$here/wine-build.sh" --jobs "$jobs" >/dev/null
ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs" "$@"

# The device end of the real line is the Linux simulator on a pseudo-terminal.
simulator=$build_dir/linux-simulator
cmake -S "$root" -B "$simulator" -DCMAKE_BUILD_TYPE=Release -DNORVANE_BUILD_TESTS=OFF \
  -DNORVANE_BUILD_BENCH=OFF -DNORVANE_PACKAGE=OFF >/dev/null
cmake --build "$simulator" --parallel "$jobs" --target norvane-device >/dev/null
device=$simulator/tools/norvane-device/norvane-device
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
packages=$build_dir/packages

"$here/e2e.sh" --program "$packages/Norvane" --device "$device"
"$here/window-test.sh" --program "$packages/Norvane" --device "$device"
"$here/installer-test.sh" --setup "$packages/Norvane-$version-setup.exe" --device "$device"
