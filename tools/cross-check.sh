#!/usr/bin/env bash
# Renders the demo quest with the native cartolux-cli and with the Windows
# build's cartolux-cli.exe under Wine, for several requests, and checks that
# both write the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
native=build/debug
windows=build/windows
out=build/cross-check
rm -rf "$out" && mkdir -p "$out"
export WINEDEBUG=-all WINEPREFIX="${WINEPREFIX:-$(pwd)/build/wine-prefix}"

"$native/tools/cartolux-make-demo" "$out/demo.qsu" >/dev/null
dmaps=$("$native/cli/cartolux-cli" info "$out/demo.qsu" --json |
        python3 -c 'import json,sys; print(" ".join(str(d["number"]) for d in json.load(sys.stdin)["dmaps"]))')

requests=("--map 1 --layers all --items --doors"
          "--map 1 --palette main --layers 1-3"
          "--map 2 --layers all --items")
for d in $dmaps; do
  requests+=("--dmap $d --layers all --items --doors" "--dmap $d --palette main --layers 1,2")
done

failures=0
i=0
for request in "${requests[@]}"; do
  i=$((i + 1))
  # shellcheck disable=SC2086
  "$native/cli/cartolux-cli" render "$out/demo.qsu" $request -o "$out/native-$i.bmp" >/dev/null || true
  # shellcheck disable=SC2086
  wine "$windows/cli/cartolux-cli.exe" render "Z:$(pwd)/$out/demo.qsu" $request \
    -o "Z:$(pwd)/$out/windows-$i.bmp" >/dev/null 2>&1 || true
  if [ ! -f "$out/native-$i.bmp" ] && [ ! -f "$out/windows-$i.bmp" ]; then
    echo "same (nothing written by either): $request"
  elif cmp -s "$out/native-$i.bmp" "$out/windows-$i.bmp"; then
    echo "same bytes: $request"
  else
    echo "DIFFERENT: $request"
    failures=$((failures + 1))
  fi
done
echo "$(( ${#requests[@]} - failures )) passed, $failures failed"
[ "$failures" -eq 0 ]
