#!/usr/bin/env bash
# Installs the Debian packages that the builds need, only those missing.
#   tools/setup-debian.sh demo   what the native build and the demo need
#   tools/setup-debian.sh all    everything: tests, sanitizers, fuzzing, the
#                                Windows cross build and running it under Wine
set -euo pipefail

demo_packages=(cmake make g++ libcli11-dev zlib1g-dev libjs-leaflet)
all_packages=("${demo_packages[@]}" googletest libbenchmark-dev libstb-dev clang-14
              libclang-rt-14-dev g++-mingw-w64-x86-64 wine wine64 xvfb xauth x11-apps
              imagemagick python3 python3-pil chromium chromium-driver python3-selenium
              clang-format git)

case "${1:-all}" in
  demo) wanted=("${demo_packages[@]}") ;;
  all) wanted=("${all_packages[@]}") ;;
  *) echo "usage: $0 [demo|all]" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
    || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup-debian: the ${#wanted[@]} packages for '${1:-all}' are installed"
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
