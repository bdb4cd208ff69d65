#!/usr/bin/env bash
# Sets up, checks the layering and the format, builds and runs every test: the development
# build, its install checked in a scratch folder (scripts/check_install.sh), bounded runs of the
# fuzz targets (the reader, the update page merge, the settings documents), then vdcore and its
# tests under AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

# Both checks are quick and need no build: run both, then stop before building if either failed.
checks=ok
echo "== layers: includes between the folders of src/"
scripts/check_layers.sh || { echo "layering check failed: the includes above break the layers"; checks=failed; }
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
# fuzz NAME CORPUS WHAT: runs one target for VDP_FUZZ_SECONDS (default 60) from a copy of its corpus,
# with a fixed seed (VDP_FUZZ_SEED, default 1) so that a run can be repeated.
fuzz() {
  local name=$1 corpus=$2
  echo "== fuzz: $3, ${VDP_FUZZ_SECONDS:-60} s"
  mkdir -p "$work/$name"
  cp "$corpus"/* "$work/$name/"
  build/fuzz/bin/vdp_${name}_fuzz -seed="${VDP_FUZZ_SEED:-1}" -max_total_time="${VDP_FUZZ_SECONDS:-60}" -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$work/$name-" -print_final_stats=0 "$work/$name" \
    2>"$work/$name.log" || { tail -n 60 "$work/$name.log"; echo "fuzzing found a fault"; exit 1; }
  tail -n 1 "$work/$name.log"
}
fuzz reader tests/fuzz/corpus "the document reader"
fuzz merge tests/fuzz/merge_corpus "the update page merge"
fuzz settings tests/fuzz/settings_corpus "the settings and playlists documents"

build asan
echo "== asan: tests"
ctest --preset asan
