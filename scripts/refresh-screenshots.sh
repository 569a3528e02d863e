#!/usr/bin/env bash
# Renders the README's pictures from the real windows (offscreen GUI tests)
# and copies them into docs/images/. Run it after a change to what they show.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)" --target velkora_tests_gui
QT_QPA_PLATFORM=offscreen build/dev/tests/velkora_tests_gui \
  --gtest_filter='GuideScreenshots.*:QtSheetTest.ProfileSheet' >/dev/null
mkdir -p docs/images
for name in guide-main-window guide-graph guide-dialog sheet_profile; do
  src=build/dev/artifacts/$name.png
  if [ -f "$src" ]; then cp "$src" "docs/images/$name.png"; else echo "not rendered: $name" >&2; fi
done
ls -l docs/images
