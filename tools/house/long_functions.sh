#!/usr/bin/env bash
# Lists the functions of the tree's sources (tests and benches included) whose
# definition runs past a number of lines, 150 unless given: one line each,
# "<lines> <file>:<first line> <name>", longest first. Lengths are counted
# from the line holding the name to the line closing the body, as
# universal-ctags reports them. Exits 0 whether or not any is listed.
# Usage: tools/house/long_functions.sh [max-lines]
set -euo pipefail
cd "$(dirname "$0")/../.."
max=${1:-150}
command -v ctags >/dev/null || { echo "long_functions.sh: needs universal-ctags (apt-get install universal-ctags)" >&2; exit 2; }
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
    files=$(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.c' '*.h' '*.hpp')
else
    files=$(find . -mindepth 2 -type f \( -name '*.cpp' -o -name '*.c' -o -name '*.h' -o -name '*.hpp' \) \
        -not -path './.*' -not -path './build*' | sed 's|^\./||')
fi
printf '%s\n' "$files" |
    while IFS= read -r f; do [ -f "$f" ] && echo "$f"; done |
    ctags -L - --languages=C,C++ --language-force=C++ --kinds-C++=f --fields=+ne -o - |
    awk -F'\t' -v max="$max" '{
        line = 0; end = 0
        for (i = 4; i <= NF; i++) {
            if ($i ~ /^line:/) line = substr($i, 6) + 0
            if ($i ~ /^end:/) end = substr($i, 5) + 0
        }
        if (line && end && end - line + 1 > max) printf "%d %s:%d %s\n", end - line + 1, $2, line, $1
    }' | sort -k1,1nr -k2
