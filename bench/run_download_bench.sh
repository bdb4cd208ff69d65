#!/usr/bin/env bash
# Builds the download benchmark (Release, the "bench" preset) and runs it under the build lock,
# so no build shares the cores with the measurement.
#
#   bench/run_download_bench.sh [megabytes=200] [rounds=5]
set -euo pipefail

cd "$(dirname "$0")/.."
LOCK=/tmp/vdp-build.lock
flock "$LOCK" bash -c 'cmake --preset bench >/dev/null && cmake --build --preset bench --target vdp_download_bench'
BIN=$(dirname "$(ls -t build/bench/bin/vdp_download_bench build/bench/bench/vdp_download_bench 2>/dev/null | head -n1)")
flock "$LOCK" "$BIN/vdp_download_bench" "$@"
