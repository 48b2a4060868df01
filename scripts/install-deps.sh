#!/usr/bin/env bash
# Installs the Debian packages the project builds and runs with, only when one
# is missing (the check reads the local package database, not the network).
#   --app    only what building and starting the app needs (scripts/run.sh)
#   --check  print the missing packages, one a line, and exit 1 when there are
#            any; installs nothing
set -euo pipefail

app_only=0
check_only=0
for arg in "$@"; do
  case "$arg" in
    --app) app_only=1 ;;
    --check) check_only=1 ;;
    *) echo "install-deps.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

# Real package names only: a virtual one never shows as installed.
APP_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config python3
  libsimdjson-dev nlohmann-json3-dev libsqlite3-dev
  qt6-base-dev qt6-svg-dev libgl-dev
  libsecret-1-dev libssl-dev
  libqrencode-dev  # the UPI payment QR codes on papers and the payment sheet
  fonts-noto-core fonts-noto-color-emoji
  unzip  # the self-update's apply script unpacks the package with it
)
PACKAGES=(
  "${APP_PACKAGES[@]}"
  libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev
  g++-mingw-w64-x86-64-win32  # cross-builds the Windows-only host parts as a check
  clang libclang-rt-14-dev    # the sanitizer build and the fuzz targets (scripts/sanitize.sh)
  dpkg-dev lintian desktop-file-utils appstream  # builds and checks the Debian package
  poppler-utils  # the paper tests read the PDFs back
  zbar-tools     # the QR tests decode the printed codes
)

if [ $app_only -eq 1 ]; then PACKAGES=("${APP_PACKAGES[@]}"); fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ $check_only -eq 1 ]; then
  if [ ${#missing[@]} -gt 0 ]; then printf '%s\n' "${missing[@]}"; exit 1; fi
  exit 0
fi
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
