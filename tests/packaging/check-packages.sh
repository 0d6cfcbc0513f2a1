#!/usr/bin/env bash
# Checks the packages of tools/make-packages.sh as a user would meet them:
#   .deb       unpacked into a scratch root: its program renders the demo quest
#              as the build's own does, every manual page opens with man -l,
#              each completion script completes a command and an option in
#              its shell, and lintian finds no error;
#   .zip       unpacked: under Wine the window starts and closes, and the
#              command line renders the demo quest as the native one does;
#   installer  run under Wine, per user and per machine, silently into the
#              mode's own folder and into one named by /D=, and page by page
#              with /D= (its folder page offers that folder): the programs where
#              it put them and the folder it records, the Start menu entry, the
#              PATH entry; its silent uninstaller leaves no file, entry or key;
#   version    --version, the version resource of both .exe files, the
#              installer's, and the packages' versions are one, with the
#              commit of the sources.
# Needs the release and windows builds (for the demo quest and the window
# driver), an X display for Wine, and WINEPREFIX (a scratch one when unset).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
packages="$root/build/packages"
here="$root/tests/packaging"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/cartolux-packages.XXXXXX")
export WINEDEBUG=-all
export WINEPREFIX="${WINEPREFIX:-$scratch/wine-prefix}"
# A prefix of our own is ended before its folder goes.
cleanup() {
  [[ "$WINEPREFIX" != "$scratch"/* ]] || wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
passes=0
pass() { passes=$((passes + 1)); echo "ok: $*"; }
fail() { failures=$((failures + 1)); echo "FAILED: $*" >&2; }
check() { local what=$1; shift; if "$@"; then pass "$what"; else fail "$what"; fi; }

deb=$(ls "$packages"/cartolux-cli_*.deb)
zip=$(ls "$packages"/Cartolux-*-windows.zip)
setup=$(ls "$packages"/Cartolux-*-setup.exe)

# --- the one version --------------------------------------------------------
version=$(dpkg-deb -f "$deb" Version)
project=$(sed -n 's/^project(Cartolux VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
expected="$project"
if git rev-parse --git-dir >/dev/null 2>&1; then
  expected="$project+$(git describe --always --dirty | tr - .)"
fi
check "the .deb's version is the project's with the commit ($expected)" [ "$version" = "$expected" ]
check "the .zip and the installer are named with it" \
  [ "$(basename "$zip")" = "Cartolux-$version-windows.zip" -a "$(basename "$setup")" = "Cartolux-$version-setup.exe" ]
check "the installer's version resource" [ "$(python3 "$here/pe-version.py" "$setup")" = "$version" ]

# --- the .deb ---------------------------------------------------------------
debroot="$scratch/deb"
dpkg-deb -x "$deb" "$debroot"
cli="$debroot/usr/bin/cartolux-cli"
check "cartolux-cli --version from the .deb" [ "$("$cli" --version)" = "cartolux-cli $version" ]
build/release/tools/cartolux-make-demo "$scratch/demo.qsu"
build/release/cli/cartolux-cli render "$scratch/demo.qsu" --dmap 1 -q -o "$scratch/expected.bmp"
check "the .deb's program renders the demo quest" \
  "$cli" render "$scratch/demo.qsu" --dmap 1 -q -o "$scratch/deb.bmp"
check "... the same bytes as the build's" cmp -s "$scratch/expected.bmp" "$scratch/deb.bmp"

for page in "$debroot"/usr/share/man/man1/*.1.gz; do
  name=$(basename "$page" .1.gz)
  check "man -l $name" bash -c 'MANWIDTH=80 man -l "$1" 2>/dev/null | grep -q "^NAME" && MANWIDTH=80 man -l "$1" | grep -q "$2"' _ "$page" "$name"
done
for command in info grid render atlas diff; do
  check "a manual page for $command" [ -f "$debroot/usr/share/man/man1/cartolux-cli-$command.1.gz" ]
done

bash_completion() {  # WORDS...: the matches of the last word
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _cartolux_cli; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$debroot/usr/share/bash-completion/completions/cartolux-cli" "$@"
}
zsh_completion() { zsh "$here/zsh-complete.zsh" "$debroot/usr/share/zsh/vendor-completions" "$@"; }
fish_completion() {
  fish --no-config -c 'source $argv[1]; complete -C "$argv[2]"' \
    "$debroot/usr/share/fish/vendor_completions.d/cartolux-cli.fish" "$*" | cut -f1
}
for shell in bash zsh fish; do
  check "$shell completes a command" bash -c "$(declare -f ${shell}_completion); debroot='$debroot' here='$here'; ${shell}_completion cartolux-cli ren | grep -qx render"
  check "$shell completes an option" bash -c "$(declare -f ${shell}_completion); debroot='$debroot' here='$here'; ${shell}_completion cartolux-cli render --pal | grep -qx -- --palette"
  check "$shell completes an option's value" bash -c "$(declare -f ${shell}_completion); debroot='$debroot' here='$here'; ${shell}_completion cartolux-cli render --format '' | grep -qx png"
done

lint=0
lintian --fail-on error "$deb" >"$scratch/lintian.txt" 2>&1 || lint=$?
grep -v 'running with root privileges' "$scratch/lintian.txt" || true   # its warnings, if any
check "lintian finds no error" [ "$lint" -eq 0 ]

# --- the .zip ---------------------------------------------------------------
unzipped="$scratch/zip"
mkdir -p "$unzipped"
(cd "$unzipped" && cmake -E tar xf "$zip")
zipdir="$unzipped/Cartolux-$version-windows"
for file in Cartolux.exe cartolux-cli.exe README.txt LICENSES.txt; do
  check "the .zip holds $file" [ -f "$zipdir/$file" ]
done
for exe in Cartolux.exe cartolux-cli.exe; do
  check "the version resource of $exe" [ "$(python3 "$here/pe-version.py" "$zipdir/$exe")" = "$version" ]
done
check "the .zip's licences name Leaflet, its marker groups, CLI11 and zlib" \
  bash -c 'grep -q "==== Leaflet:" "$1" && grep -q "==== Leaflet.markercluster:" "$1" && grep -q "==== CLI11" "$1" && grep -q "==== zlib" "$1"' _ "$zipdir/LICENSES.txt"
check "the .zip's cartolux-cli --version under Wine" \
  [ "$(wine "$zipdir/cartolux-cli.exe" --version | tr -d '\r')" = "cartolux-cli $version" ]
check "the .zip's cartolux-cli renders the demo quest under Wine" \
  wine "$zipdir/cartolux-cli.exe" render "Z:$scratch/demo.qsu" --dmap 1 -q -o "Z:$scratch/zip.bmp"
check "... the same bytes as the native program's" cmp -s "$scratch/expected.bmp" "$scratch/zip.bmp"
check "the .zip's Cartolux.exe starts and closes under Wine" \
  wine build/windows/tests/ui/cartolux-ui-driver.exe start-and-close "$zipdir/Cartolux.exe"

# --- the installer ------------------------------------------------------------
reg_value() {  # KEY VALUE: the value's data, or nothing
  { wine reg query "$1" /v "$2" 2>/dev/null || true; } | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
reg_key_exists() { wine reg query "$1" >/dev/null 2>&1; }
unix_path() { { winepath -u "$1" 2>/dev/null || true; } | tr -d '\r'; }
wait_until_gone() {  # PATH: the silent uninstaller runs on from a copy of itself
  for _ in $(seq 1 150); do [ -e "$1" ] || return 0; sleep 0.2; done
  return 1
}

# MODE HIVE ENVKEY MENU PATHCHOICE FOLDER HOW SWITCHES...: one install and a
# silent uninstall; MENU is the Start menu folder's variable (%APPDATA%...),
# PATHCHOICE with-path or without-path, FOLDER the one given with /D= (always
# last) or "default" for the mode's own, HOW silent or interactive (each page
# passed as it comes, SWITCHES then the one mode switch).
check_install() {
  local mode=$1 hive=$2 envkey=$3 menuvar=$4 pathchoice=$5 folder=$6 how=$7; shift 7
  local folder_switch=()
  [ "$folder" = default ] || folder_switch=("/D=$folder")
  if [ "$how" = silent ]; then
    check "$mode: the installer runs silently" wine "$setup" /S "$@" "${folder_switch[@]}"
  else
    check "$mode: the installer's pages, its folder page offering $folder" \
      wine build/windows/tests/ui/cartolux-ui-driver.exe install-interactively "$setup" "$1" "$folder"
  fi
  local dir; dir=$(reg_value "$hive\\Software\\Cartolux" InstallDir)
  if [ "$folder" = default ]; then
    check "$mode: its folder is recorded" [ -n "$dir" ]
  else
    check "$mode: the folder of /D= is recorded ($dir)" [ "$dir" = "$folder" ]
  fi
  local unix; unix=$(unix_path "$dir")
  for file in bin/Cartolux.exe bin/cartolux-cli.exe README.txt LICENSES.txt Uninstall.exe; do
    check "$mode: $file where it put it" [ -f "$unix/$file" ]
  done
  check "$mode: its cartolux-cli runs" \
    [ "$(wine "$unix/bin/cartolux-cli.exe" --version | tr -d '\r')" = "cartolux-cli $version" ]
  local menu; menu=$(unix_path "$(wine cmd /c echo "$menuvar" 2>/dev/null | tr -d '\r"')")
  check "$mode: the Start menu entry" [ -f "$menu/Cartolux.lnk" ]
  local uninstall="$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Cartolux"
  check "$mode: the uninstall entry" reg_key_exists "$uninstall"
  local path; path=$(reg_value "$envkey" Path)
  if [ "$pathchoice" = with-path ]; then
    check "$mode: cartolux-cli on the PATH" path_has "$path" "$dir\\bin"
  else
    check "$mode: the PATH left alone" path_lacks "$path" "$dir\\bin"
  fi

  wine "$unix/Uninstall.exe" /S || true
  check "$mode: the uninstaller removes the folder" wait_until_gone "$unix"
  check "$mode: ... the Start menu entry" [ ! -e "$menu/Cartolux.lnk" ]
  check "$mode: ... the program's key" key_gone "$hive\\Software\\Cartolux"
  check "$mode: ... the uninstall entry" key_gone "$uninstall"
  check "$mode: ... the PATH entry" path_lacks "$(reg_value "$envkey" Path)" "$dir\\bin"
}
path_has() { [[ ";$1;" == *";$2;"* ]]; }
path_lacks() { ! path_has "$@"; }
key_gone() { ! reg_key_exists "$1"; }

# The first start of a fresh prefix makes it; a display is needed for that.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 || true
user_path_before=$(reg_value 'HKCU\Environment' Path)
user_menu='%APPDATA%\Microsoft\Windows\Start Menu\Programs'
machine_environment='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
machine_menu='%ProgramData%\Microsoft\Windows\Start Menu\Programs'
named='C:\Tools\Cartolux'
check_install "per user" HKCU 'HKCU\Environment' "$user_menu" with-path default silent /PATH
check "per user: the PATH as it was before" [ "$(reg_value 'HKCU\Environment' Path)" = "$user_path_before" ]
check_install "per user into $named" HKCU 'HKCU\Environment' "$user_menu" with-path "$named" silent /PATH
check_install "per user, page by page, into $named" HKCU 'HKCU\Environment' "$user_menu" \
  without-path "$named" interactive /CurrentUser
check_install "per machine" HKLM "$machine_environment" "$machine_menu" without-path default \
  silent /AllUsers
check_install "per machine into $named" HKLM "$machine_environment" "$machine_menu" without-path \
  "$named" silent /AllUsers
check_install "per machine, page by page, into $named" HKLM "$machine_environment" "$machine_menu" \
  without-path "$named" interactive /AllUsers

echo
echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
