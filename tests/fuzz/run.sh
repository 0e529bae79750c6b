#!/usr/bin/env bash
# Builds the .dta fuzz target with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer, coverage for libFuzzer) in a build directory
# of its own, writes the seed corpus and fuzzes for a fixed time.
#   FUZZ_SECONDS   run time (default 60)
#   FUZZ_BUILD_DIR build directory (default build-fuzz at the top of the tree)
# Exits nonzero when the build fails or the fuzzer finds a crash; the
# crashing input is left in the build directory's fuzz-artifacts/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}

if ! command -v clang++ >/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq clang
fi
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
cmake -S "$root" -B "$build" "${generator[@]}" \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $sanitize -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize" >/dev/null
cmake --build "$build" --target fuzz_dta fuzz_dta_seeds

seeds=$build/fuzz-seeds
corpus=$build/fuzz-corpus
artifacts=$build/fuzz-artifacts
rm -rf "$seeds"
mkdir -p "$seeds" "$corpus" "$artifacts"
"$build/tests/fuzz/fuzz_dta_seeds" "$seeds"

export TMPDIR=${TMPDIR:-/tmp}
"$build/tests/fuzz/fuzz_dta" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "$seeds"
