#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Norvane need,
# and only those that are missing.
set -euo pipefail
# groff-base and man-db render the manual pages in their tests; btrfs-progs
# makes the file system on which the history tests see real clones;
# qt6-translations-l10n holds Qt's own texts in Polish; lintian,
# desktop-file-utils and appstream check the package, its desktop entry and
# its AppStream file.
packages=(qt6-base-dev qt6-serialport-dev qt6-translations-l10n libxkbcommon-dev cmake g++ make groff-base man-db
  btrfs-progs dpkg-dev lintian desktop-file-utils appstream "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
