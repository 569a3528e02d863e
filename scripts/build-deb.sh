#!/usr/bin/env bash
# Builds the Debian package of Velkora from the release build, with the
# distribution's hardening flags (dpkg-buildflags: fortified functions, stack
# protector, read-only relocations bound at start, position-independent
# executables): build/release/velkora_<version>-<revision>_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
# The C preprocessor's flags (_FORTIFY_SOURCE) go with the compiler's: CMake
# reads no CPPFLAGS.
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
# Given on the command line, so that a build folder made before (whose cache
# holds other flags) builds with these as well.
cmake --preset release \
  -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_SHARED_LINKER_FLAGS="$ldflags"
cmake --build --preset release -j "$jobs"
rm -f build/release/velkora_*.deb
(cd build/release && cpack -G DEB)
ls build/release/velkora_*.deb
