#!/usr/bin/env bash
# Builds vdp-tool (Release, the "bench" preset) and measures the peak memory and time of hostile
# files (bench/crafted_files.py), beside the shipped database. With a git revision, that
# revision's vdp-tool is built in a worktree of its own and measured in the same run as the
# baseline, runs interleaved. Builds and runs hold /tmp/vdp-build.lock.
#
#   bench/run_crafted_bench.sh [BASELINE_REVISION] [repetitions]
set -euo pipefail

cd "$(dirname "$0")/.."
BASE="${1:-}"
REPS="${2:-3}"
LOCK=/tmp/vdp-build.lock

flock "$LOCK" bash -c 'cmake --preset bench >/dev/null && cmake --build --preset bench --target vdp-tool vdp-sample-db'
args=(--reps "$REPS" --db build/bench/share/veladrin-player/vd.db)
if [ -n "$BASE" ]; then
  tree="/tmp/vdp-crafted-baseline-$(git rev-parse --short "$BASE")"
  [ -d "$tree" ] || git worktree add --detach "$tree" "$BASE" >/dev/null
  flock "$LOCK" bash -c "cd '$tree' && cmake --preset bench >/dev/null && cmake --build --preset bench --target vdp-tool"
  args+=(--baseline "$tree/build/bench/bin/vdp-tool")
fi
flock "$LOCK" python3 bench/crafted_files.py "${args[@]}" build/bench/bin/vdp-tool
