#!/usr/bin/env bash
# Sets up, builds and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev

program=build/dev/bin/vdp
if [ ! -x "$program" ]; then
  echo "Veladrin Player: the core library and its tests are built; the main window is not built yet."
  exit 0
fi
exec "$program" "$@"
