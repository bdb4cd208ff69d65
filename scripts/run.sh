#!/usr/bin/env bash
# Sets up, builds and starts the program. When nothing listens on 127.0.0.1:8080 yet, the demo
# update server (vdp-server with the demo data built alongside the program) is started there for
# the run and stopped afterwards, so searching, downloading, playing, the song-data update and
# the program update all work without a network. Without a display the program runs under Xvfb
# and a screenshot of its window is saved instead.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset dev >/dev/null
# Only what the run needs: the program, the shipped songs, the demo server and its data.
cmake --build --preset dev --target vdp vdp-sample-db vdp-server vdp-demo-data vdp-demo-release

bin=build/dev/bin
. scripts/demo_server.sh
trap stop_demo_server EXIT
start_demo_server build/dev/vdp-server.log

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  status=0
  "$bin/vdp" "$@" || status=$?
  # After "Restart the program and update immediately" the updated program starts again by
  # itself; the demo server stays up until it has ended too.
  # The hand-over's copy "vdp_new" exists until the restarted program has removed it.
  program="$(realpath "$bin")/vdp"
  while [ -e "$bin/vdp_new" ] || pgrep -f "^$program( |\$)" >/dev/null; do sleep 1; done
  exit $status
fi

# No display: run the window on a virtual one, wait until it has painted, take a screenshot.
shot="$PWD/build/dev/screenshot.png"
ready="$(mktemp -u /tmp/vdp-ready.XXXXXX)"
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  VDP_READY_FILE="$1" "$2" & pid=$!
  for _ in $(seq 600); do
    [ -f "$1" ] && break
    kill -0 "$pid" 2>/dev/null || { echo "the program ended before its window was ready" >&2; exit 1; }
    sleep 0.1
  done
  [ -f "$1" ] || { echo "the window did not become ready" >&2; kill -TERM "$pid"; exit 1; }
  sleep 0.5
  import -window root "$3"
  kill -TERM "$pid"
  wait "$pid"
' _ "$ready" "$bin/vdp" "$shot"
rm -f "$ready"
echo "No display here: the program ran under Xvfb. Screenshot of its window: $shot"
