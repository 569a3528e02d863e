#!/usr/bin/env bash
# Builds the Debian package of Velkora from the release build:
# build/release/velkora_<version>_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake --preset release
cmake --build --preset release -j "$jobs"
(cd build/release && cpack -G DEB)
ls build/release/velkora_*.deb
