#!/usr/bin/env bash
# Lists the free functions declared in a header and defined in a source file
# whose name stands nowhere else in the tree's sources (tests and benches
# included, comments left out): declared, defined and never called. One line
# each, "<name> <file>"; the count is the number of lines. Needs
# universal-ctags.
# Usage: tools/house/uncalled_functions.sh [checkout]   (default: this tree)
set -euo pipefail
cd "${1:-$(dirname "$0")/../..}"
command -v ctags >/dev/null || { echo "uncalled_functions.sh: needs universal-ctags (apt-get install universal-ctags)" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
git ls-files '*.cpp' '*.h' >"$tmp/files"
# Free functions only: tags with no class, struct or union scope.
tags() {
    grep -E "$2" "$tmp/files" | ctags -L - -f - --language-force=C++ --fields=+sK --extras=-q --c++-kinds="$1" 2>/dev/null |
        grep -v -E $'\t(class|struct|union):' | awk -F'\t' '{print $1 "\t" $2}'
}
tags p '\.h$' | cut -f1 | sort -u >"$tmp/protos"
tags f '\.cpp$' | sort -u >"$tmp/defs"
join -t $'\t' "$tmp/protos" <(sort -t $'\t' -k1,1 "$tmp/defs") | while IFS=$'\t' read -r name file; do
    defs=$(grep -c -P "^\Q$name\E\t" "$tmp/defs")
    n=$(xargs grep -h -w -- "$name" <"$tmp/files" | sed -E 's://.*$::' | grep -o -w -- "$name" | wc -l)
    [ "$n" -le $((1 + defs)) ] && printf '%s %s\n' "$name" "$file"
done | sort -u
