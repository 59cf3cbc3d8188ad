#!/usr/bin/env bash
# Configures and builds Korvel with Ninja in build/ (Release, -O2). Pass KORVEL_SANITIZE=ON in the
# environment for an AddressSanitizer + UndefinedBehaviorSanitizer build in build-sanitize/.
# Compiler warnings are errors, so that every build of a checkout compiles alike and each reuses
# what another compiled (KORVEL_WERROR=OFF turns that off).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=$(bash scripts/build-dir.sh)
args=(-G Ninja -DCMAKE_BUILD_TYPE=Release)
werror=(-DKORVEL_WERROR="${KORVEL_WERROR:-ON}")
if [ "${KORVEL_SANITIZE:-OFF}" = "ON" ]; then
  args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_SANITIZE=ON)
fi

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/korvel-ccache}"
# Paths inside the checkout are hashed relative to it, so clones and work trees share the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
cmake -S . -B "$build_dir" "${args[@]}" "${werror[@]}" >/dev/null
cmake --build "$build_dir"
