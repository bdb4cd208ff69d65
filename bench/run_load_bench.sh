#!/usr/bin/env bash
# The update service under load, in one run: vdp-server alone, nginx with its cache in front of one
# vdp-server and of two, and nginx serving the recording with a plain static configuration (the
# static-file rate to compare with). Builds the Release binaries (the "bench" preset), starts
# everything on loopback ports in a scratch folder with the demo songs, and measures under the
# build lock, so no build shares the cores with it.
#
#   bench/run_load_bench.sh [users=32] [seconds=3] [rounds=3] [rn=15000]
#
# VDP_BASELINE_SERVER=path/to/an/older/vdp-server adds it as one more target, alone.
# VDP_SLOW_CLIENTS="IDLE TRICKLE" holds that many idle connections, and that many sending a request
# a byte a second, open to each target while it is measured (e.g. "1000 64").
set -euo pipefail
cd "$(dirname "$0")/.."
# Room for many connections, here and in the servers started below.
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
users=${1:-32} seconds=${2:-3} rounds=${3:-3} rn=${4:-15000}
LOCK=/tmp/vdp-build.lock
flock "$LOCK" bash -c 'cmake --preset bench >/dev/null && cmake --build --preset bench --target vdp_load_bench vdp-server vdp-demo-data' >/dev/null
BIN=build/bench/bin
DEMO=build/bench/share/veladrin-player/demo

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/data/audio" "$work/data/releases"
cp "$DEMO/master.db" "$work/data/"
cp "$DEMO/audio/tone.mp3" "$work/data/audio/"
printf '<vdp_server><response><ver><mac_update>linux/VeladrinPlayer_9_0_0_1</mac_update></ver></response></vdp_server>' \
  >"$work/data/releases/version.xml"
chmod -R a+rX "$work"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
first=$(free_port) second=$(free_port) cached1=$(free_port) cached2=$(free_port) static=$(free_port)

server_pids=()
for port in "$first" "$second"; do
  "$BIN/vdp-server" --data "$work/data" --port "$port" --quiet 2>>"$work/servers.log" &
  pids+=($!)
  server_pids+=($!)
done
# nginx DIR: a master and one worker, in the foreground.
start_nginx() {
  nginx -p "$1" -e "$1/error.log" -c "$1/nginx.conf" &
  pids+=($!)
}
# The processes nginx started (its worker, the cache's manager and loader), comma-separated.
workers_of() { pgrep -d, -P "$1"; }
deploy/nginx/scratch-conf.sh "$work/cached1" "$cached1" "$work/data" "$first" -- 1
deploy/nginx/scratch-conf.sh "$work/cached2" "$cached2" "$work/data" "$first" "$second" -- 1
start_nginx "$work/cached1"
cached1_master=$!
start_nginx "$work/cached2"
cached2_master=$!
mkdir -p "$work/static"
user=""
[ "$(id -u)" -eq 0 ] && user="user root;"
cat >"$work/static/nginx.conf" <<CONF
daemon off;
worker_processes 1;
$user
pid $work/static/nginx.pid;
error_log $work/static/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  sendfile on;
  client_body_temp_path $work/static/body;
  proxy_temp_path $work/static/proxy;
  fastcgi_temp_path $work/static/fastcgi;
  uwsgi_temp_path $work/static/uwsgi;
  scgi_temp_path $work/static/scgi;
  server { listen 127.0.0.1:$static; root $work/data; }
}
CONF
start_nginx "$work/static"
static_master=$!

# VDP_LOAD_KINDS=page,version limits the application targets to those loads.
kinds=${VDP_LOAD_KINDS:+#$VDP_LOAD_KINDS}
baseline=()
if [ -n "${VDP_BASELINE_SERVER:-}" ]; then
  older=$(free_port)
  "$VDP_BASELINE_SERVER" --data "$work/data" --port "$older" 2>>"$work/baseline.log" &
  pids+=($!)
  baseline=("vdp-server-baseline=http://127.0.0.1:$older${kinds}@$!")
fi

for port in "$first" "$second" "$cached1" "$cached2" "$static" ${older:-}; do
  for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$port/" && break
    sleep 0.1
  done
done

slow=()
if [ -n "${VDP_SLOW_CLIENTS:-}" ]; then
  read -r idle trickle <<<"$VDP_SLOW_CLIENTS"
  slow=(--idle "$idle" --trickle "$trickle")
fi

echo "bench/run_load_bench.sh $users $seconds $rounds $rn   ($(nproc) cores, $(date -u +%F))"
flock "$LOCK" "$BIN/vdp_load_bench" --users "$users" --seconds "$seconds" --rounds "$rounds" --rn "$rn" ${slow[@]+"${slow[@]}"} \
  "vdp-server=http://127.0.0.1:$first$kinds@${server_pids[0]}" \
  "nginx-cache-1-server=http://127.0.0.1:$cached1$kinds@$(workers_of $cached1_master),${server_pids[0]}" \
  "nginx-cache-2-servers=http://127.0.0.1:$cached2$kinds@$(workers_of $cached2_master),${server_pids[0]},${server_pids[1]}" \
  "nginx-static=http://127.0.0.1:$static#recording@$(workers_of $static_master)" ${baseline[@]+"${baseline[@]}"}
