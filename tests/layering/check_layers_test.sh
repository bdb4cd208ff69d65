#!/usr/bin/env bash
# Runs scripts/check_layers.sh on small trees that keep to the layers and that break them.
# The fixture sources are never compiled; only their include lines matter.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
check=$here/../../scripts/check_layers.sh

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# run LABEL ARGS...: runs the checker, keeps its output in $out and its exit code in $rc.
run() {
  label=$1
  shift
  out=$(bash "$check" "$@" 2>&1)
  rc=$?
}

expect_rc() {
  [ "$rc" -eq "$1" ] || fail "$label: exit code $rc, expected $1; output:"$'\n'"$out"
}

# What follows the table of rules must be exactly these lines, in this order.
expect_findings() {
  local got
  got=$(grep -v -e '^layers ' -e '^  ' <<<"$out")
  if [ "$got" != "$1" ]; then
    echo "FAIL: $label: unexpected findings (- expected, + printed):" >&2
    diff <(printf '%s\n' "$1") <(printf '%s\n' "$got") >&2
    exit 1
  fi
}

run "fixture_ok" "$here/fixture_ok/src"
expect_rc 0
expect_findings "upward includes: 0"
# The rules are printed first; siblings are not listed for each other.
grep -qx '  audio: util platform xmlstore songs playlists settings' <<<"$out" ||
  fail "$label: the table of layers is missing or wrong:"$'\n'"$out"

bad_findings="src/audio/player.cpp:3: audio may not include controller/admin.h
src/audio/player.cpp:4: audio may not include net/http.h
src/net/transfer.hpp:3: net may not include ui/window.h
src/songs/list.cpp:3: songs may not include playlists/p.h
src/ui/window.cpp:1: ui may not include app/main.h
src/util/strings.cpp:3: util may not include controller/admin.h
src/util/sub/deep.h:3: util may not include app/main.h
upward includes: 7"

run "fixture_bad" "$here/fixture_bad/src"
expect_rc 1
expect_findings "$bad_findings"

run "fixture_bad --count-only" --count-only "$here/fixture_bad/src"
expect_rc 0
expect_findings "$bad_findings"

# A folder missing from the table fails even when every include is fine.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$here/fixture_ok/src" "$work/"
mkdir "$work/src/extras"
echo '#include "util/a.h"' >"$work/src/extras/e.h"

run "unknown folder" "$work/src/"
expect_rc 1
expect_findings "src/extras: folder not in the layer table
folders not in the layer table: 1
upward includes: 0"

run "unknown folder --count-only" --count-only "$work/src"
expect_rc 0

echo "layering fixtures: all expectations met"
