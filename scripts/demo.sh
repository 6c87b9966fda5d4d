#!/usr/bin/env bash
# Shows Norvane at work with no serial hardware: the device simulator plays the
# device on a pseudo-terminal that the program opens as its COM1. The device
# first saves eight files to the program (you press "Odczyt"), then reads them
# back (you press "Reset", then "Zapis"), and the files are compared.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: Norvane is a window program and needs a desktop (no DISPLAY is set)." >&2
  exit 1
fi

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)" --target norvane norvane-device
device="$PWD/build/tools/norvane-device/norvane-device"

# A folder of its own: the program with its settings file beside it, the
# working folder, the program's session log, and the simulator's link and folders.
demo=$(mktemp -d "${TMPDIR:-/tmp}/norvane-demo.XXXXXX")
line="$demo/line"
cp build/program/norvane "$demo/norvane"
mkdir "$demo/working-folder"
cat > "$demo/kestro.ini" <<EOF
[Com]
PortNo=1
BaudRate=19200
DataBits=8
Parity=E
StopBits=1
[Settings]
DefaultDir=$demo/working-folder
[Ports]
COM1=$line
EOF

program=""
simulator=""
say() { printf '\n>>> %s\n' "$*"; }

running() { [ -n "$1" ] && kill -0 "$1" 2>/dev/null; }

end_simulator() {
  # The simulator removes its link when it ends, also on SIGTERM.
  if running "$simulator"; then
    kill "$simulator" 2>/dev/null || true
    wait "$simulator" 2>/dev/null || true
  fi
  simulator=""
}

interrupted() {
  end_simulator
  if running "$program"; then kill "$program" 2>/dev/null || true; fi
  rm -rf "$demo"
  echo
  echo "demo: stopped; the demo folder has been removed."
  exit 130
}
trap interrupted INT TERM

# Starts the simulator in the background; returns once its link is there,
# so that the program finds the port when the button is pressed.
start_simulator() {
  "$device" "$@" --pty "$line" --wait-open 300000 > "$demo/summary.txt" &
  simulator=$!
  while [ ! -L "$line" ]; do
    if ! running "$simulator"; then
      wait "$simulator" || true
      echo "demo: the device simulator did not start." >&2
      exit 1
    fi
    sleep 0.1
  done
}

# Waits for the simulator and tells how it went.
finish_simulator() {
  local status=0
  wait "$simulator" || status=$?
  simulator=""
  grep -v '^summary: ' "$demo/summary.txt" || true
  return "$status"
}

# The program's session log and anything it keeps in the user's folders go
# to the demo folder too: the demo leaves the user's own settings and log alone.
mkdir "$demo/data" "$demo/config"
XDG_DATA_HOME="$demo/data" XDG_CONFIG_HOME="$demo/config" "$demo/norvane" &
program=$!
say "Norvane has started in its own window, its COM1 pointing at a simulated device."

start_simulator save --generate 8 --out "$demo/expected"
say "Step 1 of 2: the device wants to save 8 files. Press \"Odczyt\" in the Norvane window now."
if ! finish_simulator; then
  say "The device could not save its files (see above)."
  end_simulator
else
  say "The device has saved its files; Norvane lists them and ends with \"> ZAKOŃCZENIE SESJI ODCZYTU\"."
  echo "    The line that follows, \"Utracono połączenie z portem szeregowym.\", is the simulated"
  echo "    device being switched off: that is expected."
  mapfile -t names < <(ls "$demo/expected")

  start_simulator load --out "$demo/received" "${names[@]}"
  say "Step 2 of 2: the device wants its files back. Press \"Reset\", then \"Zapis\" in the Norvane window."
  if finish_simulator; then
    differ=0
    for name in "${names[@]}"; do
      cmp -s "$demo/expected/$name" "$demo/working-folder/$name" || { echo "    stored $name differs"; differ=1; }
      cmp -s "$demo/expected/$name" "$demo/received/$name" || { echo "    received $name differs"; differ=1; }
    done
    if [ "$differ" -eq 0 ]; then
      say "All ${#names[@]} files came back byte for byte, and Norvane stored exactly what the device sent."
    else
      say "Some files differ (listed above)."
    fi
  else
    say "The device could not read its files back (see above)."
  fi
fi

echo "    The files: $demo/working-folder (Norvane's working folder), $demo/expected (what the"
echo "    device sent) and $demo/received (what it got back); Norvane's session log:"
echo "    $demo/data/norvane/sessions.log."
if running "$program"; then
  answer=y
  if [ -t 0 ]; then
    read -r -p ">>> Close Norvane and remove the demo folder? [Y/n] " answer || answer=y
  fi
  case "${answer:-y}" in
    [nN]*)
      say "Norvane stays open. Remove $demo once you have closed it."
      exit 0
      ;;
  esac
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
else
  wait "$program" 2>/dev/null || true
fi
rm -rf "$demo"
say "Done; the demo folder has been removed."
