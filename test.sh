#!/usr/bin/env bash
# Builds Orvex and runs every test: once in a normal build, once under
# AddressSanitizer and UndefinedBehaviorSanitizer. The layer check of the
# includes runs first.
set -euo pipefail
cd "$(dirname "$0")"
jobs=${ORVEX_JOBS:-$(nproc 2>/dev/null || echo 2)}

# What the builds and the tests need. As root on Debian the missing packages
# are installed; otherwise one line says what to install.
missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v g++ >/dev/null || missing+=(g++)
command -v pkg-config >/dev/null || missing+=(pkg-config)
[ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
[ -f /usr/include/histedit.h ] || missing+=(libedit-dev)
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "test.sh needs: apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

run() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_REQUIRE_UNIT_TESTS=ON \
    -DORVEX_REQUIRE_LIBEDIT=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure
}

tools/layers/check.sh
run build
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 run build-asan -DORVEX_SANITIZE=ON
echo "all tests passed"
