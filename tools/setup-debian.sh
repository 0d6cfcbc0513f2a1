#!/usr/bin/env bash
# Installs the Debian packages that the builds need, only those missing, then
# the npm packages pinned by web/package-lock.json: the atlas's map library and
# the accessibility checker of its browser test.
#   tools/setup-debian.sh demo   what the native build and the demo need
#   tools/setup-debian.sh all    everything: tests, sanitizers, fuzzing, the
#                                Windows cross build and running it under Wine
set -euo pipefail

demo_packages=(cmake make g++ libcli11-dev nlohmann-json3-dev zlib1g-dev libjs-leaflet help2man)
all_packages=("${demo_packages[@]}" googletest libgtest-dev libbenchmark-dev libstb-dev clang-14
              libclang-rt-14-dev g++-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64 xvfb xauth
              x11-apps
              imagemagick python3 python3-pil chromium chromium-driver python3-selenium
              clang-format git
              # the benchmarks' measures of the PNGs against the optimisers
              optipng zopfli
              # the packages and their checks
              dpkg-dev file lintian nsis man-db zsh fish)

case "${1:-all}" in
  demo) wanted=("${demo_packages[@]}") ;;
  all) wanted=("${all_packages[@]}") ;;
  -h|--help) echo "usage: $0 [demo|all]"; exit 0 ;;
  *) echo "usage: $0 [demo|all]" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
    || missing+=("$package")
done

install_npm_packages() {
  # From npm's cache when it holds them, else from the registry; the lockfile's
  # integrity hashes check either.
  if ! command -v npm >/dev/null; then
    echo "npm is missing: the atlas is built with Debian's libjs-leaflet" >&2
    return 0
  fi
  cd "$(dirname "$0")/../web"
  # Each package the lockfile names, at its version: nothing to do.
  node -e 'const p = require("./package-lock.json").packages;
    for (const k in p) if (k && require("./" + k + "/package.json").version !== p[k].version)
      process.exit(1);' 2>/dev/null && return 0
  echo "setup-debian: installing the atlas's pinned npm packages into web/"
  npm ci --offline --no-audit --no-fund >/dev/null 2>&1 || npm ci --no-audit --no-fund
}

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup-debian: the ${#wanted[@]} packages for '${1:-all}' are installed"
  install_npm_packages
  exit 0
fi

echo "setup-debian: installing ${#missing[@]} of the ${#wanted[@]} packages for '${1:-all}' (a few minutes on a fresh machine): ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
# Another installer at work (an unattended upgrade, a second run of this
# script) holds the package manager's lock; wait for it instead of failing.
wait_for_lock=(-o DPkg::Lock::Timeout=600)
"${as_root[@]}" apt-get "${wait_for_lock[@]}" update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${wait_for_lock[@]}" install -y -qq \
  --no-install-recommends "${missing[@]}"
install_npm_packages
