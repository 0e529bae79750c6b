#!/usr/bin/env bash
# Layer check: every #include of the source folders must name a header of
# the including file's layer or a lower one, as map.txt beside this script
# assigns them. Prints each upward include and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/../.."
map=tools/layers/map.txt

# The source folders are the top folders that the map names.
folders=$(awk '$1 !~ /^#/ && NF >= 2 && $1 != "allow" { split($1, p, "/"); print p[1] }' "$map" | sort -u)
files=$(for d in $folders; do [ -d "$d" ] && find "$d" -type f \( -name '*.cpp' -o -name '*.h' \); done | sort)
[ -n "$files" ] || { echo "layer check: no source files found" >&2; exit 1; }

# shellcheck disable=SC2086
grep -H -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' $files | awk -v map="$map" '
function layer(path,    k, best, len) {
    best = -1; len = 0
    for (k in lay)
        if (substr(path, 1, length(k)) == k && length(k) > len) { len = length(k); best = lay[k] }
    return best
}
BEGIN {
    while ((getline line < map) > 0) {
        sub(/#.*/, "", line); gsub(/^[[:space:]]+|[[:space:]]+$/, "", line)
        if (line == "") continue
        n = split(line, w, /[[:space:]]+/)
        if (w[1] == "allow" && n == 3) allowed[w[2] " " w[3]] = 1
        else if (n == 2 && w[2] ~ /^[0-9]+$/) lay[w[1]] = w[2] + 0
        else { print map ": bad line: " line; bad = 1 }
    }
}
{
    split($0, f, ":"); file = f[1]; lineno = f[2]
    match($0, /"[^"]+"/); header = substr($0, RSTART + 1, RLENGTH - 2)
    if (index(header, "/") == 0) next          # a system header
    lf = layer(file); lh = layer(header)
    if (lf < 0) { if (!(file in nolayer)) print file ": no layer in " map; nolayer[file] = 1; bad = 1; next }
    if (lh < 0) { print file ":" lineno ": " header " has no layer in " map; bad = 1; next }
    if (lh > lf && !((file " " header) in allowed)) {
        print file ":" lineno ": includes " header " (layer " lh ") from layer " lf; bad = 1
    }
}
END { exit bad }
' || { echo "layer check failed: see tools/layers/map.txt" >&2; exit 1; }
echo "layer check passed"
