#!/usr/bin/env bash
# docs/atlas.png: the demo quest's atlas as headless Chromium shows it, taken
# by the atlas's browser test (tests/atlas/check_atlas_browser.py).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset debug >/dev/null
cmake --build --preset debug -j 6 --target cartolux-cli atlas_write_quests cartolux-make-demo
build=build/debug
python3=/usr/bin/python3
"$python3" tests/atlas/check_atlas_browser.py --cli "$build/cli/cartolux-cli" \
  --writer "$build/tests/atlas/atlas_write_quests" --demo-maker "$build/tools/cartolux-make-demo" \
  --screenshot docs/atlas.png
echo "docs/atlas.png ($(stat -c %s docs/atlas.png) bytes)"
