#!/usr/bin/env bash
# Installs the dependencies, builds, and runs every unit and end-to-end test (tests labelled "slow"
# are left to an explicit `ctest -L slow`).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh
build_dir=$(bash scripts/build-dir.sh)
ctest --test-dir "$build_dir" --output-on-failure -LE slow -j "$(nproc)"
