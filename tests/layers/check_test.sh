#!/usr/bin/env bash
# Runs the layer check on small trees, one case a tree: each case's files,
# whether the check must pass, and a text its report must hold.
set -euo pipefail
check=$1
base=$(mktemp -d)
trap 'rm -rf "$base"' EXIT
extra_map=""
cases=()

# case_tree <name> <pass|fail> <expected text> <file>=<content> ...
# Each case runs beside the others: the test starts a few hundred short
# programs, and one after another they would wait their turn on a busy
# machine for far longer than they run. A case leaves its report in
# <name>.report, empty when it passed, once it has run to its end.
case_tree() {
    cases+=("$1")
    one_case "$@" &
}

one_case() {
    local name=$1 want=$2 text=$3
    shift 3
    local dir=$base/$name
    # The folders in one mkdir and the files written by the shell itself:
    # the cases run beside many other tests, where every program started
    # costs time.
    local folders=("$dir/tools/layers") spec file
    for spec in "$@"; do
        file=${spec%%=*}
        [[ $file != */* ]] || folders+=("$dir/${file%/*}")
    done
    mkdir -p "${folders[@]}"
    cp "$check" "$dir/tools/layers/check.sh"
    printf '%s\n' 'low/        1' 'mid/        5' 'mid/fit_    5a' 'top/        6' \
        'allow low/memory.cpp mid/size.h   # the heap reads the size' \
        'qt top/qt/  # the toolkit device' >"$dir/tools/layers/map.txt"
    [ -z "$extra_map" ] || echo "$extra_map" >>"$dir/tools/layers/map.txt"
    for spec in "$@"; do
        printf '%b\n' "${spec#*=}" >"$dir/${spec%%=*}"
    done
    git -C "$dir" init -q
    local out rc=0 report=""
    out=$(bash "$dir/tools/layers/check.sh" 2>&1) || rc=$?
    if { [ "$want" = pass ] && [ $rc -ne 0 ]; } || { [ "$want" = fail ] && [ $rc -eq 0 ]; } ||
        [[ "$out" != *"$text"* ]]; then
        report="case $name: wanted $want with \"$text\", got rc $rc:"$'\n'"$out"
    fi
    printf '%s' "$report" >"$base/$name.report"
}

base_files=(low/a.h= mid/size.h= mid/cmd.h= mid/fit_core.h= top/qt/dev.h='#include <QtGui/QImage>')
case_tree clean pass "layer check passed" "${base_files[@]}" \
    mid/cmd.cpp='#include "mid/fit_core.h"\n#include "low/a.h"\n#include <vector>'
case_tree quoted_up fail 'low/b.cpp:1: includes mid/cmd.h (layer 5) from layer 1' "${base_files[@]}" \
    low/b.cpp='#include "mid/cmd.h"'
case_tree angle_up fail 'low/b.cpp:2: includes mid/cmd.h (layer 5) from layer 1' "${base_files[@]}" \
    low/b.cpp='#include <vector>\n#include <mid/cmd.h>'
case_tree own_folder_up fail 'mid/fit_x.cpp:1: includes mid/cmd.h (layer 5) from layer 5a' "${base_files[@]}" \
    mid/fit_x.cpp='#include "cmd.h"'
case_tree allowed pass "layer check passed" "${base_files[@]}" low/memory.cpp='#include "mid/size.h"'
case_tree unnamed_folder fail 'extra/: a source folder that tools/layers/map.txt does not name' \
    "${base_files[@]}" extra/x.cpp='int x;'
case_tree qt_direct fail 'mid/w.cpp:1: includes the toolkit header QWidget' "${base_files[@]}" \
    mid/w.cpp='#include <QWidget>'
case_tree qt_through fail 'which brings in the toolkit header QtGui/QImage' "${base_files[@]}" \
    top/app.cpp='#include "top/qt/dev.h"'
case_tree state_in_handler pass "layer check passed" "${base_files[@]}" mid/cmd.cpp='int n = g_parsed.nvars;'
case_tree state_in_core fail "mid/fit_x.cpp:2: names the parser's state (g_parsed or g_accept) from layer 5a" \
    "${base_files[@]}" mid/fit_x.cpp='// fit\nint k = g_accept.varlist;'
case_tree state_low fail "low/b.cpp:1: names the parser's state" "${base_files[@]}" low/b.cpp='int n = g_parsed.nvars;'
# A command file (*_cmd.cpp, *_cmds.h, ...) is a handler wherever it stands:
# layer 5 in a lower folder without a map line, never lowered from 6, and
# only the name's end counts.
case_tree cmd_in_low_folder pass "layer check passed" "${base_files[@]}" \
    low/dot_cmd.cpp='#include "mid/cmd.h"\n#include "low/low_cmds.h"' low/low_cmds.h='int cmd_dot(int);'
case_tree cmd_header_is_5 fail 'low/b.cpp:1: includes low/low_cmds.h (layer 5) from layer 1' "${base_files[@]}" \
    low/low_cmds.h='int cmd_dot(int);' low/b.cpp='#include "low/low_cmds.h"'
case_tree cmd_in_top_stays_6 fail 'mid/cmd.cpp:1: includes top/t_cmd.h (layer 6) from layer 5' "${base_files[@]}" \
    top/t_cmd.h= mid/cmd.cpp='#include "top/t_cmd.h"'
case_tree cmd_name_inside fail 'low/dot_cmd_util.cpp:1: includes mid/cmd.h (layer 5) from layer 1' "${base_files[@]}" \
    low/dot_cmd_util.cpp='#include "mid/cmd.h"'
extra_map="qt top/other/"
case_tree no_reason fail 'an exception without its reason: qt top/other/' "${base_files[@]}"

wait
failed=0
for name in "${cases[@]}"; do
    if [ ! -f "$base/$name.report" ]; then
        echo "case $name: stopped before its end"
        failed=1
    elif [ -s "$base/$name.report" ]; then
        cat "$base/$name.report"
        echo
        failed=1
    fi
done
exit $failed
