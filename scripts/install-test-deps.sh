#!/usr/bin/env bash
# Installs what the tests need beyond the build (scripts/install-deps.sh):
# GoogleTest and Google Benchmark, clang for the fuzz targets, a virtual X
# server, the checkers of the package and of its desktop files (lintian,
# desktop-file-validate, appstreamcli, xmllint, the MIME database and gio,
# man), the PDF tools of the print tests, the SVG renderer of the chart
# tests, and node with the official FIT SDK
# for JavaScript for the interop tests (test only: never linked into the
# program).
set -euo pipefail
here="$(dirname "$0")"
# shellcheck source=apt-packages.sh
. "$here/apt-packages.sh"
packages=(
  libgtest-dev libgmock-dev googletest libbenchmark-dev nlohmann-json3-dev
  clang libclang-rt-14-dev
  xvfb xauth
  poppler-utils librsvg2-bin
  lintian desktop-file-utils appstream libxml2-utils shared-mime-info libglib2.0-bin man-db
)
# node runs the official FIT SDK in the interop tests; a node already on the
# machine (of any origin) is used as it is.
command -v node >/dev/null 2>&1 || packages+=(nodejs npm)
install_missing "${packages[@]}"
# The FIT SDK, exactly as the lock file pins it.
cd "$here/../tests/interop"
npm ci --no-audit --no-fund --loglevel=error
