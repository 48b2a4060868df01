#!/usr/bin/env bash
# Builds the Windows kit on this Debian machine: Qt (qtbase, and qtsvg when its
# source can be had), simdjson, OpenSSL's libcrypto and GoogleTest, all
# cross-compiled with MinGW-w64 (POSIX threads) from Debian's own sources, into
# a cache folder outside the tree. Every step leaves a stamp and is skipped
# when its stamp is there, so a second run costs nothing.
#
#   make-kit.sh [--jobs N]
#
# The cache folder is $MOTORS_WINDOWS_KIT (default ~/.cache/motors-windows);
# each step's time is appended to its times.txt.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc)
while [ $# -gt 0 ]; do
  case "$1" in
    --jobs) jobs=$2; shift 2 ;;
    *) echo "make-kit.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

kit=${MOTORS_WINDOWS_KIT:-$HOME/.cache/motors-windows}
only=${MOTORS_KIT_ONLY:-}
mkdir -p "$kit"/{src,build,prefix,qt,stamps}
times="$kit/times.txt"
triple=x86_64-w64-mingw32
toolchain="$here/toolchain-mingw.cmake"
export MOTORS_WINDOWS_KIT="$kit"

log() { echo "make-kit: $*"; }

# step NAME FUNCTION: runs FUNCTION once; the stamp records that it finished.
step() {
  local name=$1 fn=$2
  if [ -f "$kit/stamps/$name" ]; then
    log "$name: done before"
    return 0
  fi
  log "$name ..."
  local start=$SECONDS
  "$fn"
  local took=$((SECONDS - start))
  echo "$(date -u +%FT%TZ) $name ${took}s jobs=$jobs" >>"$times"
  touch "$kit/stamps/$name"
  log "$name: ${took}s"
}

# --- what the machine needs -------------------------------------------------
host_packages() {
  local need=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    mingw-w64-tools dpkg-dev cmake ninja-build perl python3 qt6-base-dev qt6-base-dev-tools
    qt6-svg-dev libqt6svg6 wine wine64 nsis msitools librsvg2-bin zip unzip xvfb xauth
    googletest imagemagick patch)
  local missing=()
  for p in "${need[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

# --- Debian's sources, through a private apt configuration -----------------
apt_private() {
  apt-get -o Dir::Etc::SourceList="$kit/apt/sources.list" \
    -o Dir::Etc::SourceParts=/dev/null \
    -o Dir::State::Lists="$kit/apt/lists" \
    -o Dir::Cache="$kit/apt/cache" \
    -o Debug::NoLocking=1 "$@"
}
fetch_sources() {
  mkdir -p "$kit/apt/lists/partial" "$kit/apt/cache/archives/partial"
  echo "deb-src http://deb.debian.org/debian bookworm main" >"$kit/apt/sources.list"
  apt_private update -q
  cd "$kit/src"
  apt_private source -q simdjson
  # The core's part of the kit (MOTORS_KIT_ONLY=core) needs no more.
  [ "$only" = "core" ] && return 0
  apt_private source -q qt6-base openssl
  # qtsvg's tarball has been missing from the archive before; the kit copes.
  apt_private source -q qt6-svg || log "qt6-svg source not to be had: icons are pre-rendered instead"
}
srcdir() { find "$kit/src" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | sort | tail -1; }

