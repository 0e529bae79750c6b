#!/usr/bin/env bash
# Runs results.do in batch mode with two programs, each in a fresh temporary
# folder, and compares the logs byte for byte after masking date and time
# lines. Exits 0 when they match, 1 with the differences when they do not,
# 2 when a program stops before the end of the do-file.
# Usage: tools/invariance/compare.sh <orvex-before> <orvex-after>
set -u
if [ $# -ne 2 ]; then
    echo "usage: $0 <orvex-before> <orvex-after>" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/invariance.XXXXXX")
trap 'rm -rf "$work"' EXIT

run() {  # run <program> <folder>
    local prog dir
    prog=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
    dir=$2
    mkdir -p "$dir"
    cp "$here/results.do" "$dir/"
    (cd "$dir" && "$prog" /q /e do results.do >/dev/null 2>&1)
    local rc=$?
    if [ "$rc" -ne 0 ] || ! tail -n 3 "$dir/results.log" | grep -q '^end of do-file'; then
        echo "$1 stopped with code $rc; the end of its log:" >&2
        tail -n 15 "$dir/results.log" >&2
        return 1
    fi
    # Dates and times are the only text allowed to differ.
    sed -E 's/[0-9]{1,2} [A-Z][a-z]{2} [0-9]{4}/<date>/g; s/[0-9]{2}:[0-9]{2}(:[0-9]{2})?/<time>/g' \
        "$dir/results.log" > "$dir/masked.log"
}

run "$1" "$work/before" || exit 2
run "$2" "$work/after" || exit 2
n=$(grep -c 'X[-+][0-9a-f]\{3\}' "$work/after/masked.log")
if cmp -s "$work/before/masked.log" "$work/after/masked.log"; then
    echo "same log byte for byte ($n hexadecimal results)"
    exit 0
fi
diff "$work/before/masked.log" "$work/after/masked.log" | head -n 60
exit 1
