#!/usr/bin/env bash
# Takes the documentation's screenshot of the main window with an export open:
# starts the built Cartolux.exe under a virtual display with Wine's own window
# frames, opens the export through the program's open-file dialog, and saves
# the screen's window area as a PNG. Builds nothing: give it the built files.
# The virtual display has no window manager: with "Decorated" off, Wine draws
# the caption and frame itself.
#
#   tools/screenshot-main-window.sh BUILD_DIR [QUEST] [OUTPUT_PNG]
#
# BUILD_DIR is a Windows cross build holding app/Cartolux.exe and
# tests/ui/cartolux-ui-driver.exe. Without QUEST the driver writes its sample
# export. OUTPUT_PNG defaults to docs/main-window.png.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:?usage: $0 BUILD_DIR [QUEST] [OUTPUT_PNG]}")
exe="$build/app/Cartolux.exe"
driver="$build/tests/ui/cartolux-ui-driver.exe"
output=$(realpath -m "${3:-docs/main-window.png}")
for file in "$exe" "$driver"; do
  [ -f "$file" ] || { echo "missing $file" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEDEBUG=-all WINEPREFIX="${WINEPREFIX:-$(pwd)/build/wine-screenshot}"

quest="${2:-}"
[ -z "$quest" ] || quest=$(realpath "$quest")

# Every Wine process of the session runs on the virtual display: a Wine server
# left from a start without it would keep its desktop elsewhere.
cat > "$work/session.sh" <<SESSION
#!/usr/bin/env bash
set -euo pipefail
quest="$quest"
if [ -z "\$quest" ]; then
  quest="$work/sample.qsu"
  wine "$driver" write-sample "\$quest"
fi
wine reg add 'HKCU\\Software\\Wine\\X11 Driver' /v Decorated /d N /f >/dev/null
wine "$driver" show "$exe" "\$quest" "$work/stop" > "$work/driver.log" &
driver_pid=\$!
for _ in \$(seq 1 1500); do
  grep -q ready "$work/driver.log" 2>/dev/null && break
  kill -0 \$driver_pid 2>/dev/null || { echo "the driver stopped early" >&2; exit 1; }
  sleep 0.1
done
grep -q ready "$work/driver.log" || { echo "the window did not show the export" >&2; exit 1; }
sleep 2  # let the window finish painting
xwd -root -silent -display "\$DISPLAY" > "$work/screen.xwd"
touch "$work/stop"
wait \$driver_pid
wineserver -w
SESSION
chmod +x "$work/session.sh"
wineserver -w
xvfb-run -a -s "-screen 0 1024x768x24" "$work/session.sh"

# The main window is centred on the work area; cut the screen down to it.
mkdir -p "$(dirname "$output")"
convert "xwd:$work/screen.xwd" -fuzz 1% -trim +repage "$output"
echo "wrote $output"
