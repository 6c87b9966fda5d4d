#!/usr/bin/env bash
# Builds Norvane for Windows x64 on Debian 12, from nothing:
#   1. the Debian packages the cross build needs (apt-get, only those missing);
#   2. Qt 6.4.2 (qtbase, qtserialport) cross-built from Debian's own source
#      packages, with the mends in scripts/windows/qtserialport-*.patch, into a
#      cache folder outside the clone, keyed on the versions, the options and
#      the mends, and rebuilt only when the key changes or the cache is gone;
#   3. Norvane with CMake and the toolchain file in the tree;
#   4. the program folder, the NSIS installer and the portable zip.
#
# Usage: scripts/windows/build.sh [--qt-only] [--build-dir DIR] [--jobs N]
#   --qt-only    stop once the cross-built Qt is installed (prints its path)
#   --build-dir  Norvane's build folder (default: build-windows in the clone)
#   --jobs N     parallel jobs (default: the number of cores)
# NORVANE_CACHE (default ~/.cache/norvane) holds the sources and the Qt build.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
toolchain=$root/cmake/windows/mingw-w64-x86_64.cmake
cache=${NORVANE_CACHE:-$HOME/.cache/norvane}/windows
build_dir=$root/build-windows
jobs=$(nproc)
qt_only=0
while [ $# -gt 0 ]; do
  case $1 in
    --qt-only) qt_only=1 ;;
    --build-dir) build_dir=$2; shift ;;
    --jobs) jobs=$2; shift ;;
    *) echo "usage: $0 [--qt-only] [--build-dir DIR] [--jobs N]" >&2; exit 2 ;;
  esac
  shift
done

say() { printf '== %s\n' "$*" >&2; }

# Runs a long step with its output in LOG, and shows the end of it when the
# step fails.
logged() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 || { tail -n 40 "$log" >&2; say "failed, see $log"; return 1; }
}

qt_version=6.4.2
qtbase_package=qt6-base=6.4.2+dfsg-10
qtserialport_package=qt6-serialport=6.4.2-2
# Mends of Qt's own code that the program needs on Windows, applied over
# Debian's patches.
qtserialport_patches=("$root/scripts/windows/qtserialport-notifier.patch")

# Only what the program and its tests use; everything else off, and bundled
# third-party code instead of system libraries, so that the DLLs stand alone.
qtbase_options=(
  -DBUILD_SHARED_LIBS=ON
  -DCMAKE_BUILD_TYPE=Release
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_testlib=ON
  -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF -DFEATURE_dbus=OFF
  -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF
  -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF
  -DFEATURE_jpeg=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF -DFEATURE_zstd=OFF
  -DFEATURE_pkg_config=OFF
  -DFEATURE_png=ON -DFEATURE_freetype=ON -DFEATURE_harfbuzz=ON
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF
  # Switching direct2d off altogether breaks linking qwindows.dll in 6.4.2.
  -DFEATURE_direct2d1_1=OFF
  # Debian's source has no wintab.
  -DFEATURE_tabletevent=OFF
  # Debian's host Qt has no deployment tools; the program folder is copied.
  -DFEATURE_windeployqt=OFF -DFEATURE_androiddeployqt=OFF
)

