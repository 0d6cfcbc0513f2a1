#!/usr/bin/env bash
# docs/atlas-desktop.png and docs/atlas-phone.png: the demo quest's atlas as
# headless Chromium shows it at 1280 x 800 and on a phone (390 x 844), taken
# by the atlas's browser test (tests/atlas/check_atlas_browser.py).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset debug >/dev/null
cmake --build --preset debug -j 6 --target cartolux-cli atlas_write_quests cartolux-make-demo
build=build/debug
python3=/usr/bin/python3
"$python3" tests/atlas/check_atlas_browser.py --cli "$build/cli/cartolux-cli" \
  --writer "$build/tests/atlas/atlas_write_quests" --demo-maker "$build/tools/cartolux-make-demo" \
  --screenshot-dir docs
for size in desktop phone; do
  optipng -quiet -o2 "docs/atlas-$size.png" 2>/dev/null || true
  echo "docs/atlas-$size.png ($(stat -c %s "docs/atlas-$size.png") bytes)"
done
