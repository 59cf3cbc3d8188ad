#!/usr/bin/env bash
# Installs the dependencies, builds, and runs the server on the bundled example session: the
# transcript in examples/session.txt goes to the server's standard input, its answers to stdout.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh
"$(bash scripts/build-dir.sh)/src/server/korvel" < examples/session.txt
