#!/usr/bin/env bash
# Checks that every folder of src/ (each one its own library) includes only its own headers
# and those of lower layers, so the libraries can be linked bottom-up without cycles.
#
#   scripts/check_layers.sh [--count-only] [SRC_DIR]     (SRC_DIR: the repo's src/)
#
# Prints the rules, then one line per upward include (`src/net/x.cpp:6: net may not include
# controller/y.h`) and their count. Exits 1 on any upward include or on a folder missing from
# the table. --count-only reports the same but always exits 0, and only notes unknown folders.
set -euo pipefail

# The layers, lowest first. A folder may include its own headers and those of the lines above
# it; folders on one line are siblings and may not include each other.
LAYERS=(
  "util"
  "platform"
  "xmlstore"
  "songs"
  "playlists"
  "settings"
  "audio net"
  "controller"
  "ui"
  "app"
)

# Old folder names still in the tree, checked as their new name until the move lands.
# Delete a line once its folder has been renamed.
ALIASES=(
)

count_only=0
if [ "${1:-}" = "--count-only" ]; then
  count_only=1
  shift
fi
if [ $# -gt 1 ] || [[ "${1:-}" == -* ]]; then
  echo "usage: $0 [--count-only] [SRC_DIR]" >&2
  exit 2
fi
src=${1:-"$(dirname "$0")/../src"}
src=${src%/}
if [ ! -d "$src" ]; then
  echo "check_layers: no such folder: $src" >&2
  exit 2
fi
# Paths are printed as <SRC_DIR's name>/<path inside it>, e.g. src/net/fetch.cpp.
shown=$(basename "$(cd "$src" && pwd)")

# folder=rank for every folder in the table, aliases included.
ranks=()
declare -A rank_of=()
for i in "${!LAYERS[@]}"; do
  for folder in ${LAYERS[$i]}; do
    ranks+=("$folder=$i")
    rank_of[$folder]=$i
  done
done
for alias in "${ALIASES[@]}"; do
  old=${alias%%=*}
  new=${alias#*=}
  ranks+=("$old=${rank_of[$new]}")
  rank_of[$old]=${rank_of[$new]}
done

echo "layers (a folder may include its own headers and those listed):"
for i in "${!LAYERS[@]}"; do
  below=""
  for ((j = 0; j < i; j++)); do
    below+=" ${LAYERS[$j]}"
  done
  for folder in ${LAYERS[$i]}; do
    echo "  $folder:${below:- (nothing else)}"
  done
done
for alias in "${ALIASES[@]}"; do
  echo "  ${alias%%=*}: checked as ${alias#*=} (old name)"
done

unknown=0
for dir in "$src"/*/; do
  [ -d "$dir" ] || continue
  folder=$(basename "$dir")
  if [ -z "${rank_of[$folder]+set}" ]; then
    unknown=$((unknown + 1))
    if [ $count_only -eq 1 ]; then
      echo "$shown/$folder: folder not in the layer table (not checked)"
    else
      echo "$shown/$folder: folder not in the layer table"
    fi
  fi
done

mapfile -d '' files < <(cd "$src" &&
  find . -mindepth 2 -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \) -print0 |
  LC_ALL=C sort -z)

upward=0
if [ ${#files[@]} -gt 0 ]; then
  report=$(cd "$src" && awk -v shown="$shown" -v ranks="${ranks[*]}" \
    -v aliases="${ALIASES[*]}" '
    BEGIN {
      n = split(ranks, pairs, " ")
      for (i = 1; i <= n; i++) {
        eq = index(pairs[i], "=")
        rank[substr(pairs[i], 1, eq - 1)] = substr(pairs[i], eq + 1) + 0
      }
      for (f in rank) canon[f] = f
      n = split(aliases, pairs, " ")
      for (i = 1; i <= n; i++) {
        eq = index(pairs[i], "=")
        canon[substr(pairs[i], 1, eq - 1)] = substr(pairs[i], eq + 1)
      }
    }
    FNR == 1 {
      path = FILENAME
      sub(/^\.\//, "", path)
      own = substr(path, 1, index(path, "/") - 1)
    }
    !(own in rank) { nextfile }
    # Only quoted includes that start with a known folder; <...> and "ui_form.h" are not ours.
    /^[ \t]*#[ \t]*include[ \t]*"/ {
      target = $0
      sub(/^[ \t]*#[ \t]*include[ \t]*"/, "", target)
      sub(/".*/, "", target)
      slash = index(target, "/")
      if (slash == 0) next
      to = substr(target, 1, slash - 1)
      if (!(to in rank) || canon[to] == canon[own]) next
      if (rank[to] >= rank[own])
        printf "%s/%s:%d: %s may not include %s\n", shown, path, FNR, own, target
    }
  ' "${files[@]}")
  if [ -n "$report" ]; then
    echo "$report"
    upward=$(printf '%s\n' "$report" | wc -l)
  fi
fi

[ $unknown -eq 0 ] || echo "folders not in the layer table: $unknown"
echo "upward includes: $upward"

if [ $count_only -eq 0 ] && { [ "$upward" -gt 0 ] || [ $unknown -gt 0 ]; }; then
  exit 1
fi
