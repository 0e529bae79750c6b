#!/usr/bin/env bash
# Runs the units sweep (sweep.do beside this file) in batch mode in a fresh
# temporary folder with the test harness of tests/scripts/lib, and prints
# its "BAD" lines. Exits 0 when there are none, 1 when there are, 2 when
# the program stops before the end of the do-file.
# Usage: tools/units/run.sh <orvex>
set -u
if [ $# -ne 1 ]; then
    echo "usage: $0 <orvex>" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
prog=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/units.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$here"/../../tests/scripts/lib/*.ado "$here"/*.ado "$here/sweep.do" "$work/"
(cd "$work" && "$prog" /q /e do sweep.do >/dev/null 2>&1)
if ! tail -n 3 "$work/sweep.log" | grep -q '^end of do-file'; then
    echo "the sweep stopped; the end of its log:" >&2
    tail -n 15 "$work/sweep.log" >&2
    exit 2
fi
bad=$(grep -c '^BAD' "$work/sweep.log")
grep -B3 '^BAD' "$work/sweep.log" | grep -v '^--$\|^\. \|^> \|^$'
echo "$bad comparisons differ"
[ "$bad" -eq 0 ]
