#!/usr/bin/env bash
# Pictures of the program at work, taken on a virtual display (Xvfb) in a fresh home folder:
# the intro page, a search as you type, a song page with the layout editor, a recording playing
# from a shuffled playlist, the add-to-playlist window, the Downloads window and the song-data update's
# result page. The demo update server is
# started on 127.0.0.1:8080 (the demo recordings' address) unless something listens there.
# Usage: scripts/screenshots.sh [OUTPUT_DIR [SCREEN [THEME]]]   (defaults build/dev/screenshots,
# 1600x1000, both; the window takes the screen's default place, so a smaller screen shows a smaller
# window; SCREEN "sizes" takes the screens people have, 800x600, 1280x800, 1366x768 and 1920x1080,
# each into OUTPUT_DIR/WIDTHxHEIGHT; THEME is light, dark or both: the dark pictures go into
# OUTPUT_DIR/dark)
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-build/dev/screenshots}")"
screen="${2:-1600x1000}"
theme="${3:-both}"
case "$theme" in light | dark | both) ;; *) echo "THEME is light, dark or both" >&2; exit 2 ;; esac

scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target vdp-screenshots vdp-server vdp-demo-data

bin=build/dev/bin
home="$(mktemp -d /tmp/vdp-shots.XXXXXX)"
. scripts/demo_server.sh
cleanup() {
  stop_demo_server
  rm -rf "$home"
}
trap cleanup EXIT
start_demo_server "$home/server.log"

# A silent sound device, so playback runs without a sound card.
cat >"$home/asound.conf" <<'ALSA'
</usr/share/alsa/alsa.conf>
pcm.!default { type null }
ctl.!default { type null }
ALSA

# tour THEME DIR SCREEN: the walk through the program in a fresh data folder of its own.
tour() {
  mkdir -p "$2"
  rm -rf "$home/data"
  XDG_DATA_HOME="$home/data" ALSA_CONFIG_PATH="$home/asound.conf" \
    xvfb-run -a -s "-screen 0 ${3}x24" "$bin/vdp-screenshots" "$2" "$1"
}
# tours DIR SCREEN: the walk in the chosen themes.
tours() {
  [ "$theme" = dark ] || tour light "$1" "$2"
  [ "$theme" = light ] || tour dark "$1/dark" "$2"
}
if [ "$screen" = sizes ]; then
  for size in 800x600 1280x800 1366x768 1920x1080; do
    tours "$out/$size" "$size"
  done
else
  tours "$out" "$screen"
fi
echo "Screenshots in $out"
