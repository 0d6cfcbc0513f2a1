#!/usr/bin/env bash
# Regenerates docs/batch/: the demo quest's pictures, one PNG per DMap,
# written by cartolux-cli in one batch, exactly as the README shows the
# command.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build/batch-images"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCARTOLUX_TESTS=OFF -DCARTOLUX_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target cartolux-make-demo cartolux-cli >/dev/null

quest="$build/demo.qsu"
"$build/tools/cartolux-make-demo" "$quest" >/dev/null
rm -rf docs/batch
cli="$build/cli/cartolux-cli"
# The command of the README, run from the demo's folder so that the
# pictures' paths do not depend on where the repository lies.
(cd "$build" && "$cli" render demo.qsu --all-dmaps --format png --layers all --items --doors \
    --output-dir "$root/docs/batch")
ls -l docs/batch
