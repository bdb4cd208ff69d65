#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: when everything is
# present it only checks and returns; `apt-get update` runs only when something is missing.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev
  # libraries the program links or loads
  qt6-base-dev zlib1g-dev libisal-dev libisal2 libcurl4-openssl-dev libssl-dev
  libicu-dev libmpg123-dev libmpg123-0 portaudio19-dev libportaudio2 libasound2-plugins
  fonts-lohit-beng-bengali
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev libcpp-httplib-dev
  nginx xvfb imagemagick sox lame mpg123 xauth dbus poppler-utils time
  # the screen reader's view of the window (tests/a11y): the AT-SPI bus and its Python client
  at-spi2-core python3-pyatspi
  # the format check (scripts/check_format.sh)
  clang-format
  # the install check and the package (scripts/check_install.sh, scripts/package.sh); the
  # program icon's renderer (scripts/draw_icon.py)
  desktop-file-utils appstream dpkg-dev lintian librsvg2-bin
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
  else
    echo "setup: need root or sudo to install: ${missing[*]}" >&2
    exit 1
  fi
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
