#!/usr/bin/env bash
# Installs everything Korvel builds and tests with, from Debian's packages. Quiet and quick when all
# is already installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache
  bison flex
  libxml2-dev libboost-dev libboost-math-dev
  libppl-dev libgmp-dev libmpfr-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3
)
# The fuzz targets (scripts/fuzz.sh) need clang with libFuzzer; clang 16 is the first Debian clang
# that reads the Parma Polyhedra Library's headers.
if [ "${KORVEL_FUZZ:-OFF}" = "ON" ]; then
  packages+=(clang-16 libclang-rt-16-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
