#!/usr/bin/env bash
# Builds everything and runs every test: the format check, the native suite
# (warnings as errors) under AddressSanitizer and UndefinedBehaviorSanitizer,
# the release build, short fuzz runs, and the Windows cross build with its
# tests, the window's included, under Wine on a virtual display. Every step
# always runs; a missing tool or file fails the command.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(( $(nproc) > 8 ? 8 : $(nproc) ))
# Twice as many tests as cores at once: many of them wait (on a child
# program, a timer, the browser, Wine) for much of their time.
test_jobs=$(( 2 * jobs ))

tools/setup-debian.sh all

# Each step's heading says how long the command has run, to find what costs.
step() { printf '\n=== [%dm%02ds] %s\n' $((SECONDS / 60)) $((SECONDS % 60)) "$*"; }
# xvfb-run -a takes the first free display from its start number on; two runs
# side by side that start from the same number can both pick it, and the
# second server then fails to start. Each run starts its search elsewhere.
on_display() { xvfb-run -a -n "$((100 + RANDOM % 800))" "$@"; }

step "format of the tracked C++ files"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

# The release build (its benchmarks built, not run) and the fuzz runs need
# only the processor and nothing the other steps make: they run from the
# start at the lowest priority, so that they take the time the steps below
# leave while they wait (on a child program, a timer, the browser, Wine), and
# their log is shown once they end. fuzz/run.sh builds the targets it runs,
# and only them.
background_log="$root/build/release-and-fuzz.log"
mkdir -p build
(
  set -e
  renice -n 19 -p "$BASHPID" >/dev/null 2>&1 || true
  step "native release build with benchmarks (built, not run; no tests)"
  cmake --preset release -DCARTOLUX_WERROR=ON >/dev/null
  cmake --build --preset release -j "$jobs"
  step "fuzz targets, short runs over the seed corpus"
  cmake --preset fuzz >/dev/null
  fuzz/run.sh --ci
) >"$background_log" 2>&1 &
background=$!
background_done() {
  local status=0
  wait "$background" || status=$?
  cat "$background_log"
  if [ "$status" -ne 0 ]; then
    echo "the release build or the fuzz runs failed ($status): $background_log" >&2
    exit 1
  fi
}

# Every test case runs here, once: the checks a browser or Pillow makes of
# what the programs write and every part of the reference sweeps among them.
step "native build with warnings as errors, every test under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset sanitize -DCARTOLUX_WERROR=ON >/dev/null
cmake --build --preset sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset sanitize -j "$test_jobs" --output-on-failure

step "the README's commands on the demo quest"
tools/check-readme-commands.sh build/sanitize

step "the core and cartolux-cli built without the atlas"
# Only the targets needed: the program and the maker of a fixture, at -O0
# without debug information, which compiles fastest.
cmake -S . -B build/no-atlas -DCMAKE_BUILD_TYPE= -DCMAKE_UNITY_BUILD=ON -DCARTOLUX_WERROR=ON -DCARTOLUX_ATLAS=OFF \
  >/dev/null
cmake --build build/no-atlas -j "$jobs" --target cartolux-cli cartolux-make-demo
build/no-atlas/tools/cartolux-make-demo build/no-atlas/demo.qsu >/dev/null
info=$(build/no-atlas/cli/cartolux-cli info build/no-atlas/demo.qsu)
grep -q '^mapCount: ' <<<"$info"
status=0
without=$(build/no-atlas/cli/cartolux-cli atlas build/no-atlas/demo.qsu \
  --output-dir build/no-atlas/atlas 2>&1) || status=$?
if [ "$status" -ne 2 ] || ! grep -q 'built without the atlas' <<<"$without"; then
  echo "the atlas of a build without it gave $status: $without" >&2
  exit 1
fi

step "Windows cross build and its tests under Wine"
export WINEDEBUG=-all WINEPREFIX="$root/build/wine-prefix"
# The prefix is made on a display (one made without one has no working
# windows); a program that crashes under Wine must end, not wait in a dialog.
on_display wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
  >/dev/null 2>&1 || true
wineserver -w
cmake --preset windows -DCARTOLUX_WERROR=ON >/dev/null
cmake --build --preset windows -j "$jobs"
# In parallel; the tests that drive windows share the display's focus and
# take turns (their RESOURCE_LOCK). Under this load Wine now and then ends a
# program with no word before it has done its work (exit 1 a few milliseconds
# after its start, say, or a test program stopped partway): a few times in
# thirty runs of this step, each time in another test. A test that fails runs
# once more; its first failure stays in the log, and a second one fails the
# step.
on_display -s "-screen 0 1280x1024x24" \
  ctest --preset windows -j "$test_jobs" --output-on-failure --repeat until-pass:2

# The native side of the cross-checks is the sanitizer build: the bytes are
# the same at every optimisation, and its faults would show here too.
step "the Windows build renders the same bytes as the native build"
NATIVE=build/sanitize tools/cross-check.sh

step "the Windows build's PNGs show the same pixels as the native build's"
NATIVE=build/sanitize WINDOWS=build/windows tools/png-cross-check.sh

step "the Windows build writes the same atlas as the native build"
NATIVE=build/sanitize WINDOWS=build/windows tools/atlas-cross-check.sh

background_done

step "the packages: .deb, Windows .zip and installer, installed and run"
tools/make-packages.sh
on_display -s "-screen 0 1280x1024x24" tests/packaging/check-packages.sh

step "all tests passed"
