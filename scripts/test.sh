#!/usr/bin/env bash
# Sets up, checks the layering, the globals and the format, builds and runs every test: the development
# build, its install checked in a scratch folder (scripts/check_install.sh), bounded runs of the
# fuzz targets (the reader, the update page merge, the settings documents), then vdcore and its
# tests under AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

# The checks are quick and need no build: run them all, then stop before building if one failed.
checks=ok
echo "== layers: includes between the folders of src/"
scripts/check_layers.sh || { echo "layering check failed: the includes above break the layers"; checks=failed; }
echo "== globals: mutable state reached through globals in src/"
scripts/check_globals.py || {
  echo "globals check failed: pass the state above in (a member or an argument) instead"
  checks=failed
}
echo "== format: .clang-format"
scripts/check_format.sh || { echo "format check failed: clang-format -i the files above"; checks=failed; }
[ "$checks" = ok ] || exit 1

# build PRESET [TARGET...]
build() {
  local preset=$1
  shift
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" ${1:+--target "$@"}
}

build dev
echo "== dev: tests"
ctest --preset dev
echo "== dev: install into a scratch folder, validate, start the installed program"
scripts/check_install.sh build/dev

build fuzz vdp_reader_fuzz vdp_merge_fuzz vdp_settings_fuzz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Each run takes a new seed, so that runs cover new ground; it is printed, and VDP_FUZZ_SEED=N
# repeats a run. VDP_FUZZ_SECONDS (default 180) is shared out: the reader and the merge, which
# take what the network and the files bring, get twice the settings' share.
seed="${VDP_FUZZ_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}"
total="${VDP_FUZZ_SECONDS:-180}"
echo "== fuzz: seed $seed (repeat with VDP_FUZZ_SEED=$seed)"
# fuzz NAME CORPUS SHARE WHAT: runs one target for SHARE fifths of the time from a copy of its corpus.
fuzz() {
  local name=$1 corpus=$2 seconds=$(( total * $3 / 5 ))
  [ "$seconds" -ge 1 ] || seconds=1
  echo "== fuzz: $4, $seconds s"
  mkdir -p "$work/$name"
  cp "$corpus"/* "$work/$name/"
  build/fuzz/bin/vdp_${name}_fuzz -seed="$seed" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$work/$name-" -print_final_stats=0 "$work/$name" \
    2>"$work/$name.log" || { tail -n 60 "$work/$name.log"; echo "fuzzing found a fault (seed $seed)"; exit 1; }
  tail -n 1 "$work/$name.log"
}
fuzz reader tests/fuzz/corpus 2 "the document reader"
fuzz merge tests/fuzz/merge_corpus 2 "the update page merge"
fuzz settings tests/fuzz/settings_corpus 1 "the settings and playlists documents"

build asan
echo "== asan: tests"
ctest --preset asan
