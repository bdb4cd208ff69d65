#!/usr/bin/env bash
# Checks that the C++ sources are formatted as .clang-format says; lists the files that are not.
# The layering and globals fixtures are left out: only their include lines and their line numbers matter.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null 2>&1; then
  echo "check_format: clang-format is missing (scripts/setup.sh installs it)" >&2
  exit 2
fi

dirs=(src tests tools bench)
# Tracked files only, so nothing generated or left over is checked; a tree without git
# (an unpacked archive) has nothing generated in these folders.
files=()
if command -v git >/dev/null 2>&1 && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- "${dirs[@]/%//*.cpp}" "${dirs[@]/%//*.h}" \
    ':(exclude)tests/layering/' ':(exclude)tests/globals/')
fi
if [ ${#files[@]} -eq 0 ]; then
  mapfile -t files < <(find "${dirs[@]}" \( -path tests/layering -o -path tests/globals \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' \) -print | LC_ALL=C sort)
fi
if [ ${#files[@]} -eq 0 ]; then
  echo "check_format: no sources found" >&2
  exit 2
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if clang-format --dry-run -Werror "${files[@]}" 2>"$log"; then
  echo "format: ${#files[@]} files as .clang-format says"
  exit 0
fi

# Each difference is reported as FILE:LINE:COL: error: ...; list each file once.
mapfile -t bad < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*-Wclang-format-violations.*/\1/p' "$log" |
  awk '!seen[$0]++')
if [ ${#bad[@]} -eq 0 ]; then
  cat "$log" >&2
  echo "check_format: clang-format failed" >&2
  exit 2
fi
echo "not formatted as .clang-format says (clang-format -i FILE... fixes them):"
printf '  %s\n' "${bad[@]}"
echo "files to format: ${#bad[@]}"
exit 1
