#!/usr/bin/env bash
# Builds the benchmarks (Release, the "bench" preset) and runs the document store's speed and
# memory measurements. Builds and runs hold /tmp/vdp-build.lock, so no build shares the cores
# with a measurement.
#
#   bench/run_store_bench.sh [repetitions] [extra benchmark flags...]
#
# Repetitions default to 5; the summary at the end gives medians.
set -euo pipefail

cd "$(dirname "$0")/.."
REPS="${1:-5}"
shift || true
LOCK=/tmp/vdp-build.lock

flock "$LOCK" bash -c 'cmake --preset bench >/dev/null && cmake --build --preset bench --target vdp_store_bench vdp_store_memory'

flock "$LOCK" build/bench/bench/vdp_store_bench \
  --benchmark_repetitions="$REPS" \
  --benchmark_display_aggregates_only=true \
  "$@"

echo
flock "$LOCK" build/bench/bench/vdp_store_memory 3
