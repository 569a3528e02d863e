#!/usr/bin/env bash
# Installs what building and running Velkora and building its Debian package
# need on Debian 12: the compiler and build tools, Qt 6 with the platform
# plugins that draw the window, the fonts of the reports and graphs, and the
# Debian packaging tools (dpkg-buildflags, dpkg-shlibdeps). The tools of the
# tests are installed by scripts/install-test-deps.sh.
set -euo pipefail
here="$(dirname "$0")"
# shellcheck source=apt-packages.sh
. "$here/apt-packages.sh"
install_missing \
  cmake ninja-build g++ pkg-config \
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev \
  fonts-liberation2 fontconfig \
  dpkg-dev file
