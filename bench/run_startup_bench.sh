#!/usr/bin/env bash
# Cold start to the first painted window: the program with the shipped song database against
# the smallest Qt program that shows one window, alternating, on one virtual display (Xvfb);
# then the in-process figures (database load, showing a song page against QTextBrowser).
# The program is measured twice: on a first start (a fresh home folder each time, so the shipped
# database is copied in first) and on a later start (the home folder kept). Builds the "bench"
# preset under the build lock and measures under it too.
#
#   bench/run_startup_bench.sh [rounds=9]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-9}"
LOCK=/tmp/vdp-build.lock
flock "$LOCK" bash -c 'cmake --preset bench >/dev/null && cmake --build --preset bench --target vdp vdp_minimal_window vdp_window_bench vdp-sample-db'

flock "$LOCK" xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  rounds=$1
  ms_now() { echo $(( $(date +%s%N) / 1000000 )); }
  # Starts a program, waits for its ready file, stops it; prints the milliseconds to ready.
  kept=$(mktemp -d /tmp/vdp-bench-kept.XXXXXX)
  # start_once PROGRAM [HOME]: without HOME a fresh one, removed afterwards.
  start_once() {
    local ready home t0 t1 pid
    ready=$(mktemp -u /tmp/vdp-bench-ready.XXXXXX)
    home=${2:-$(mktemp -d /tmp/vdp-bench-home.XXXXXX)}
    t0=$(ms_now)
    XDG_DATA_HOME="$home" VDP_READY_FILE="$ready" "$1" >/dev/null 2>&1 & pid=$!
    while [ ! -f "$ready" ]; do sleep 0.002; done
    t1=$(ms_now)
    kill -TERM $pid; wait $pid 2>/dev/null || true
    rm -f "$ready"
    [ -n "${2:-}" ] || rm -rf "$home"
    echo $((t1 - t0))
  }
  median() { sort -n | awk "{a[NR]=\$1} END {print a[int((NR+1)/2)]}"; }
  start_once build/bench/bin/vdp "$kept" >/dev/null # warm the file cache, make the kept home
  start_once build/bench/bin/vdp_minimal_window >/dev/null
  : >/tmp/vdp-bench-first; : >/tmp/vdp-bench-later; : >/tmp/vdp-bench-minimal
  for _ in $(seq "$rounds"); do
    start_once build/bench/bin/vdp >>/tmp/vdp-bench-first
    start_once build/bench/bin/vdp "$kept" >>/tmp/vdp-bench-later
    start_once build/bench/bin/vdp_minimal_window >>/tmp/vdp-bench-minimal
  done
  report() { echo "  $1 $(median <"$2") ms   (all: $(tr "\n" " " <"$2"))"; }
  echo "start to the first painted window (median of $rounds):"
  report "program, first start (fresh home):" /tmp/vdp-bench-first
  report "program, later start (home kept): " /tmp/vdp-bench-later
  report "minimal Qt window:                " /tmp/vdp-bench-minimal
  rm -rf /tmp/vdp-bench-first /tmp/vdp-bench-later /tmp/vdp-bench-minimal "$kept"
' _ "$rounds"

flock "$LOCK" build/bench/bin/vdp_window_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
