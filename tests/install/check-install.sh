#!/usr/bin/env bash
# Installs the build tree as a user would, at two prefixes and as a copy of
# an install tree, and checks that each installed program takes the user's
# settings file (in a scratch XDG_CONFIG_HOME) while the build folder's keeps
# its own, that man finds the installed manual pages (the Polish one too), and
# that the icon (each size and the drawing), the AppStream file and the shell
# completion are where desktops and bash look for them.
#   check-install.sh BUILD_DIR PROGRAM
set -uo pipefail
build=$1
program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
failed=0
fail() {
  echo "$*" >&2
  failed=1
}

# The settings file the program at $1 names in the first line of `norvane ports`.
settingsFile() {
  timeout 30 "$1" ports | sed -n '1s/^Plik ustawień: \(.*\) (nie istnieje: ustawienia domyślne)$/\1/p'
}

for prefix in "$work/home/anna/opt/norvane" "$work/srv/tools"; do
  cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1 \
    || { cat "$work/install.log" >&2; exit 1; }
done
cp -a "$work/srv/tools" "$work/copied"

expected="$XDG_CONFIG_HOME/norvane/kestro.ini"
for prefix in "$work/home/anna/opt/norvane" "$work/srv/tools" "$work/copied"; do
  found=$(settingsFile "$prefix/bin/norvane")
  [ "$found" = "$expected" ] || fail "$prefix/bin/norvane uses '$found', not $expected"
  [ ! -e "$prefix/bin/kestro.ini" ] || fail "$prefix/bin/norvane wrote beside itself"
  for page in norvane norvane-device; do
    shown=$(MANPATH="$prefix/share/man" MANWIDTH=80 man "$page" 2> "$work/man.err" | head -5)
    grep -q "^NAME" <<< "$shown" || fail "man $page under $prefix: $(cat "$work/man.err")"
  done
  shown=$(MANPATH="$prefix/share/man" MANWIDTH=80 man -L pl norvane 2> "$work/man.err" | head -5)
  grep -q "^NAZWA" <<< "$shown" || fail "man -L pl norvane under $prefix: $(cat "$work/man.err")"
  zcat "$prefix/share/doc/norvane/changelog.gz" | head -1 | grep -q '^norvane (' \
    || fail "$prefix: no changelog"
done

# Width and height of a PNG file, from its header.
pngSize() {
  [ "$(head -c 4 "$1" 2> /dev/null | tail -c 3)" = PNG ] || return
  od -An -tu1 -j16 -N8 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 "x" $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'
}

share="$work/srv/tools/share"
for size in 16 24 32 48 64 128 256; do
  icon="$share/icons/hicolor/${size}x${size}/apps/norvane.png"
  found=$(pngSize "$icon")
  [ "$found" = "${size}x${size}" ] || fail "$icon: not a ${size}x${size} PNG (${found:-none})"
done
grep -q '<svg' "$share/icons/hicolor/scalable/apps/norvane.svg" || fail "no scalable icon"
metainfo="$share/metainfo/invalid.quillmark.norvane.metainfo.xml"
grep -q '<launchable type="desktop-id">invalid.quillmark.norvane.desktop</launchable>' "$metainfo" \
  || fail "$metainfo does not name the desktop entry"
[ -f "$share/applications/invalid.quillmark.norvane.desktop" ] || fail "no desktop entry"
completion="$share/bash-completion/completions/norvane"
registered=$(bash -c 'source "$1" && complete -p norvane' bash "$completion" 2>&1)
[ "$registered" = "complete -F _norvane norvane" ] || fail "$completion: $registered"

# The build folder's program keeps the file beside itself.
mkdir "$work/build-copy"
cp "$program" "$work/build-copy/"
found=$(settingsFile "$work/build-copy/norvane")
[ "$found" = "$work/build-copy/kestro.ini" ] || fail "the build folder's program uses '$found'"
[ ! -e "$XDG_CONFIG_HOME/norvane/kestro.ini" ] || fail "a program wrote the user's settings file"

exit $failed
