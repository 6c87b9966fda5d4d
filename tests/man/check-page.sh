#!/usr/bin/env bash
# Checks a manual page against its program's --help: the page renders with no
# warning, and names every command, option and exit status that --help names,
# so that an option added to the program and not to its page fails here.
# A page in another language (pl) has its sections under that language's names.
#   check-page.sh PROGRAM PAGE [LANGUAGE]
set -uo pipefail
program=$1
page=$2
language=${3:-en}
name=$(basename "$program")
failed=0
fail() {
  echo "$page: $*" >&2
  failed=1
}

warnings=$(groff -k -ww -man -Tutf8 -z "$page" 2>&1)
[ -z "$warnings" ] || fail "groff warns:"$'\n'"$warnings"
# As lintian renders a page.
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 > /dev/null)
[ -z "$warnings" ] || fail "man warns:"$'\n'"$warnings"

if ! help=$("$program" --help); then
  fail "$program --help failed"
  exit 1
fi

# The page's text as it reads: \- is a hyphen, font changes are no part of a word.
text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$page")

# The name of a section in the page's language.
declare -A polish=([NAME]=NAZWA [SYNOPSIS]=SKŁADNIA [DESCRIPTION]=OPIS [COMMANDS]=POLECENIA [OPTIONS]=OPCJE
  [EXAMPLES]=PRZYKŁADY ["SEE ALSO"]="ZOBACZ TAKŻE" ["EXIT STATUS"]="KOD WYJŚCIA" [FILES]=PLIKI)
heading() {
  if [ "$language" = pl ]; then echo "${polish[$1]}"; else echo "$1"; fi
}
# A section's lines, from its .SH to the next.
section() {
  awk -v want="$(heading "$1")" '/^\.SH / { on = (substr($0, 5) == want); next } on' <<< "$text"
}
# The words that a section's .TP items begin with, as ".B word" or ".BR word ...".
items() {
  section "$1" | awk 'prev == ".TP" && /^\.BR? / { print $2 } { prev = $0 }'
}

options=$(grep -oP '(?<![\w-])--?[A-Za-z][A-Za-z-]*' <<< "$help" | sort -u)
[ -n "$options" ] || fail "no option found in --help"
for option in $options; do
  grep -qP "(?<![\w-])\Q$option\E(?![\w-])" <<< "$text" || fail "does not name $option"
done

commands=$(grep -oP "^ +\Q$name\E \K[a-z]+" <<< "$help" | sort -u)
[ -n "$commands" ] || fail "no command found in --help"
for command in $commands; do
  items COMMANDS | grep -qx "$command" || fail "COMMANDS does not describe $command"
done

statuses=$(grep -oP '^ +\K[0-9]+(?= )' <<< "$help" | sort -u)
[ -n "$statuses" ] || fail "no exit status found in --help"
documented=$(items "EXIT STATUS" | sort -u)
[ "$statuses" = "$documented" ] \
  || fail "EXIT STATUS lists $(echo $documented), --help $(echo $statuses)"

for part in NAME SYNOPSIS DESCRIPTION OPTIONS EXAMPLES "SEE ALSO"; do
  [ -n "$(section "$part")" ] || fail "has no section $part"
done
[ "$name" = norvane-device ] || [ -n "$(section FILES)" ] || fail "has no section FILES"

exit $failed
