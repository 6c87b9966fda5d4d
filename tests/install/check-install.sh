#!/usr/bin/env bash
# Installs the build tree as a user would, at two prefixes and as a copy of
# an install tree, and checks that each installed program takes the user's
# settings file (in a scratch XDG_CONFIG_HOME) while the build folder's keeps
# its own, and that man finds the installed manual pages, the Polish one too.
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

# The build folder's program keeps the file beside itself.
mkdir "$work/build-copy"
cp "$program" "$work/build-copy/"
found=$(settingsFile "$work/build-copy/norvane")
[ "$found" = "$work/build-copy/kestro.ini" ] || fail "the build folder's program uses '$found'"
[ ! -e "$XDG_CONFIG_HOME/norvane/kestro.ini" ] || fail "a program wrote the user's settings file"

exit $failed
