#!/usr/bin/env bash
# Runs scripts/check_globals.py on a planted file: every kind of mutable global is named with its
# line, constants, declarations and functions are not; an allowed list silences its entries and
# names the ones that no longer match.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
check=$here/../../scripts/check_globals.py

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

out=$(python3 "$check" --allowed - "$here/fixture/src" 2>&1)
rc=$?
[ "$rc" -eq 1 ] || fail "exit code $rc, expected 1; output:"$'\n'"$out"
expected="src/a/planted.cpp:7: GCount
src/a/planted.cpp:8: GName
src/a/planted.cpp:9: GBraced
src/a/planted.cpp:17: GPerThread
src/a/planted.cpp:22: Shared
src/a/planted.cpp:29: calls
src/a/planted.cpp:31: braced
src/a/planted.cpp:34: inLambda
src/a/planted.cpp:38: seen
mutable globals not allowed: 9"
if [ "$out" != "$expected" ]; then
  echo "FAIL: unexpected findings (- expected, + printed):" >&2
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$out") >&2
  exit 1
fi

allowed=$(mktemp)
trap 'rm -f "$allowed"' EXIT
printf '%s\n' "# a comment" src/a/planted.cpp:{GCount,GName,GBraced,GPerThread,Shared,calls,braced,inLambda,seen} \
  src/a/planted.cpp:gone >"$allowed"
out=$(python3 "$check" --allowed "$allowed" "$here/fixture/src" 2>&1)
rc=$?
[ "$rc" -eq 0 ] || fail "with every finding allowed: exit code $rc; output:"$'\n'"$out"
[ "$out" = "stale in the allowed list (delete the line): src/a/planted.cpp:gone
mutable globals not allowed: 0" ] || fail "with every finding allowed, printed:"$'\n'"$out"

echo "globals fixtures: all expectations met"
