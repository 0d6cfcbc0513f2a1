#!/usr/bin/env bash
# The command line's share of the program's own code, in lines of the
# tracked files: over every source file (C++, the page's scripts, style and
# markup, the CMake files) and over C++ alone (.cpp and .h). Tests, fuzz
# targets, benchmarks, documents and the vendored compressor are not the
# program's code; tools/ (the quest builder, the scripts) is counted apart:
# the shares are printed without it and with it.
#   tools/code-shares.sh [FOLDER]   (default: cli)
set -euo pipefail
cd "$(dirname "$0")/.."
folder="${1:-cli}"

program_files() {
    git ls-files --cached --others --exclude-standard | grep -v -E '^(tests|fuzz|bench|docs|png/libdeflate)/' |
        { if [ "$1" = without ]; then grep -v '^tools/'; else cat; fi; }
}
lines_of() { xargs -r cat -- | wc -l; }

share() {  # share TOOLS PATTERN NAME
    local files total part
    files=$(program_files "$1" | grep -E "$2" || true)
    total=$(printf '%s\n' "$files" | lines_of)
    part=$(printf '%s\n' "$files" | grep "^$folder/" | lines_of)
    awk -v p="$part" -v t="$total" -v n="$3" -v f="$folder" -v w="$1" \
        'BEGIN { printf "%s/ %-28s %6d of %6d lines: %5.1f %% (tools/ %s)\n", f, n, p, t, 100 * p / t, w }'
}

sources='\.(cpp|h|js|css|html|cmake)$|(^|/)CMakeLists\.txt$'
cxx='\.(cpp|h)$'
for tools in without with; do
    share "$tools" "$sources" "of every source file" 
    share "$tools" "$cxx" "of the C++"
done
