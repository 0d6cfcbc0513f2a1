# Sourced by the cross checks that compare pictures of the native build and
# of the Windows build under Wine, from the repository's root: the two build
# folders, a Python that has Pillow, and Wine's prefix.
native=${NATIVE:-build/debug}
windows=${WINDOWS:-build/windows}
python=/usr/bin/python3
"$python" -c 'import PIL' 2>/dev/null || python=python3
export WINEDEBUG=-all WINEPREFIX="${WINEPREFIX:-$(pwd)/build/wine-prefix}"
