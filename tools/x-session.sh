# Sourced by the scripts that show the program on a real X server.

# Exits when a tool the pictures need is missing; $1 names the caller.
require_x_tools() {
  local tool
  for tool in Xvfb openbox xdotool xwininfo xprop import convert; do
    if ! command -v "$tool" > /dev/null; then
      echo "$1: $tool is missing; install xvfb xauth openbox xdotool imagemagick x11-utils" >&2
      exit 2
    fi
  done
}

# Starts Xvfb on a free display and openbox as it comes (no configuration of
# the user's is read), with their files in the folder $1; exports DISPLAY and
# adds both process ids to the array named $2.
start_x_session() {
  local work="$1"
  local -n started="$2"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3> "$work/display" 2> "$work/xvfb.log" &
  started+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$(cat "$work/display")"
  XDG_CONFIG_HOME="$work/config" openbox --sm-disable > "$work/openbox.log" 2>&1 &
  started+=($!)
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id' && break
    sleep 0.05
  done
}

# Builds the program and the device simulator in the build folder $2 of the
# tree $1, configuring it first when new.
build_program_and_device() {
  if [ ! -f "$2/CMakeCache.txt" ]; then
    cmake -S "$1" -B "$2" > /dev/null
  fi
  cmake --build "$2" --parallel 6 --target norvane norvane-device > /dev/null
}

# A work folder of the run's own in $work (a short path, so that the
# working-folder box shows it whole) and the array pids of the processes to
# end; both go when the script exits.
make_work_folder() {
  work="$(mktemp -d /tmp/norvane.XXXXXX)"
  pids=()
  trap end_work EXIT
}

end_work() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2> /dev/null || true
    wait "${pids[i]}" 2> /dev/null || true
  done
  rm -rf "$work"
}
