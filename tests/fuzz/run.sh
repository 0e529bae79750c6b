#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer, coverage for libFuzzer) in a build directory
# of its own or in the test command's sanitizer tree, writes their seed
# corpora and fuzzes each for a fixed time, several at once:
# fuzz_dta over dataset files, fuzz_merge over using files of merge and append (the dta seeds), fuzz_expr over expression texts, fuzz_cmd
# over lines of commands (one seed for each line of expr_seeds.txt and
# cmd_seeds.txt), fuzz_dofile over do-files (the script tests' do-files
# as seeds), fuzz_sheet over sheets and fuzz_dict over dictionaries (the
# script tests' text files as seeds), fuzz_gph over graph record streams
# (no seeds: it puts a sound header in front of each input itself),
# fuzz_help over help files (one small combined file as seed), fuzz_http over
# answers of a web server, fuzz_key
# over key files (the search test's key files as seeds), and fuzz_pkg over
# orvex.toc, .pkg and orvex.trk texts (one seed of each), and fuzz_rtf over
# the do-file editor's rich-text files (one small document as seed).
#   FUZZ_SECONDS   run time of each target (default 60)
#   FUZZ_TEXT_SECONDS  run time of every target from fuzz_sheet on
#                  (default 30, at most FUZZ_SECONDS)
#   FUZZ_BUILD_DIR build directory (default build-fuzz at the top of the tree).
#                  A folder already configured with ORVEX_FUZZ=ON (the test
#                  command's clang sanitizer tree) is used as it is: only
#                  the targets are brought up to date.
#   FUZZ_CORPUS_DIR where the growing corpora stay (default the build
#                  directory's fuzz-corpus/)
#   ORVEX_JOBS     parallel jobs of the build, and fuzzers run at once
#                  (default: cores)
#   ORVEX_TIMES    a file to which the build and the fuzzing each append
#                  "<name> <seconds>"
# Exits nonzero when the build fails or a fuzzer finds a crash or a
# time-out; the input is left in the build directory's fuzz-artifacts/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
text_seconds=${FUZZ_TEXT_SECONDS:-30}
[ "$text_seconds" -gt "$seconds" ] && text_seconds=$seconds

if ! command -v clang++ >/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq clang
fi
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

[ -f "$build/CMakeCache.txt" ] && generator=()
jobs=${ORVEX_JOBS:-$(nproc 2>/dev/null || echo 2)}
start=$SECONDS
[ -z "${ORVEX_TIMES:-}" ] || echo "fuzz.build $(date +%s)" >"$ORVEX_TIMES.now"

# Only the fuzz targets and the libraries they link are built.
if ! grep -qs '^ORVEX_FUZZ:BOOL=ON' "$build/CMakeCache.txt"; then
  sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
  cmake -S "$root" -B "$build" "${generator[@]}" \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_FUZZ=ON -DORVEX_BENCH=OFF \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $sanitize -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitize" >/dev/null
fi
cmake --build "$build" -j "$jobs" \
  --target fuzz_dta fuzz_merge fuzz_dta_seeds fuzz_expr fuzz_cmd fuzz_dofile fuzz_sheet fuzz_dict fuzz_gph fuzz_help fuzz_key fuzz_http fuzz_pkg fuzz_rtf fuzz_page
[ -z "${ORVEX_TIMES:-}" ] || echo "fuzz.build $((SECONDS - start))" >>"$ORVEX_TIMES"
start=$SECONDS
[ -z "${ORVEX_TIMES:-}" ] || echo "fuzz.run $(date +%s)" >"$ORVEX_TIMES.now"

artifacts=$build/fuzz-artifacts
logs=$build/fuzz-logs
corpus=${FUZZ_CORPUS_DIR:-$build/fuzz-corpus}
rm -rf "$logs"
mkdir -p "$artifacts" "$logs"
export TMPDIR=${TMPDIR:-/tmp}

# fuzz <target> <max input length> <corpus dirs...>; FUZZ_TIME overrides
# the run time. Up to $jobs fuzzers run at once, each in the background
# with its output in fuzz-logs/<target>.log and its exit status in
# <target>.rc; the results are gathered at the end.
fuzz() {
  local target=$1 max_len=$2 time=${FUZZ_TIME:-$seconds}
  shift 2
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  (
    if "$build/tests/fuzz/$target" -max_total_time="$time" -max_len="$max_len" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" "$@" \
      >"$logs/$target.log" 2>&1; then echo 0; else echo $?; fi >"$logs/$target.rc"
  ) &
}

seeds=$build/fuzz-seeds
rm -rf "$seeds"
mkdir -p "$seeds/dta" "$corpus/dta"
"$build/tests/fuzz/fuzz_dta_seeds" "$seeds/dta"

