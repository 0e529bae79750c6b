#!/usr/bin/env bash
# Builds Orvex and runs every test: once in a normal build (build-test/),
# once under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/).
# The layer check of the includes runs first. The build folders are the
# test command's own, so the program built by the README's command in
# build/ is left as it is.
#   ORVEX_JOBS   parallel jobs of the builds and the tests (default: cores)
#   ORVEX_TIMES  a file to which each phase appends "<name> <seconds>"
set -euo pipefail
cd "$(dirname "$0")"
jobs=${ORVEX_JOBS:-$(nproc 2>/dev/null || echo 2)}

# What the builds and the tests need. As root on Debian the missing packages
# are installed; otherwise one line says what to install.
missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v g++ >/dev/null || missing+=(g++)
command -v pkg-config >/dev/null || missing+=(pkg-config)
command -v clang++ >/dev/null || missing+=(clang)
[ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
[ -f /usr/include/histedit.h ] || missing+=(libedit-dev)
if command -v dpkg-query >/dev/null; then
  for pkg in qt6-base-dev qt6-svg-dev libsodium-dev libwmf-bin fonts-dejavu-core fonts-liberation2; do
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null)" = installed ] || missing+=("$pkg")
  done
fi
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get -o DPkg::Lock::Timeout=600 update -qq && apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${missing[@]}" >/dev/null
  else
    echo "test.sh needs: apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

# phase <name> <command...>: runs the command and notes its time. While it
# runs, $ORVEX_TIMES.now holds its name and start (seconds since the epoch),
# so that a run stopped in it can say where.
phase() {
  local name=$1 start=$SECONDS
  shift
  [ -z "${ORVEX_TIMES:-}" ] || echo "$name $(date +%s)" >"$ORVEX_TIMES.now"
  "$@"
  [ -z "${ORVEX_TIMES:-}" ] || { echo "$name $((SECONDS - start))" >>"$ORVEX_TIMES"; rm -f "$ORVEX_TIMES.now"; }
}

# Ninja when it is installed, unless the folder was configured before with
# another generator.
generator() {
  if command -v ninja >/dev/null && [ ! -f "$1/CMakeCache.txt" ]; then echo "-GNinja"; fi
}

# run <name> <dir> <cmake options...>
run() {
  local name=$1 dir=$2
  shift 2
  local gen
  gen=$(generator "$dir")
  phase "$name.configure" cmake -S . -B "$dir" ${gen:+"$gen"} -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVEX_REQUIRE_UNIT_TESTS=ON -DORVEX_REQUIRE_LIBEDIT=ON -DORVEX_REQUIRE_QT=ON "$@" >/dev/null
  phase "$name.build" cmake --build "$dir" -j "$jobs"
  phase "$name.ctest" ctest --test-dir "$dir" -j "$jobs" --output-on-failure
}

phase layers tools/layers/check.sh
run normal build-test
# The sanitizer build leaves out the benchmarks: no test runs them. With
# clang it is also instrumented for libFuzzer and holds the fuzz targets, so
# tests/fuzz/run.sh fuzzes out of this tree instead of building its own
# (FUZZ_BUILD_DIR=build-asan); clang also takes the precompiled GoogleTest
# header, which makes the test files several times cheaper to compile. A
# folder configured before with the other compiler is started afresh.
asan=(-DORVEX_SANITIZE=ON -DORVEX_BENCH=OFF)
asan_cxx=g++
if command -v clang++ >/dev/null; then
  asan_cxx=clang++
  asan+=(-DCMAKE_CXX_COMPILER=clang++ -DORVEX_FUZZ=ON -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link)
fi
if [ -f build-asan/CMakeCache.txt ]; then
  had=g++
  grep -q '^CMAKE_CXX_COMPILER:.*clang' build-asan/CMakeCache.txt && had=clang++
  [ "$had" = "$asan_cxx" ] || rm -rf build-asan
fi
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  run asan build-asan "${asan[@]}"
echo "all tests passed"
