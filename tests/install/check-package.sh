#!/usr/bin/env bash
# Builds the Debian package from the build tree (cpack, stripped as the
# package is) and checks it as the distribution's tools do: lintian finds no
# error or warning in it, and desktop-file-validate and appstreamcli validate
# find its desktop entry and its AppStream file clean. Without one of the
# tools it skips, saying which (scripts/install-deps.sh installs them all).
#   check-package.sh BUILD_DIR
set -uo pipefail
build=$1
missing=()
for tool in cpack dpkg-deb lintian desktop-file-validate appstreamcli; do
  command -v "$tool" > /dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "skipped: ${missing[*]} not installed (scripts/install-deps.sh installs them)"
  exit 77
fi
if [ ! -f "$build/CPackConfig.cmake" ]; then
  echo "skipped: this build makes no package (NORVANE_PACKAGE is off)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "$*" >&2
  failed=1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" > "$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; exit 1; }
package=$(ls "$work"/*.deb)
lintian --fail-on error,warning "$package" 2>&1 | grep -v '^running with root privileges' >&2
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "lintian: $package is not clean"

dpkg-deb -x "$package" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/invalid.quillmark.norvane.desktop" \
  || fail "desktop-file-validate: the desktop entry is not clean"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/invalid.quillmark.norvane.metainfo.xml" \
  || fail "appstreamcli: the AppStream file is not clean"
exit $failed
