#!/usr/bin/env bash
# Builds Norvane for Windows with its packages (build.sh) and proves it under
# wine: the cross-built tests through ctest, the sessions over a real line and
# the installer. Any part that fails, or cannot run, fails the whole.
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

"$here/build.sh" --build-dir "$build_dir" --jobs "$jobs"
# The mended wine that the tests on a line need (a test fixture only).
"$here/wine-build.sh" --jobs "$jobs" >/dev/null
ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs" "$@"
"$here/e2e.sh" --build-dir "$build_dir"
"$here/installer-test.sh" --build-dir "$build_dir"
