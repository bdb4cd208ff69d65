#!/usr/bin/env bash
# Starts the program on a virtual display with a private session bus (and so a private
# accessibility bus) showing song 1, and checks what a screen reader finds in it
# (screen_reader_view.py). Usage: tests/a11y/run.sh PATH_TO_VDP
set -euo pipefail
vdp="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
for tool in xvfb-run dbus-run-session timeout; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
/usr/bin/python3 -c "import pyatspi" || { echo "python3-pyatspi is missing (scripts/setup.sh)" >&2; exit 1; }

home="$(mktemp -d /tmp/vdp-a11y.XXXXXX)"
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/runtime"
cat >"$home/inner.sh" <<INNER
set -u
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
"$vdp" 1 >"$home/vdp.log" 2>&1 &
pid=\$!
timeout 200 /usr/bin/python3 "$here/screen_reader_view.py" "Veladrin Player"
status=\$?
# The window closes as a user's close would; one that does not is ended.
kill \$pid 2>/dev/null
for _ in \$(seq 100); do kill -0 \$pid 2>/dev/null || break; sleep 0.2; done
kill -9 \$pid 2>/dev/null
wait \$pid 2>/dev/null
[ \$status -eq 0 ] || { echo "--- the program's output:"; cat "$home/vdp.log"; }
exit \$status
INNER
xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- bash "$home/inner.sh" 2> >(grep -v -e "Failed to set fd limit" -e "Activating service" -e "Successfully activated" >&2)
