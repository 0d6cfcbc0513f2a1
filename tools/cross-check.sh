#!/usr/bin/env bash
# Renders the demo quest with the native cartolux-cli and with the Windows
# build's cartolux-cli.exe under Wine, for several requests, and checks that
# both write the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
native=${NATIVE:-build/debug}
windows=${WINDOWS:-build/windows}
out=build/cross-check
rm -rf "$out" && mkdir -p "$out"
export WINEDEBUG=-all WINEPREFIX="${WINEPREFIX:-$(pwd)/build/wine-prefix}"

"$native/tools/cartolux-make-demo" "$out/demo.qsu" >/dev/null
dmaps=$("$native/cli/cartolux-cli" info "$out/demo.qsu" --json |
        python3 -c 'import json,sys; print(" ".join(format(d["number"], "02X") for d in json.load(sys.stdin)["dmaps"]))')

requests=("--map 1 --layers all --items --doors"
          "--map 1 --palette main --layers 1-3"
          "--map 2 --layers all --items")
for d in $dmaps; do
  requests+=("--dmap $d --layers all --items --doors" "--dmap $d --palette main --layers 1,2")
done

# The command line's own exit codes: 0 written, 1 nothing to do, 2 usage,
# 3 export refused, 4 output error. Anything else is a crash or a kill, which
# never counts as agreement, even when both programs end the same way.
known_exit() { [ "$1" -ge 0 ] && [ "$1" -le 4 ]; }

failures=0
i=0
for request in "${requests[@]}"; do
  i=$((i + 1))
  native_exit=0
  # shellcheck disable=SC2086
  "$native/cli/cartolux-cli" render "$out/demo.qsu" $request -o "$out/native-$i.bmp" >/dev/null \
    || native_exit=$?
  windows_exit=0
  # shellcheck disable=SC2086
  wine "$windows/cli/cartolux-cli.exe" render "Z:$(pwd)/$out/demo.qsu" $request \
    -o "Z:$(pwd)/$out/windows-$i.bmp" >/dev/null 2>&1 || windows_exit=$?
  if ! known_exit "$native_exit" || ! known_exit "$windows_exit"; then
    echo "CRASHED (exit $native_exit native, $windows_exit Windows): $request"
    failures=$((failures + 1))
  elif [ "$native_exit" -ne "$windows_exit" ]; then
    echo "DIFFERENT exit codes ($native_exit native, $windows_exit Windows): $request"
    failures=$((failures + 1))
  elif [ ! -f "$out/native-$i.bmp" ] && [ ! -f "$out/windows-$i.bmp" ]; then
    echo "same (exit $native_exit, nothing written by either): $request"
  elif cmp -s "$out/native-$i.bmp" "$out/windows-$i.bmp"; then
    echo "same bytes: $request"
  else
    echo "DIFFERENT: $request"
    failures=$((failures + 1))
  fi
done
echo "$(( ${#requests[@]} - failures )) passed, $failures failed"
[ "$failures" -eq 0 ]
