#!/usr/bin/env bash
# Builds Cartolux (native, release), writes the demo quest with our own quest
# builder and renders it with cartolux-cli:
#   build/demo/demo.qsu       the demo quest export
#   build/demo/demo.bmp       the overworld (DMap 0) with its overlay layers and items
#   build/demo/dungeon.bmp    the dungeon (DMap 1) with doors, layers and items
#   build/demo/cave.bmp       the cave (DMap 2)
#   build/demo/map-16bit.bmp  map 1 in Map mode, each screen in its own palette (16-bit)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build/demo-release"
out="$root/build/demo"

usage="usage: tools/run-demo.sh   (no arguments: builds, writes the demo quest and renders it)"
case $# in
  0) ;;
  *) if [ "$1" = --help ] || [ "$1" = -h ]; then echo "$usage"; exit 0; fi
     echo "$usage" >&2; exit 2 ;;
esac

# Each step says what it does, so a first run that builds for a while is
# not silent.
say() { echo "run-demo: $*"; }

# What the native build and the demo need, installed where missing.
say "checking the Debian packages the build needs"
tools/setup-debian.sh demo

if [ ! -f "$build/CMakeCache.txt" ]; then
    say "configuring a release build in $build"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCARTOLUX_TESTS=OFF -DCARTOLUX_BENCHMARKS=OFF >/dev/null
fi
jobs=$(nproc 2>/dev/null || echo 2)
say "building cartolux-cli, its manual pages and completion scripts, and the demo quest builder on $jobs cores (a minute or so the first time)"
cmake --build "$build" -j"$jobs" --target cartolux-make-demo cartolux-cli cartolux_package_files >/dev/null

mkdir -p "$out"
say "writing the demo quest $out/demo.qsu"
"$build/tools/cartolux-make-demo" "$out/demo.qsu"
cli="$build/cli/cartolux-cli"
say "rendering its pictures into $out"
"$cli" render "$out/demo.qsu" --dmap 0 --layers all --items -o "$out/demo.bmp"
"$cli" render "$out/demo.qsu" --dmap 1 --layers all --doors --items -o "$out/dungeon.bmp"
"$cli" render "$out/demo.qsu" --dmap 2 --layers all --items -o "$out/cave.bmp"
"$cli" render "$out/demo.qsu" --map 1 --palette own --layers all --items -o "$out/map-16bit.bmp"

cat <<DONE

The demo quest is $out/demo.qsu.
Its pictures:
  $out/demo.bmp       the overworld, with overlay layers and items
  $out/dungeon.bmp    the dungeon, with every kind of door
  $out/cave.bmp       the cave
  $out/map-16bit.bmp  map 1 in Map mode, each screen in its own palette
The command line is $cli
  try:      $cli info $out/demo.qsu
  install:  cmake --install $build --prefix ~/.local
            (cartolux-cli in ~/.local/bin, its manual pages and completion scripts in ~/.local/share)
DONE
