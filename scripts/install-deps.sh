#!/usr/bin/env bash
# Installs the Debian packages the project builds and runs with.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libsimdjson-dev nlohmann-json3-dev libsqlite3-dev
  qt6-base-dev qt6-svg-dev libqt6svg6-dev libgl-dev
  libsecret-1-dev
  libcpp-httplib-dev libssl-dev
  fonts-noto-core fonts-noto-color-emoji
  g++-mingw-w64-x86-64-win32  # cross-builds the Windows-only host parts as a check
  clang libclang-rt-14-dev    # the sanitizer build and the fuzz targets (scripts/sanitize.sh)
  dpkg-dev lintian desktop-file-utils appstream  # builds and checks the Debian package
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
