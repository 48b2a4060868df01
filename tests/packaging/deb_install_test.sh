#!/usr/bin/env bash
# Builds the shop's Debian package from a finished build, unpacks it into a
# fresh root and starts what it installed: motorsctl --help and --version, and
# the app far enough to paint its first frame (offscreen). lintian's errors fail
# the test; its warnings are listed. The desktop entry and the AppStream data
# pass their validators.
#
#   deb_install_test.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== package"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" > "$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"
  exit 1
}
deb=$(ls "$work"/out/motors_*.deb)
echo "$(basename "$deb")"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'

echo "== contents"
dpkg-deb --contents "$deb" | awk '{print $6}' | sort > "$work/files"
for want in ./usr/bin/carvane ./usr/bin/motorsctl \
    ./usr/share/applications/in.tolven.motors.desktop \
    ./usr/share/metainfo/in.tolven.motors.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/in.tolven.motors.svg \
    ./usr/share/icons/hicolor/48x48/apps/in.tolven.motors.png \
    ./usr/share/icons/hicolor/256x256/apps/in.tolven.motors.png \
    ./usr/share/man/man1/motorsctl.1.gz \
    ./usr/share/doc/motors/copyright; do
  grep -qxF "$want" "$work/files" || { echo "missing from the package: $want"; exit 1; }
done
if grep -qE 'webhost|snapshot|\.a$|/include/' "$work/files"; then
  echo "development files in the shop's package:"
  grep -E 'webhost|snapshot|\.a$|/include/' "$work/files"
  exit 1
fi
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
case "$depends" in
  *-dev*) echo "depends on a development package"; exit 1 ;;
esac
for lib in libqt6widgets6 libqt6svg6; do
  case "$depends" in
    *"$lib"*) ;;
    *) echo "$lib is not among the dependencies"; exit 1 ;;
  esac
done

echo "== installed programs"
root="$work/root"
dpkg-deb -x "$deb" "$root"
"$root/usr/bin/motorsctl" --help > "$work/help.txt" 2>&1
grep -q "usage: motorsctl" "$work/help.txt"
ctl_version=$("$root/usr/bin/motorsctl" --version)
app_version=$("$root/usr/bin/carvane" --version)
echo "$ctl_version / $app_version"
[ "${ctl_version#motorsctl }" = "${app_version#carvane }" ] || { echo "the two programs disagree on the version"; exit 1; }
# The app finds its own library in the unpacked tree (a path relative to itself),
# and works on a store of its own here.
export MOTORS_PREFS="$work/store" HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
export QT_QPA_PLATFORM=offscreen
if ldd "$root/usr/bin/carvane" | grep -q 'not found'; then
  ldd "$root/usr/bin/carvane"
  exit 1
fi
timeout 90 "$root/usr/bin/carvane" --quit-after-first-frame > "$work/app.log" 2>&1 || {
  cat "$work/app.log"
  echo "the installed app did not paint its first frame"
  exit 1
}
grep -q "first frame painted" "$work/app.log"

echo "== validators"
desktop-file-validate "$root/usr/share/applications/in.tolven.motors.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/in.tolven.motors.metainfo.xml"

echo "== lintian"
# Run as a plain check of the binary package; errors fail, warnings are shown.
lintian --tag-display-limit 0 --allow-root "$deb" > "$work/lintian.txt" 2>&1 || true
cat "$work/lintian.txt"
if grep -q '^E: ' "$work/lintian.txt"; then
  echo "lintian reports errors"
  exit 1
fi
echo "package installs and starts"
