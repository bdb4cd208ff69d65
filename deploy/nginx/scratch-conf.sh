#!/usr/bin/env bash
# Writes a configuration that runs veladrin-update.conf as it is, by a user, inside one scratch
# folder: its deployment values (data folder, cache folder, port, upstream ports) replaced, nginx
# in the foreground writing only below DIR. The integration test and the load benchmark use it.
#
#     deploy/nginx/scratch-conf.sh DIR PORT DATA_DIR UPSTREAM_PORT... [-- WORKERS]
#     nginx -p DIR -e DIR/error.log -c DIR/nginx.conf
set -euo pipefail
if [ $# -lt 4 ]; then
  echo "usage: $0 DIR PORT DATA_DIR UPSTREAM_PORT... [-- WORKERS]" >&2
  exit 2
fi
dir=$1 port=$2 data=$3
shift 3
upstreams=()
workers=0
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then workers=$2; break; fi
  upstreams+=("$1")
  shift
done
source_conf="$(dirname "$0")/veladrin-update.conf"
mkdir -p "$dir/cache"

# replace TEXT WITH: every occurrence, and it must occur.
conf=$(cat "$source_conf")
replace() {
  if [[ "$conf" != *"$1"* ]]; then
    echo "scratch-conf: '$1' is no longer in $source_conf" >&2
    exit 1
  fi
  conf=${conf//"$1"/"$2"}
}
replace "/var/cache/nginx/veladrin" "$dir/cache"
replace "/srv/veladrin/data" "$data"
replace "listen 80;" "listen 127.0.0.1:$port;"
# The upstream's server lines become one per port given.
servers=""
for p in "${upstreams[@]}"; do
  servers+="    server 127.0.0.1:$p max_fails=2 fail_timeout=5s;"$'\n'
done
replace "    server 127.0.0.1:8081 max_fails=2 fail_timeout=5s;"$'\n'"    server 127.0.0.1:8082 max_fails=2 fail_timeout=5s;"$'\n' "$servers"
printf '%s\n' "$conf" >"$dir/veladrin-update.conf"

# One process in the foreground unless WORKERS is given (then a master and its workers, which
# stay with the user that starts them: only root may change users).
if [ "$workers" -gt 0 ]; then
  processes="worker_processes $workers;"
  [ "$(id -u)" -eq 0 ] && processes+=$'\n'"user root;"
else
  processes=$'master_process off;\nworker_processes 1;'
fi
mime=""
[ -f /etc/nginx/mime.types ] && mime="include /etc/nginx/mime.types;"
cat >"$dir/nginx.conf" <<CONF
daemon off;
$processes
pid $dir/nginx.pid;
error_log $dir/error.log;
events { worker_connections 4096; }
http {
  $mime
  access_log off;
  client_body_temp_path $dir/body;
  proxy_temp_path $dir/proxy;
  fastcgi_temp_path $dir/fastcgi;
  uwsgi_temp_path $dir/uwsgi;
  scgi_temp_path $dir/scgi;
  include $dir/veladrin-update.conf;
}
CONF