# text_seeds <name>: one seed file for each line of <name>_seeds.txt.
text_seeds() {
  local n=0 line
  mkdir -p "$seeds/$1" "$corpus/$1"
  while IFS= read -r line; do
    n=$((n + 1))
    printf '%s' "$line" > "$seeds/$1/seed$n"
  done < "$root/tests/fuzz/$1_seeds.txt"
}
text_seeds expr
text_seeds cmd
mkdir -p "$seeds/dofile" "$corpus/dofile"
cp "$root"/tests/scripts/*.do "$seeds/dofile/"
mkdir -p "$seeds/sheet" "$seeds/dict" "$corpus/sheet" "$corpus/dict"
cp "$root"/tests/scripts/insheet.files/* "$seeds/sheet/"
cp "$root"/tests/scripts/textin.files/* "$seeds/dict/"

fuzz fuzz_dta 131072 "$corpus/dta" "$seeds/dta"
mkdir -p "$corpus/merge"
fuzz fuzz_merge 131072 "$corpus/merge" "$seeds/dta"
fuzz fuzz_expr 400 "$corpus/expr" "$seeds/expr"
fuzz fuzz_cmd 600 "$corpus/cmd" "$seeds/cmd"
fuzz fuzz_dofile 8192 "$corpus/dofile" "$seeds/dofile"
FUZZ_TIME=$text_seconds fuzz fuzz_sheet 4096 "$corpus/sheet" "$seeds/sheet"
FUZZ_TIME=$text_seconds fuzz fuzz_dict 4096 "$corpus/dict" "$seeds/dict"
mkdir -p "$corpus/gph"
FUZZ_TIME=$text_seconds fuzz fuzz_gph 4096 "$corpus/gph"
mkdir -p "$seeds/help" "$seeds/key" "$corpus/help" "$corpus/key"
printf 'CRC!\001\025\000\000\000regress\000\000\000\000\000\005hello\002\203-\002.-\001\032' > "$seeds/help/seed1"
cp "$root"/tests/scripts/search.files/*.key "$seeds/key/"
FUZZ_TIME=$text_seconds fuzz fuzz_help 4096 "$corpus/help" "$seeds/help"
FUZZ_TIME=$text_seconds fuzz fuzz_key 4096 "$corpus/key" "$seeds/key"
mkdir -p "$corpus/http"
FUZZ_TIME=$text_seconds fuzz fuzz_http 60000 "$corpus/http"
mkdir -p "$seeds/pkg" "$corpus/pkg"
printf 'v 1\nd Title\nt sub Sub\np pk Package\nl far http://x/ Far\n' > "$seeds/pkg/toc"
printf 'd Title\nd more\nf a/b.ado\nf c.hlp\nf d.txt\ne\n' > "$seeds/pkg/pkg"
printf '* 00000002\r\n*! version 1.0.0\r\n\r\nS /s\r\nN p.pkg\r\nD 1 Jan 2000\r\nU 2\r\nd T\r\nf b/b.ado\r\ne\r\n' > "$seeds/pkg/trk"
FUZZ_TIME=$text_seconds fuzz fuzz_pkg 8192 "$corpus/pkg" "$seeds/pkg"
mkdir -p "$seeds/rtf" "$corpus/rtf"
printf '%s' '{\rtf1\ansi{\fonttbl{\f0 Courier New;}}{\*\x y}\f0 a\tab b\par \u8364?\{\}}' > "$seeds/rtf/seed1"
FUZZ_TIME=$text_seconds fuzz fuzz_rtf 32000 "$corpus/rtf" "$seeds/rtf"
mkdir -p "$seeds/page" "$corpus/page"
printf '\n^see^ @regress!linear regression@ @@ ^^\r\n@a@@b!c@ @net:describe p@\nno end' > "$seeds/page/seed1"
FUZZ_TIME=$text_seconds fuzz fuzz_page 20000 "$corpus/page" "$seeds/page"
wait
failed=0
for rc in "$logs"/*.rc; do
  target=$(basename "$rc" .rc)
  if [ "$(cat "$rc")" = 0 ]; then
    echo "$target: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$logs/$target.log" | awk '{print $2}' || true) inputs, no finding"
  else
    failed=1
    echo "$target failed (status $(cat "$rc")); the end of its log:"
    tail -n 60 "$logs/$target.log"
  fi
done
[ -z "${ORVEX_TIMES:-}" ] || { echo "fuzz.run $((SECONDS - start))" >>"$ORVEX_TIMES"; rm -f "$ORVEX_TIMES.now"; }
exit "$failed"
