#!/usr/bin/env bash
# A smoke test of orvexw on a real X server, outside CI (needs xvfb):
#   ui/window/tests/xvfb_smoke.sh build/app/orvexw
# Runs a small do-file in batch mode under Xvfb on the xcb platform and
# checks the exit status and the log.
set -euo pipefail
orvexw=$(realpath "${1:?usage: xvfb_smoke.sh path/to/orvexw}")
command -v xvfb-run >/dev/null || { echo "xvfb_smoke: xvfb-run not found (apt-get install xvfb)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir home
printf 'display 6*7\nabout\nsleep 10\n' > smoke.do
HOME=$work/home QT_QPA_PLATFORM=xcb xvfb-run -a "$orvexw" /q /e do smoke.do
grep -q '^42' smoke.log || { echo "xvfb_smoke: the log lacks the result" >&2; cat smoke.log; exit 1; }
echo "xvfb smoke test passed"
