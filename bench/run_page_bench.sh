#!/usr/bin/env bash
# Showing a song page against Qt's own setHtml and layout of the same body (vdp_window_bench),
# as a ratio, for this tree and a baseline revision built in a worktree of its own, in
# interleaved rounds. The ratio is what compares: each side's baseline lays out the body its own
# window would show. Builds and runs hold /tmp/vdp-build.lock.
#
#   bench/run_page_bench.sh BASELINE_REVISION [rounds]
set -euo pipefail

cd "$(dirname "$0")/.."
BASE="$1"
ROUNDS="${2:-5}"
LOCK=/tmp/vdp-build.lock

flock "$LOCK" bash -c 'cmake --preset bench >/dev/null && cmake --build --preset bench --target vdp_window_bench vdp-sample-db'
tree="/tmp/vdp-page-baseline-$(git rev-parse --short "$BASE")"
[ -d "$tree" ] || git worktree add --detach "$tree" "$BASE" >/dev/null
flock "$LOCK" bash -c "cd '$tree' && cmake --preset bench >/dev/null && cmake --build --preset bench --target vdp_window_bench"
# The baseline's window reads the same shipped database.
mkdir -p "$tree/build/bench/share/veladrin-player"
cp build/bench/share/veladrin-player/vd.db "$tree/build/bench/share/veladrin-player/"

echo "side page_ms baseline_ms ratio"
for _ in $(seq "$ROUNDS"); do
  for side in base this; do
    bin=build/bench/bin/vdp_window_bench
    [ "$side" = base ] && bin="$tree/build/bench/bin/vdp_window_bench"
    out=$(flock "$LOCK" "$bin" --benchmark_filter='ShowSongPage|BaselineSetHtml' --benchmark_repetitions=5 \
      --benchmark_report_aggregates_only=true 2>/dev/null)
    page=$(awk '/ShowSongPage_median/ {print $2}' <<<"$out")
    base=$(awk '/BaselineSetHtml_median/ {print $2}' <<<"$out")
    echo "$side $page $base $(awk -v p="$page" -v b="$base" 'BEGIN {printf "%.2f", p / b}')"
  done
done
