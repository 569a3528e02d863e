#!/usr/bin/env bash
# Installs what building, running and testing Velkora needs on Debian 12.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  fonts-liberation2 fontconfig
  xvfb xauth
  poppler-utils librsvg2-bin
  dpkg-dev desktop-file-utils appstream man-db
  nlohmann-json3-dev
)
# node runs the official FIT SDK in the interop tests; a node already on the
# machine (of any origin) is used as it is.
command -v node >/dev/null 2>&1 || packages+=(nodejs npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
# The FIT SDK for the interop tests, exactly as the lock file pins it (test
# only: never linked into the program).
cd "$(dirname "$0")/../tests/interop"
npm ci --no-audit --no-fund --loglevel=error