# --- Qt ---------------------------------------------------------------------
# logged LOG COMMAND...: runs COMMAND into LOG, and shows LOG's end when it fails.
logged() {
  local out=$1
  shift
  "$@" >"$out" 2>&1 || { tail -40 "$out"; exit 1; }
}
# A configured Qt module's build folder (the current one) built and installed.
build_qt_module() {
  logged "$kit/build/$1-build.log" cmake --build . --parallel "$jobs"
  cmake --install . >/dev/null
}
# Our fixes to Qt's source (scripts/windows/patches/qtbase-*.patch), each
# applied once: a patch that is already in is left alone.
qt_patches() { cat "$here"/patches/qtbase-*.patch 2>/dev/null; }
apply_qt_patches() {
  local src=$1 p
  for p in "$here"/patches/qtbase-*.patch; do
    [ -f "$p" ] || continue
    if patch -d "$src" -p1 -R --dry-run -s -f <"$p" >/dev/null 2>&1; then continue; fi
    patch -d "$src" -p1 -N -s <"$p" || { echo "patch $p does not apply" >&2; exit 1; }
  done
}
qt_base() {
  local src
  src=$(srcdir qt6-base)
  [ -n "$src" ] || { echo "no qt6-base source" >&2; exit 1; }
  apply_qt_patches "$src"
  rm -rf "$kit/build/qtbase"
  mkdir -p "$kit/build/qtbase"
  cd "$kit/build/qtbase"
  # Qt's host tools (moc, rcc, uic) come from Debian's matching qt6-base-dev.
  logged "$kit/build/qtbase-configure.log" "$src/configure" -prefix "$kit/qt" -xplatform win32-g++ \
    -device-option CROSS_COMPILE=$triple- \
    -qt-host-path /usr -release -shared -nomake examples -nomake tests \
    -no-opengl -no-dbus -no-icu -no-feature-sql -no-feature-tabletevent \
    -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg -qt-harfbuzz -qt-freetype -schannel -no-openssl \
    -- -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_CROSSCOMPILING_EMULATOR=
  build_qt_module qtbase
}
# A kit built before a patch was added takes it by rebuilding what it touches.
qt_base_patched() {
  apply_qt_patches "$(srcdir qt6-base)"
  cd "$kit/build/qtbase"
  build_qt_module qtbase
}
qt_svg() {
  local src
  src=$(srcdir qt6-svg)
  if [ -z "$src" ]; then
    log "qtsvg: no source, skipped"
    return 0
  fi
  rm -rf "$kit/build/qtsvg"
  mkdir -p "$kit/build/qtsvg"
  cd "$kit/build/qtsvg"
  logged "$kit/build/qtsvg-configure.log" "$kit/qt/bin/qt-configure-module" "$src" -- \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_CROSSCOMPILING_EMULATOR=
  build_qt_module qtsvg
}

# --- simdjson: the single-file amalgamation of Debian's source ---------------
simdjson() {
  local src
  src=$(srcdir simdjson)
  mkdir -p "$kit/prefix/include" "$kit/prefix/lib/pkgconfig" "$kit/build/simdjson"
  cp "$src/singleheader/simdjson.h" "$kit/prefix/include/"
  $triple-g++-posix -std=c++17 -O2 -c "$src/singleheader/simdjson.cpp" \
    -o "$kit/build/simdjson/simdjson.o"
  rm -f "$kit/prefix/lib/libsimdjson.a"
  $triple-gcc-ar-posix rcs "$kit/prefix/lib/libsimdjson.a" "$kit/build/simdjson/simdjson.o"
  local version
  version=$(sed -n 's/^#define SIMDJSON_VERSION "\?\([0-9.]*\)"\?/\1/p' "$src/singleheader/simdjson.h" | head -1)
  cat >"$kit/prefix/lib/pkgconfig/simdjson.pc" <<EOF
prefix=$kit/prefix
Name: simdjson
Description: simdjson, built for Windows
Version: ${version:-3}
Cflags: -I\${prefix}/include
Libs: -L\${prefix}/lib -lsimdjson
EOF
}

# --- OpenSSL: libcrypto only, static (Ed25519 for the update signatures and
# the website link's secret handling) ----------------------------------------
openssl() {
  local src
  src=$(srcdir openssl)
  rm -rf "$kit/build/openssl"
  cp -a "$src" "$kit/build/openssl"
  cd "$kit/build/openssl"
  ./Configure mingw64 no-shared no-tests no-engine no-module \
    --cross-compile-prefix=$triple- --prefix="$kit/prefix" --libdir=lib \
    CC=gcc-posix CXX=g++-posix AR=gcc-ar-posix RANLIB=gcc-ranlib-posix >/dev/null
  make -j"$jobs" build_libs >"$kit/build/openssl-build.log" 2>&1 ||
    { tail -30 "$kit/build/openssl-build.log"; exit 1; }
  make install_dev >/dev/null
}

# --- GoogleTest from Debian's googletest package's source --------------------
googletest() {
  rm -rf "$kit/build/googletest"
  cmake -S /usr/src/googletest -B "$kit/build/googletest" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$kit/prefix" -Dgtest_disable_pthreads=OFF \
    -DCMAKE_CROSSCOMPILING_EMULATOR= >/dev/null
  cmake --build "$kit/build/googletest" --parallel "$jobs" >/dev/null
  cmake --install "$kit/build/googletest" >/dev/null
}

host_packages
if [ "$only" = "core" ]; then
  step sources-core fetch_sources
else
  step sources fetch_sources
fi
step simdjson simdjson
step googletest googletest
if [ "$only" != "core" ]; then
  step openssl openssl
  step qtbase qt_base
  step "qtbase-patches-$(qt_patches | sha256sum | cut -c1-12)" qt_base_patched
  step qtsvg qt_svg
fi
log "kit ready in $kit"
