#!/usr/bin/env bash
# Builds the wine that the Windows tests run under: Debian's wine 8.0 with a
# mended ntdll.so (scripts/windows/wine-serial.patch), which lets a program that
# waits for serial events through an I/O completion port, as QSerialPort does,
# receive from a pseudo-terminal. It is a test fixture for the line, never part
# of what users get, and it never replaces the machine's wine: it is a private
# tree in a cache folder outside the clone,
#   lib/wine/                       a copy of Debian's /usr/lib/wine (the loader)
#   lib/x86_64-linux-gnu/wine/      Debian's files by link, but x86_64-unix/ntdll.so
#   share/wine                      Debian's, by link
# keyed on the versions, the options and the patch, and built again only when
# the key changes or the tree is gone.
#
# Usage: scripts/windows/wine-build.sh [--path] [--jobs N]
#   --path    print the tree's path if it is built, else fail; install nothing
#   --jobs N  parallel jobs (default 3)
# Prints the tree's path on success; run its lib/wine/wine64.
# NORVANE_CACHE (default ~/.cache/norvane) holds the source and the tree.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
patch_file=$here/wine-serial.patch
cache=${NORVANE_CACHE:-$HOME/.cache/norvane}/windows
jobs=3
path_only=0
while [ $# -gt 0 ]; do
  case $1 in
    --path) path_only=1 ;;
    --jobs) jobs=$2; shift ;;
    *) echo "usage: $0 [--path] [--jobs N]" >&2; exit 2 ;;
  esac
  shift
done

say() { printf '== %s\n' "$*" >&2; }

wine_package=wine=8.0~repack-4
multiarch=x86_64-linux-gnu
# Debian's own install paths, so that the mended ntdll.so finds the loader, the
# Windows DLLs and the data relative to itself exactly as Debian's does.
configure_options=(
  --enable-win64 --with-mingw --without-x --without-freetype --without-gnutls
  --disable-tests --libdir=/usr/lib/$multiarch/wine --bindir=/usr/lib/wine
  --datarootdir=/usr/share/wine
)
cflags="-g -O2 -Wno-format"

# wine64 and the tools the tests under it use, then what building ntdll.so needs.
install_packages() {
  local packages=(wine64 socat xvfb openbox xdotool x11-utils imagemagick
    python3 dpkg-dev autoconf bison flex perl gcc make libunwind-dev
    gcc-mingw-w64-x86-64-posix)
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

wine_key() {
  {
    echo "$wine_package $cflags"
    printf '%s\n' "${configure_options[@]}"
    cat "$patch_file"
    sed -n '/^make_tree()/,/^}/p' "$0"
  } | sha256sum | cut -c1-12
}

tree=$cache/wine-8.0-mended-$(wine_key)

if [ $path_only -eq 1 ]; then
  [ -e "$tree/.installed" ] || { echo "the mended wine is not built: run $0" >&2; exit 1; }
  echo "$tree"
  exit 0
fi

# Debian's source package through a private deb-src list, so that the
# machine's own apt configuration stays as it is.
fetch_source() {
  local apt=$cache/apt-wine
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$work"
  cat >"$apt/sources.list.d/debian-src.sources" <<'EOT'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOT
  local apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt/sources.list.d"
    -o "Dir::State::Lists=$apt/lists" -o Debug::NoLocking=1)
  apt-get "${apt_options[@]}" update -q >/dev/null
  say "fetching the source of $wine_package"
  (cd "$work" && apt-get "${apt_options[@]}" source --download-only -q "$wine_package" >/dev/null &&
    dpkg-source -x wine_*.dsc source >/dev/null)
}

# What Debian's build generates before configure and the repacked tarball
# therefore lacks; then empty stand-ins for the generated sources of modules
# that makedep reads but that building ntdll.so never compiles.
prepare_source() {
  local src=$work/source
  (cd "$src" &&
    ./debian/scripts/generate server/trace.generated make_requests &&
    ./debian/scripts/generate server/request.generated make_requests &&
    ./tools/make_requests >/dev/null &&
    ln -sf /usr/share/misc/config.sub tools &&
    ln -sf /usr/share/misc/config.guess tools &&
    grep -E '^\s+ln -sf \S+\.svg \S+$' debian/rules | sh &&
    patch -p1 --quiet <"$patch_file" &&
    autoreconf -f)
}

# Built in the source tree, as Debian does: ntdll's generated version.h is
# found beside the sources that include it.
configure_wine() {
  local src=$work/source
  (cd "$src" && CFLAGS="$cflags" ./configure "${configure_options[@]}" >configure.log 2>&1) || true
  [ -x "$src/config.status" ] || { tail -n 20 "$src/configure.log" >&2; exit 1; }
  local makefile dir file
  for makefile in $(find "$src/dlls" "$src/programs" "$src/libs" "$src/nls" -name Makefile.in -not -path '*/tests/*'); do
    dir=$(dirname "$makefile")
    for file in $(awk '/^[A-Z_]*(SRCS|SOURCES) *=/ { on = 1; sub(/^[^=]*=/, "") }
        on { for (i = 1; i <= NF; i++) if ($i != "\\") print $i; if ($0 !~ /\\$/) on = 0 }' "$makefile"); do
      [ -e "$dir/$file" ] || { mkdir -p "$(dirname "$dir/$file")"; touch "$dir/$file"; }
    done
  done
  # What is left is included, not listed: generated headers.
  local missing previous=""
  for _ in $(seq 1 50); do
    missing=$(cd "$src" && { ./config.status 2>&1 || true; } |
      sed -n 's/^makedep: error: open \(.*\) : No such file or directory$/\1/p' | head -n 1)
    [ -z "$missing" ] && return
    [ "$missing" = "$previous" ] && { echo "cannot place $missing" >&2; exit 1; }
    previous=$missing
    mkdir -p "$(dirname "$src/include/$missing")"
    touch "$src/include/$missing"
  done
  echo "configure did not settle" >&2
  exit 1
}

make_tree() {
  local debian=/usr/lib/$multiarch/wine unix=$tree/lib/$multiarch/wine/x86_64-unix f
  rm -rf "$tree"
  mkdir -p "$tree/lib" "$tree/share" "$unix"
  # A copy, not a link: wine finds its directories from the loader's real path.
  cp -a /usr/lib/wine "$tree/lib/wine"
  ln -s "$debian/x86_64-windows" "$tree/lib/$multiarch/wine/x86_64-windows"
  ln -s "$debian/i386-windows" "$tree/lib/$multiarch/wine/i386-windows"
  ln -s /usr/share/wine "$tree/share/wine"
  for f in "$debian/x86_64-unix"/*; do
    [ "$(basename "$f")" = ntdll.so ] || ln -s "$f" "$unix/"
  done
  cp "$work/source/dlls/ntdll/ntdll.so" "$unix/ntdll.so"
}

install_packages
if [ -e "$tree/.installed" ]; then
  say "mended wine found: $tree"
  echo "$tree"
  exit 0
fi
work=$cache/build-wine-$(wine_key)
rm -rf "$work"
fetch_source
prepare_source
configure_wine
say "building ntdll.so with $jobs jobs"
(cd "$work/source" && make -j"$jobs" dlls/ntdll/ntdll.so >make.log 2>&1) ||
  { tail -n 20 "$work/source/make.log" >&2; exit 1; }
make_tree
touch "$tree/.installed"
rm -rf "$work"
say "mended wine installed: $tree"
echo "$tree"
