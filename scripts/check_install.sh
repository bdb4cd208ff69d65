#!/usr/bin/env bash
# Installs a built tree into a scratch folder and checks what a desktop and a distribution get:
# the installed files, the desktop entry (desktop-file-validate), the AppStream data
# (appstreamcli validate --no-net), the icons' sizes and the manual pages; then starts the
# installed program offscreen with a home folder of its own, waits until its window is painted,
# and stops it with SIGTERM, which must end it cleanly.
#
# Usage: scripts/check_install.sh [BUILD_DIR [DEB]]   (default build/dev, built already)
# With DEB (a package made from BUILD_DIR), its files are unpacked and checked instead.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/dev}
deb=${2:-}
app_id=org.veladrin.Player
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "check_install: $*" >&2
  exit 1
}

if [ -n "$deb" ]; then
  dpkg-deb -x "$deb" "$work/root" || fail "cannot unpack $deb"
  prefix="$work/root/usr"
  [ -z "$(ls -A "$work/root" | grep -vx usr)" ] || fail "$deb holds files outside /usr"
else
  prefix="$work/install"
  cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "the install failed"; }
fi

# ---------------------------------------------------------------- the installed files

expected=(
  bin/vdp bin/vdp-tool bin/vdp-server
  libexec/veladrin-player/vdp-pdf
  share/veladrin-player/vd.db
  share/applications/$app_id.desktop
  share/metainfo/$app_id.metainfo.xml
  share/icons/hicolor/scalable/apps/$app_id.svg
  share/man/man1/vdp.1.gz share/man/man1/vdp-tool.1.gz share/man/man1/vdp-server.1.gz
  share/doc/veladrin-player/copyright share/doc/veladrin-player/changelog.Debian.gz
)
sizes=(16 22 24 32 48 64 128 256 512)
for size in "${sizes[@]}"; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
# The key file is installed when the build trusts no key of its own.
if grep -q '^VDP_UPDATE_KEY:STRING=$' "$build/CMakeCache.txt"; then
  expected+=(share/veladrin-player/update-key.pub)
fi

(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$work/installed"
printf '%s\n' "${expected[@]}" | sort >"$work/expected"
missing=$(comm -23 "$work/expected" "$work/installed")
[ -z "$missing" ] || fail "not installed:"$'\n'"$missing"
# Anything else may only be the demo data (VDP_INSTALL_DEMO), and never a private key.
extra=$(comm -13 "$work/expected" "$work/installed" | grep -v '^share/veladrin-player/demo/' || true)
[ -z "$extra" ] || fail "installed but not expected:"$'\n'"$extra"
! grep -q 'signing-key\|\.pem$' "$work/installed" || fail "a private key was installed"
for program in bin/vdp bin/vdp-tool bin/vdp-server libexec/veladrin-player/vdp-pdf; do
  [ -x "$prefix/$program" ] || fail "$program is not executable"
done
echo "install: $(wc -l <"$work/installed") files in place"

# ---------------------------------------------------------------- desktop entry, AppStream, icons, manuals

desktop="$prefix/share/applications/$app_id.desktop"
desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$prefix/bin/$exec_program" ] || fail "the desktop entry starts '$exec_program', which is not installed"
grep -qx "Icon=$app_id" "$desktop" || fail "the desktop entry's icon is not $app_id"

metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" || { cat "$work/appstream.log"; fail "the AppStream data does not validate"; }
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "the AppStream data does not launch $app_id.desktop"

# A PNG's width and height are the big-endian numbers at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }'; }
for size in "${sizes[@]}"; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  [ "$(png_size "$icon")" = "${size}x${size}" ] || fail "$icon is $(png_size "$icon"), not ${size}x${size}"
done

for page in "$prefix"/share/man/man1/*.1.gz; do
  gzip -t "$page" || fail "$page is not a whole gzip file"
  warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1) || fail "groff cannot read $page"
  [ -z "$warnings" ] || fail "$page: $warnings"
done

# ---------------------------------------------------------------- the installed programs run

# Run from the scratch folder, away from the source and build trees.
cd "$work"
found=$("$prefix/bin/vdp-tool" search "$prefix/share/veladrin-player/vd.db" 12 | head -n 1)
case "$found" in 0012\ *) ;; *) fail "the installed vdp-tool did not find song 12 (got '$found')" ;; esac
"$prefix/bin/vdp-server" --help 2>/dev/null || fail "the installed vdp-server --help failed"
# The installed tool finds its PDF writer from its own folder.
"$prefix/bin/vdp-tool" pdf "$prefix/share/veladrin-player/vd.db" 12 "$work/song.pdf" ||
  fail "the installed vdp-tool could not write a PDF"
[ "$(head -c 5 "$work/song.pdf")" = "%PDF-" ] || fail "the installed vdp-tool's PDF is not one"

# The installed database becomes its plain-text form, which the program reads as well: the copy
# the program starts from must then be this one, not one of the build tree.
shipped="$prefix/share/veladrin-player/vd.db"
"$prefix/bin/vdp-tool" cat "$shipped" >"$work/vd.plain" || fail "the installed vdp-tool cannot read $shipped"
mv "$work/vd.plain" "$shipped"

home="$work/home"
mkdir -p "$home" "$work/runtime"
chmod 700 "$work/runtime"
ready="$work/ready"
# No session bus and a runtime folder of its own: a program already running for the user is
# neither reached nor disturbed.
env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY \
  HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
  XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$work/runtime" \
  QT_QPA_PLATFORM=offscreen VDP_READY_FILE="$ready" \
  "$prefix/bin/vdp" >"$work/vdp.log" 2>&1 &
pid=$!
for _ in $(seq 600); do
  [ -f "$ready" ] && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/vdp.log"; fail "the installed program ended before its window was ready"; }
  sleep 0.1
done
[ -f "$ready" ] || { cat "$work/vdp.log"; fail "the installed program's window did not become ready within 60 s"; }
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || { cat "$work/vdp.log"; fail "the installed program ended with status $status after SIGTERM"; }

data="$home/.local/share/Veladrin Player/data"
cmp -s "$data/vd.db" "$shipped" ||
  fail "the installed program did not start from the song database installed beside it"
[ -s "$data/setup.db" ] || fail "the installed program did not save its settings when it ended"
echo "install: the installed program started offscreen, painted its window and ended on SIGTERM"
