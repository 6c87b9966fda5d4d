#!/usr/bin/env bash
# Builds a Debian package of the program and the device simulator into
# build-pkg/: a Release build, stripped, with its copyright file. lintian,
# when installed, checks the package.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh dpkg-dev
cmake -S . -B build-pkg -DCMAKE_BUILD_TYPE=Release -DNORVANE_BUILD_TESTS=OFF
cmake --build build-pkg --parallel "$(nproc)"
(cd build-pkg && cpack -G DEB)
package=$(ls build-pkg/*.deb)
dpkg-deb -c "$package"
if command -v lintian > /dev/null; then
  lintian "$package" || true
fi
echo "$package"
