# Sourced by the scripts that need the demo update server (the demo recordings' address is
# 127.0.0.1:8080). start_demo_server LOG starts vdp-server with the build's demo data there unless
# something listens already; stop_demo_server stops what it started. Run from the repository root.

demo_server_pid=""

demo_server_listening() { (exec 3<>/dev/tcp/127.0.0.1/8080) 2>/dev/null; }

start_demo_server() {
  if demo_server_listening; then
    echo "Something already listens on 127.0.0.1:8080; using it as the update server."
    return 0
  fi
  build/dev/bin/vdp-server --data build/dev/share/veladrin-player/demo --port 8080 2>"$1" &
  demo_server_pid=$!
  for _ in $(seq 100); do
    demo_server_listening && { echo "Demo update server: http://127.0.0.1:8080 (log: $1)"; return 0; }
    kill -0 "$demo_server_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "vdp-server did not start; see $1" >&2
  return 1
}

stop_demo_server() {
  [ -n "$demo_server_pid" ] || return 0
  kill -TERM "$demo_server_pid" 2>/dev/null || true
  wait "$demo_server_pid" 2>/dev/null || true
  demo_server_pid=""
}
