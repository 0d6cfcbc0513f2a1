#!/bin/sh
# Runs a fuzz target over its seed corpus.
#
#   fuzz/run.sh TARGET [RUNS | SECONDSs]
#   fuzz/run.sh --ci          (every target, 2000 runs each: the test command)
#
# TARGET is one of the targets below, or all. A plain number is a fixed
# number of runs (default 2000, what the test command uses); a number with an
# "s" is a time limit, e.g. a ten-minute run:
#
#   fuzz/run.sh FuzzRender 600s
#
# The targets are built with the fuzz preset into $CARTOLUX_FUZZ_BUILD
# (default build/fuzz). Inputs a timed run finds go to a working corpus in
# that folder, never into fuzz/corpus; a crashing input is kept under
# $CARTOLUX_FUZZ_BUILD/fuzz-artifacts/TARGET/ and the script exits non-zero.
set -eu

cd "$(dirname "$0")/.."
root=$(pwd)
all_targets="FuzzOpenAndSelect FuzzRender FuzzQuestRecipe FuzzRecipeAgreement FuzzPngWriter FuzzScaledBmp FuzzCommandLine FuzzBatchNames"
build=${CARTOLUX_FUZZ_BUILD:-build/fuzz}
# Absolute: FuzzCommandLine works in a scratch folder of its own.
case $build in /*) ;; *) build="$root/$build" ;; esac
if [ "${1:-}" = --ci ]; then
  set -- all 2000
fi
target=${1:?usage: fuzz/run.sh TARGET|all [RUNS|SECONDSs]; targets: $all_targets}
limit=${2:-2000}

# A fixed number of runs starts from the seeds alone each time; a timed run
# keeps what it found for the next one.
case $limit in
  *s) budget="-max_total_time=${limit%s}"; keep=yes ;;
  *)  budget="-runs=$limit"; keep=no ;;
esac

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake --preset fuzz -B "$build" -DCARTOLUX_WERROR=ON
fi

if [ "$target" = all ]; then
  targets=$all_targets
else
  targets=$target
fi
cmake --build "$build" -j4 --target $targets

output=$(mktemp -d "${TMPDIR:-/tmp}/cartolux-fuzz.XXXXXX")
trap 'rm -rf "$output"' EXIT INT TERM

for name in $targets; do
  work="$build/fuzz-work/$name"
  [ "$keep" = yes ] || work="$output/work-$name"
  artifacts="$build/fuzz-artifacts/$name"
  mkdir -p "$work" "$artifacts"
  echo "== $name ($budget)"
  CARTOLUX_FUZZ_OUTPUT_DIR=$output "$build/fuzz/$name" "$budget" -timeout=60 \
    -rss_limit_mb=6144 -malloc_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "$root/fuzz/corpus/$name"
done
