#!/usr/bin/env bash
# Builds a Debian package of the program and the device simulator into
# build-pkg/: a Release build, stripped, with its copyright file, changelog and
# manual pages. lintian checks the package, desktop-file-validate the
# desktop entry and appstreamcli the AppStream file (scripts/install-deps.sh
# installs all three); any error or warning of theirs fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-pkg -DCMAKE_BUILD_TYPE=Release -DNORVANE_BUILD_TESTS=OFF
cmake --build build-pkg --parallel "$(nproc)"
rm -f build-pkg/*.deb
(cd build-pkg && cpack -G DEB)
package=$(ls build-pkg/*.deb)
dpkg-deb -c "$package"
desktop-file-validate app/invalid.quillmark.norvane.desktop
echo "desktop-file-validate: app/invalid.quillmark.norvane.desktop is clean"
appstreamcli validate --no-net app/invalid.quillmark.norvane.metainfo.xml
lintian --fail-on error,warning "$package"
echo "lintian: $package is clean"
echo "$package"
