#!/usr/bin/env bash
# Installs what is needed, builds, and starts the app on the per-user store
# (the demo shop is seeded on the first start).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
if [ -x "$BUILD_DIR/host/carvane" ]; then
  exec "$BUILD_DIR/host/carvane" "$@"
fi
exec "$BUILD_DIR/tools/motorsctl/motorsctl" show
