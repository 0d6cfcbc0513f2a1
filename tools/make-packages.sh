#!/usr/bin/env bash
# Builds the packages into build/packages/:
#   cartolux-cli_VERSION_ARCH.deb    cartolux-cli for Debian (CPack, from the release build)
#   Cartolux-VERSION-windows.zip     Cartolux.exe, cartolux-cli.exe, README.txt, LICENSES.txt
#   Cartolux-VERSION-setup.exe       the Windows installer (NSIS)
# Uses the release and windows builds (configured here when missing); only
# what the packages hold is built in them (a build that is up to date is only
# checked), never their tests or benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out="$root/build/packages"
jobs=$(( $(nproc) > 8 ? 8 : $(nproc) ))

declare -A package_targets=(
  [release]="cartolux-cli cartolux_package_files"
  [windows]="Cartolux cartolux-cli cartolux_package_files"
)
for preset in release windows; do
  [ -f "build/$preset/CMakeCache.txt" ] || cmake --preset "$preset" >/dev/null
  # shellcheck disable=SC2086
  cmake --build --preset "$preset" -j "$jobs" --target ${package_targets[$preset]} >/dev/null
done
version=$(cat build/release/version/version.txt)
windows_version=$(cat build/windows/version/version.txt)
if [ "$version" != "$windows_version" ]; then
  echo "make-packages: the builds disagree: $version (release) and $windows_version (windows)" >&2
  exit 1
fi
rm -rf "$out"
mkdir -p "$out"

# The .deb. CPack's own folder is a scratch folder beside the packages.
(cd build/release && cpack -G DEB -B "$out/cpack" >/dev/null)
mv "$out"/cpack/*.deb "$out/"
rm -rf "$out/cpack"

# The Windows files, laid out once for the .zip and the installer.
name="Cartolux-$version-windows"
stage="$out/$name"
mkdir -p "$stage"
cp build/windows/app/Cartolux.exe build/windows/cli/cartolux-cli.exe "$stage/"
for text in README.txt:packaging/windows/README.txt LICENSES.txt:build/windows/packaging/LICENSES.txt; do
  sed 's/$/\r/' "${text#*:}" > "$stage/${text%%:*}"   # Windows line ends
done
(cd "$out" && cmake -E tar cf "$name.zip" --format=zip "$name")

cp resources/Cartolux.ico "$stage/"
makensis -V2 -DVERSION="$version" -DVERSION_NUMBERS="${version%%+*}" -DSTAGE="$stage" \
  -DOUTFILE="$out/Cartolux-$version-setup.exe" packaging/windows/Cartolux.nsi >/dev/null
rm -rf "$stage"

echo "Packages of Cartolux $version in $out:"
ls -1 "$out"
