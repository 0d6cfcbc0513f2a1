#!/usr/bin/env bash
# Runs every cartolux-cli command of the README's shell blocks, as written, on
# the demo quest, and the README's install command; fails on the first one
# that does not succeed. Each runs in a scratch folder of its own that holds
# the demo quest at build/demo/demo.qsu, as tools/run-demo.sh leaves it, with
# the build's cartolux-cli first on the PATH.
#   tools/check-readme-commands.sh [BUILD]     (default: build/debug)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(cd "${1:-build/debug}" && pwd)
[ -x "$build/cli/cartolux-cli" ] || { echo "no $build/cli/cartolux-cli: build it first" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/cartolux-readme.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/bin"
ln -s "$build/cli/cartolux-cli" "$scratch/bin/cartolux-cli"

# The lines of ```sh blocks that start with cartolux-cli, comments cut off.
mapfile -t commands < <(awk '
    /^```sh$/ { inside = 1; next }
    /^```/ { inside = 0; next }
    inside && /^cartolux-cli / { sub(/[ \t]+#.*$/, ""); print }
' README.md)
[ ${#commands[@]} -gt 0 ] || { echo "README.md shows no cartolux-cli command" >&2; exit 1; }

failed=0
for command in "${commands[@]}"; do
    work="$scratch/run-$RANDOM$RANDOM"
    mkdir -p "$work/build/demo"
    "$build/tools/cartolux-make-demo" "$work/build/demo/demo.qsu" >/dev/null
    if (cd "$work" && PATH="$scratch/bin:$PATH" bash -c "$command" >"$work/out" 2>"$work/err"); then
        echo "ok: $command"
    else
        echo "FAILED: $command"
        sed 's/^/    /' "$work/err"
        failed=1
    fi
done

# The install command, into a prefix of its own.
prefix="$scratch/prefix"
if cmake --install "$build" --prefix "$prefix" >/dev/null && "$prefix/bin/cartolux-cli" --version >/dev/null; then
    echo "ok: cmake --install puts cartolux-cli in bin/"
else
    echo "FAILED: cmake --install $build --prefix $prefix"
    failed=1
fi
exit $failed