install_packages() {
  local packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 nsis zip
    librsvg2-bin imagemagick icoutils dpkg-dev patch cmake ninja-build g++ make
    qt6-base-dev qt6-base-dev-tools qt6-serialport-dev
    qt6-translations-l10n)
  local missing=() p sudo=""
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  say "installing ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Debian's source packages through a private deb-src list, so that the
# machine's own apt configuration stays as it is.
fetch_sources() {
  local apt=$cache/apt sources=$cache/sources
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$sources"
  cat >"$apt/sources.list.d/debian-src.sources" <<'EOT'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOT
  local apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt/sources.list.d"
    -o "Dir::State::Lists=$apt/lists" -o Debug::NoLocking=1)
  # Each version of a source package in a folder of its own, unpacked with
  # Debian's patches applied into its src/.
  local package name version folder
  for package in "$qtbase_package" "$qtserialport_package"; do
    name=${package%%=*}
    version=${package#*=}
    folder=$sources/${name}_$version
    if [ ! -d "$folder/src" ]; then
      [ -e "$apt/lists/updated" ] || { apt-get "${apt_options[@]}" update -q && touch "$apt/lists/updated"; }
      say "fetching the source of $package"
      rm -rf "$folder"
      mkdir -p "$folder"
      (cd "$folder" && apt-get "${apt_options[@]}" source --download-only -q "$package" &&
        dpkg-source -x "${name}_${version#*:}.dsc" src.part >/dev/null && mv src.part src)
    fi
  done
  qtbase_source=$sources/${qtbase_package%%=*}_${qtbase_package#*=}/src
  qtserialport_source=$sources/${qtserialport_package%%=*}_${qtserialport_package#*=}/src
}

# qtbase's key names the Qt folder; qtserialport, built on it, has a key of
# its own kept in that folder, so that a change of its own (a mend) rebuilds
# just it.
qt_key() {
  {
    echo "$qt_version $qtbase_package $qtserialport_package"
    printf '%s\n' "${qtbase_options[@]}"
    cat "$toolchain"
    x86_64-w64-mingw32-g++-posix --version | head -n 1
  } | sha256sum | cut -c1-12
}

qtserialport_key() {
  { qt_key; echo "$qtserialport_package"; cat "${qtserialport_patches[@]}"; } | sha256sum | cut -c1-12
}

host_qt=(-DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)

build_qtbase() {
  local work=$1
  rm -rf "$qt_prefix"
  say "configuring qtbase"
  logged "$work/qtbase-configure.log" cmake -S "$qtbase_source" -B "$work/qtbase" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
    "${host_qt[@]}" "${qtbase_options[@]}"
  say "building qtbase with $jobs jobs"
  logged "$work/qtbase-build.log" cmake --build "$work/qtbase" --parallel "$jobs"
  logged "$work/qtbase-install.log" cmake --install "$work/qtbase"
  touch "$qt_prefix/.installed"
}

build_qtserialport() {
  local work=$1 source=$1/qtserialport-source patch
  say "building qtserialport"
  cp -a "$qtserialport_source" "$source"
  for patch in "${qtserialport_patches[@]}"; do
    patch -p1 -s -d "$source" <"$patch"
  done
  logged "$work/qtserialport-configure.log" cmake -S "$source" -B "$work/qtserialport" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$qt_prefix" \
    -DCMAKE_INSTALL_PREFIX="$qt_prefix" -DCMAKE_BUILD_TYPE=Release \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF "${host_qt[@]}"
  logged "$work/qtserialport-build.log" cmake --build "$work/qtserialport" --parallel "$jobs"
  logged "$work/qtserialport-install.log" cmake --install "$work/qtserialport"
  qtserialport_key >"$qt_prefix/.qtserialport"
}

build_qt() {
  qt_prefix=$cache/qt-$qt_version-$(qt_key)
  local base=0 serialport=0
  [ -e "$qt_prefix/.installed" ] || base=1
  [ $base -eq 0 ] && [ "$(cat "$qt_prefix/.qtserialport" 2>/dev/null)" = "$(qtserialport_key)" ] || serialport=1
  if [ $base -eq 0 ] && [ $serialport -eq 0 ]; then
    say "cross-built Qt found: $qt_prefix"
    return
  fi
  fetch_sources
  local work=$cache/build-qt-$(qt_key)
  rm -rf "$work"
  mkdir -p "$work"
  [ $base -eq 0 ] || build_qtbase "$work"
  build_qtserialport "$work"
  rm -rf "$work"
  say "cross-built Qt installed: $qt_prefix"
}

build_norvane() {
  say "building Norvane for Windows in $build_dir"
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$qt_prefix" \
    "${host_qt[@]}" >/dev/null
  cmake --build "$build_dir" --parallel "$jobs"
}

# The program folder as installing makes it, then the installer and the zip
# of that same folder, side by side in packages/.
make_packages() {
  local version packages=$build_dir/packages folder
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
  folder=$packages/Norvane
  rm -rf "$packages"
  cmake --install "$build_dir" --prefix "$folder" --strip >/dev/null
  say "program folder: $folder"

  # The uninstaller removes exactly the installed files, then their folders.
  local list=$packages/files.nsh
  (cd "$folder" &&
    find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|' &&
    find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|') >"$list"

  local setup=$packages/Norvane-$version-setup.exe zip=$packages/norvane-$version-windows-x64.zip
  makensis -V2 -DVERSION="$version" -DPROGRAM_FOLDER="$folder" -DFILE_LIST="$list" \
    -DICON="$build_dir/program/norvane.ico" -DOUTPUT="$setup" "$root/packaging/windows/norvane.nsi" >&2
  (cd "$packages" && zip -q -r -X "$zip" Norvane)
  say "installer: $setup"
  say "zip: $zip"
}

install_packages
build_qt
if [ $qt_only -eq 1 ]; then
  echo "$qt_prefix"
  exit 0
fi
build_norvane
make_packages
