#!/usr/bin/env bash
# Installs what is missing, builds Norvane, installs it into build/staged (an
# installed layout, like any `cmake --install --prefix`) and starts it from
# there: its settings go to the user's configuration folder
# (~/.config/norvane/kestro.ini), where a clean rebuild does not lose them, and
# the first working folder is the home folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)" \
  --target norvane norvane-device norvane_man_pages norvane_changelog
cmake --install build --prefix build/staged > /dev/null
exec build/staged/bin/norvane "$@"
