#!/usr/bin/env bash
# Installs what the app needs (only when something is missing), builds the app
# program alone and starts it on the per-user store (the demo shop is seeded on
# the first start). The test suite builds everything else: scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --app
bash scripts/build.sh --app
BUILD_DIR=${BUILD_DIR:-build}
exec "$BUILD_DIR/app/host/carvane" "$@"
