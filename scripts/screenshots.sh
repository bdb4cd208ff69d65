#!/usr/bin/env bash
# Pictures of the program at work, taken on a virtual display (Xvfb) in a fresh home folder:
# the intro page, a song page with the layout editor, a recording playing from a playlist, the
# add-to-playlist window and the song-data update's result page. The demo update server is
# started on 127.0.0.1:8080 (the demo recordings' address) unless something listens there.
# Usage: scripts/screenshots.sh [OUTPUT_DIR]   (default build/dev/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-build/dev/screenshots}")"

scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target vdp-screenshots vdp-server vdp-demo-data

bin=build/dev/bin
home="$(mktemp -d /tmp/vdp-shots.XXXXXX)"
server=""
cleanup() {
  [ -n "$server" ] && { kill -TERM "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }
  rm -rf "$home"
}
trap cleanup EXIT

listening() { (exec 3<>/dev/tcp/127.0.0.1/8080) 2>/dev/null; }
if ! listening; then
  "$bin/vdp-server" --data build/dev/share/veladrin-player/demo --port 8080 2>"$home/server.log" &
  server=$!
  for _ in $(seq 100); do listening && break; sleep 0.1; done
fi

# A silent sound device, so playback runs without a sound card.
cat >"$home/asound.conf" <<'ALSA'
</usr/share/alsa/alsa.conf>
pcm.!default { type null }
ctl.!default { type null }
ALSA

mkdir -p "$out"
XDG_DATA_HOME="$home/data" ALSA_CONFIG_PATH="$home/asound.conf" \
  xvfb-run -a -s "-screen 0 1600x1000x24" "$bin/vdp-screenshots" "$out"
echo "Screenshots in $out"
