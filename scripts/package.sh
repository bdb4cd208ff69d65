#!/usr/bin/env bash
# Builds the Debian package: a Release tree in build/release (the compiler and linker flags of
# dpkg-buildflags, so the programs are hardened as Debian's own packages are), then CPack writes
# the .deb into build/package/ and lintian checks it; an error from lintian fails the script.
#
#   scripts/package.sh [-DVDP_UPDATE_URL=... -DVDP_UPDATE_KEY=... ...]
#   sudo apt install ./build/package/veladrin-player_*_amd64.deb
#
# Arguments go to CMake's configure step: the deployment settings (README) of the package's build.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

# All of Debian's hardening, immediate binding (bindnow) included.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
echo "== release: configure and build"
cmake --preset release -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" "$@" >/dev/null
cmake --build --preset release

echo "== package"
rm -rf build/package
cpack --preset deb >build/release/cpack.log || { cat build/release/cpack.log; exit 1; }
deb=$(ls build/package/*.deb)
echo "$deb"
dpkg-deb -f "$deb" Package Version Architecture Depends Recommends Suggests

echo "== lintian"
# The package is not uploaded to Debian's archive, so its first change log entry closes no
# request-for-packaging bug. (lintian warns when it runs as root; its findings are what count.)
lintian_args=(--suppress-tags initial-upload-closes-no-bugs)
lintian "${lintian_args[@]}" --tag-display-limit 0 --display-info "$deb" 2>&1 |
  grep -v '^running with root privileges' || true
lintian "${lintian_args[@]}" --fail-on error "$deb" >/dev/null 2>&1 || { echo "lintian found errors in $deb"; exit 1; }

echo "== the package's files, and its program started from them"
scripts/check_install.sh build/release "$deb"
