#!/usr/bin/env bash
# The Windows release zip is made by cmake/make_zip.cmake; this runs the same
# script on Linux stand-ins for the program files (nothing here runs Windows or
# windeployqt) and checks the shape the self-update needs: one top-level folder
# holding the program folder's files.
#
#   zip_layout_test.sh SOURCE_DIR FILE...
set -euo pipefail

src=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
files=$(IFS='|'; echo "$*")

cmake -D STAGE="$work/stage" -D ROOT=carvane-1.0.0-491772-win64 -D "FILES=$files" \
      -D ZIP="$work/out.zip" -P "$src/cmake/make_zip.cmake"

python3 - "$work/out.zip" "$@" <<'PY'
import os, sys, zipfile
names = zipfile.ZipFile(sys.argv[1]).namelist()
tops = {n.split("/", 1)[0] for n in names}
assert tops == {"carvane-1.0.0-491772-win64"}, tops
inside = {n.split("/", 1)[1] for n in names if "/" in n and not n.endswith("/")}
for f in sys.argv[2:]:
    assert os.path.basename(f) in inside, (f, inside)
print("zip holds one folder with", sorted(inside))
PY
