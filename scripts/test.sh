#!/usr/bin/env bash
# Installs the dependencies, builds, and runs every unit and end-to-end test (tests labelled "slow"
# are left to an explicit `ctest -L slow`).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# The tests gate every change, so a warning fails them as an error would.
KORVEL_WERROR="${KORVEL_WERROR:-ON}" bash scripts/build.sh
build_dir=build
[ "${KORVEL_SANITIZE:-OFF}" = "ON" ] && build_dir=build-sanitize
ctest --test-dir "$build_dir" --output-on-failure -LE slow -j "$(nproc)"
