#!/usr/bin/env bash
# Layer check: every #include of the tree's sources ("..." and <...> alike)
# must name a header of the including file's layer or a lower one, as
# map.txt beside this script assigns them (a command file, *_cmd.cpp or
# *_cmds.h, at layer 5 at least, without a line); every folder holding sources
# must be named in the map; a toolkit (Qt) header may be included only
# where the map's "qt" lines allow it; the parser's state (g_parsed,
# g_accept) is named only from the language layer up, and not in the
# fitting core (5a), which takes the model it fits as a record. Prints each
# fault and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/../.."
map=tools/layers/map.txt

# Every source file of the tree: what git tracks or would track (build
# folders of any name are ignored), or every file outside build* and hidden
# folders when the tree is not a checkout.
# A copy of the tree placed inside another checkout (CI's deep copy sits in
# an ignored folder of one) is not that checkout: use git only at its top.
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
    sources=$(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.c' '*.hpp' |
        while IFS= read -r f; do [ -f "$f" ] && case "$f" in */*) echo "$f" ;; esac; done | sort -u)
else
    sources=$(find . -mindepth 2 -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.hpp' \) \
        -not -path './.*' -not -path './build*' | sed 's|^\./||' | sort)
fi
[ -n "$sources" ] || { echo "layer check: no source files found" >&2; exit 1; }

list=$(mktemp)
trap 'rm -f "$list"' EXIT
printf '%s\n' "$sources" >"$list"

# The include lines, then (marked with "@") the lines that name the parser's state.
# shellcheck disable=SC2086
{ grep -H -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^>"]+[>"]' $sources || true
  grep -H -n -w -E 'g_parsed|g_accept' $sources | sed 's/^/@/' || true; } | awk -v map="$map" -v list="$list" '
# The layer of a path: the longest map path it begins with; -1 for none.
# A command file (a name ending in _cmd or _cmds, .cpp or .h) holds
# handlers: it sits at layer 5 at least, wherever it stands.
function layer(path,    k, best, len) {
    best = -1; len = 0
    for (k in lay)
        if (substr(path, 1, length(k)) == k && length(k) > len) { len = length(k); best = lay[k] }
    if (best < 5 && path ~ /_cmds?\.(cpp|h)$/) best = 5
    return best
}
# "5a" is the fitting core of the estimators, below the handlers of 5.
function value(word) { return word ~ /a$/ ? substr(word, 1, length(word) - 1) - 0.5 : word + 0 }
function name(v) { return v == int(v) ? v "" : (v + 0.5) "a" }
function dir_of(path) { return path ~ /\// ? substr(path, 1, match(path, /\/[^\/]*$/)) : "" }
# A path with "." and ".." steps taken out.
function normal(path,    n, p, out, i, k) {
    n = split(path, p, "/"); k = 0
    for (i = 1; i <= n; ++i) {
        if (p[i] == "." || p[i] == "") continue
        if (p[i] == "..") { if (k > 0) --k; continue }
        out[++k] = p[i]
    }
    path = ""
    for (i = 1; i <= k; ++i) path = path (i > 1 ? "/" : "") out[i]
    return path
}
function qt_allowed(path,    k) {
    for (k in qt) if (substr(path, 1, length(k)) == k) return 1
    return 0
}
BEGIN {
    while ((getline line < map) > 0) {
        raw = line
        sub(/#.*/, "", line); gsub(/^[[:space:]]+|[[:space:]]+$/, "", line)
        if (line == "") continue
        n = split(line, w, /[[:space:]]+/)
        if ((w[1] == "allow" && n == 3) || (w[1] == "qt" && n == 2)) {
            if (raw !~ /#[[:space:]]*[^[:space:]]/) { print map ": an exception without its reason: " line; bad = 1 }
            if (w[1] == "allow") allowed[w[2] " " w[3]] = 1
            else qt[w[2]] = 1
        } else if (n == 2 && w[2] ~ /^[0-9]a?$/) {
            lay[w[1]] = value(w[2])
            split(w[1], top, "/"); named[top[1]] = 1
        } else { print map ": bad line: " line; bad = 1 }
    }
    while ((getline src < list) > 0) {
        exists[src] = 1
        split(src, top, "/")
        if (!(top[1] in named) && !(top[1] in unnamed)) {
            print top[1] "/: a source folder that " map " does not name"; unnamed[top[1]] = 1; bad = 1
        }
        if (!(top[1] in unnamed) && layer(src) < 0) { print src ": no layer in " map; bad = 1 }
    }
}
/^@/ {
    split(substr($0, 2), f, ":"); file = f[1]
    lf = layer(file)
    if (lf >= 0 && (lf < 3 || lf == 4.5) && !(file in state_told)) {
        print file ":" f[2] ": names the parser'"'"'s state (g_parsed or g_accept) from layer " name(lf)
        state_told[file] = 1; bad = 1
    }
    next
}
{
    split($0, f, ":"); file = f[1]; lineno = f[2]
    match($0, /[<"][^>"]+[>"]/); header = substr($0, RSTART + 1, RLENGTH - 2)
    if (header ~ /^Q[A-Za-z0-9]*(\/|$)/ || header ~ /^Qt/) {
        if (!qt_allowed(file)) { print file ":" lineno ": includes the toolkit header " header; bad = 1 }
        toolkit[file] = header
        next
    }
    # A project header: a path of the tree, from the top or from the
    # including file'"'"'s folder; anything else is a system header.
    path = ""
    if (header in exists) path = header
    else if ((normal(dir_of(file) header)) in exists) path = normal(dir_of(file) header)
    else if (substr($0, RSTART, 1) == "\"" && index(header, "/") > 0) {
        split(header, top, "/")
        if (top[1] in named) { print file ":" lineno ": " header " is not a header of the tree"; bad = 1 }
        next
    }
    if (path == "") next
    ninc++; inc_file[ninc] = file; inc_line[ninc] = lineno; inc_path[ninc] = path
    lf = layer(file); lh = layer(path)
    if (lf < 0 || lh < 0) next                 # reported above
    if (lh > lf && !((file " " path) in allowed)) {
        print file ":" lineno ": includes " path " (layer " name(lh) ") from layer " name(lf); bad = 1
    }
}
END {
    # A header that brings in a toolkit header, itself or through the
    # headers it includes, counts as one.
    do {
        more = 0
        for (i = 1; i <= ninc; ++i)
            if ((inc_path[i] in toolkit) && !(inc_file[i] in toolkit)) { toolkit[inc_file[i]] = toolkit[inc_path[i]]; more = 1 }
    } while (more)
    for (i = 1; i <= ninc; ++i)
        if ((inc_path[i] in toolkit) && !qt_allowed(inc_file[i])) {
            print inc_file[i] ":" inc_line[i] ": includes " inc_path[i] ", which brings in the toolkit header " toolkit[inc_path[i]]
            bad = 1
        }
    exit bad
}
' || { echo "layer check failed: see tools/layers/map.txt" >&2; exit 1; }
echo "layer check passed"
