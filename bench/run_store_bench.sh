#!/usr/bin/env bash
# Builds the benchmarks (Release, the "bench" preset) and runs the document store's speed and
# memory measurements. Builds and runs hold /tmp/vdp-build.lock, so no build shares the cores
# with a measurement.
#
#   bench/run_store_bench.sh [repetitions] [extra benchmark flags...]
#
# Repetitions default to 10, run in random order across the cases, so that a busy spell on
# the shared cores does not land on one case alone; the summary at the end gives medians.
set -euo pipefail

cd "$(dirname "$0")/.."
REPS="${1:-10}"
shift || true
LOCK=/tmp/vdp-build.lock

flock "$LOCK" bash -c 'cmake --preset bench >/dev/null && cmake --build --preset bench --target vdp_store_bench vdp_store_memory vdp-sample-db'

# Programs land in build/bench/bin (older trees: build/bench/bench); take the newest.
BIN=$(dirname "$(ls -t build/bench/bin/vdp_store_bench build/bench/bench/vdp_store_bench 2>/dev/null | head -n1)")

# First on the generated document, then on the shipped database.
for doc in "" "build/bench/share/veladrin-player/vd.db"; do
  echo "== document: ${doc:-generated}"
  VDP_BENCH_DOC="$doc" flock "$LOCK" "$BIN/vdp_store_bench" \
    --benchmark_repetitions="$REPS" \
    --benchmark_enable_random_interleaving=true \
    --benchmark_display_aggregates_only=true \
    "$@"
done

echo
flock "$LOCK" "$BIN/vdp_store_memory" 3
VDP_BENCH_DOC=build/bench/share/veladrin-player/vd.db flock "$LOCK" "$BIN/vdp_store_memory" 3
