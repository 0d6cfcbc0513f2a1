#!/usr/bin/env bash
# Renders the PNG tests' fixture quest with the native cartolux-cli and with
# the Windows build's cartolux-cli.exe under Wine, and checks that every PNG
# of the Windows build holds the same bytes as the native one, besides
# checking each against its bitmap.
#   NATIVE=build/debug WINDOWS=build/windows tools/png-cross-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/picture-cross-check-env.sh
cmake --build "$native" --target cartolux-cli png_write_fixture >/dev/null
cmake --build "$windows" --target cartolux-cli >/dev/null
"$python" tests/png/check_cli_pictures.py \
  --cli "$(pwd)/$native/cli/cartolux-cli" \
  --fixture-writer "$(pwd)/$native/tests/png/png_write_fixture" \
  --compare-cli "$(pwd)/$windows/cli/cartolux-cli.exe" --compare-emulator wine \
  --work "$(pwd)/build/png-cross-check"
