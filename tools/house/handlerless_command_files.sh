#!/usr/bin/env bash
# Lists the command files (*_cmd.cpp, *_cmds.cpp) outside tests and benches
# that define no command handler (no function named cmd_...). The layer
# check places such files with the handlers, so each should hold one.
# Usage: tools/house/handlerless_command_files.sh [checkout]   (default: this tree)
set -euo pipefail
cd "${1:-$(dirname "$0")/../..}"
git ls-files '*_cmd.cpp' '*_cmds.cpp' | while read -r f; do
    case "$f" in tests/* | bench/*) continue ;; esac
    grep -q -E '^[A-Za-z_].*\bcmd_[a-z0-9_]+\(' "$f" || echo "$f"
done
