#!/usr/bin/env bash
# Builds a Debian package of the program and the device simulator into
# build-pkg/: a Release build, stripped, with its copyright file, changelog and
# manual pages. lintian checks the package and desktop-file-validate the
# desktop entry, each when installed (scripts/install-deps.sh lintian
# desktop-file-utils); any error or warning of theirs fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh dpkg-dev
cmake -S . -B build-pkg -DCMAKE_BUILD_TYPE=Release -DNORVANE_BUILD_TESTS=OFF
cmake --build build-pkg --parallel "$(nproc)"
rm -f build-pkg/*.deb
(cd build-pkg && cpack -G DEB)
package=$(ls build-pkg/*.deb)
dpkg-deb -c "$package"
checked=0
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate app/norvane.desktop
  echo "desktop-file-validate: app/norvane.desktop is clean"
  checked=$((checked + 1))
fi
if command -v lintian > /dev/null; then
  lintian --fail-on error,warning "$package"
  echo "lintian: $package is clean"
  checked=$((checked + 1))
fi
[ "$checked" -eq 2 ] || echo "not checked: install lintian and desktop-file-utils to check the package" >&2
echo "$package"
