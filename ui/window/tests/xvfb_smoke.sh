#!/usr/bin/env bash
# Checks of orvexw on a real X server, outside CI (needs xvfb):
#   ui/window/tests/xvfb_smoke.sh build/app/orvexw [build/tests/orvex_window_tests]
# Runs a small do-file in batch mode under Xvfb on the xcb platform and
# checks the exit status and the log. Given the window tests too, checks
# on a display with no window manager that the frame is the active window
# again, with typed keys reaching the Command window, once the do-file
# editor closes, and that the do-file editor's Find dialog holds the keys
# in front of the editor after Ctrl+F and after its "Text not found." box;
# and, with xclip installed, that other programs see the copied
# graph on the clipboard as image/svg+xml and image/png.
set -euo pipefail
orvexw=$(realpath "${1:?usage: xvfb_smoke.sh path/to/orvexw [path/to/orvex_window_tests]}")
window_tests=${2:+$(realpath "$2")}
command -v xvfb-run >/dev/null || { echo "xvfb_smoke: xvfb-run not found (apt-get install xvfb)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir home
# orvexw registers its file types at start-up: in folders of the run's own.
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
printf 'display 6*7\nabout\nsleep 10\n' > smoke.do
HOME=$work/home QT_QPA_PLATFORM=xcb xvfb-run -a "$orvexw" /q /e do smoke.do
grep -q '^42' smoke.log || { echo "xvfb_smoke: the log lacks the result" >&2; cat smoke.log; exit 1; }
echo "xvfb smoke test passed"
[ -n "$window_tests" ] || exit 0
# Runs one window test under Xvfb on the xcb platform; a skipped test is no
# pass.
run_window_test() {
  local test=$1 what=$2 out
  out=$(HOME=$work/home QT_QPA_PLATFORM=xcb xvfb-run -a "$window_tests" --gtest_filter="$test" 2>&1) ||
    { echo "$out"; echo "xvfb_smoke: the $what check failed" >&2; exit 1; }
  grep -q "^\[       OK \] $test" <<<"$out" ||
    { echo "$out"; echo "xvfb_smoke: the $what check did not run" >&2; exit 1; }
}
# xvfb-run starts no window manager.
run_window_test DoeditWindowTest.ClosedItLeavesTheFrameActiveWithoutAWindowManager "frame reactivation"
echo "frame reactivation check passed"
run_window_test DoeditWindowTest.TheFindDialogHoldsTheKeysInFrontWithoutAWindowManager "Find dialog keys"
echo "Find dialog keys check passed"
if ! command -v xclip >/dev/null; then
  echo "xvfb_smoke: xclip not found (apt-get install xclip); clipboard check skipped"
  exit 0
fi
run_window_test GraphWindowTest.OtherProgramsSeeTheCopyOnTheXClipboard clipboard
echo "xclip check passed"
