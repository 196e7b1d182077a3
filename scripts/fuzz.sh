#!/usr/bin/env bash
# Fuzzes the file readers for as long as you like.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS is the time for each fuzzer (default 60); TARGETs are any of
# fuzz_rtf_reader, fuzz_text_decoder, fuzz_ini_integer, fuzz_ini_file,
# fuzz_delimited_text, fuzz_note_field, fuzz_package_reader, fuzz_office_files,
# fuzz_instance_requests (default all),
# run one after the other. The fuzzers are built with clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer from tests/fuzz/project in build-fuzz/ (or
# $KEMINTA_FUZZ_BUILD). Each one first replays tests/fuzz/regressions/<target>/, then
# fuzzes from its corpus in build-fuzz/corpus/<target>/, which grows from run to run,
# plus the seeds in tests/fuzz/seeds/<target>/ and, for the two text readers, the test
# data in tests/storage/data/. An input that crashes or breaks a check is kept in
# build-fuzz/crashes/<target>/; once its fault is fixed, copy it into
# tests/fuzz/regressions/<target>/ so that every test run replays it. Replay one input
# with: build-fuzz/<target> <file>. Exits non-zero when any fuzzer found something.
# The test suite runs the same fuzzers for 15 seconds each (ctest -L fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${KEMINTA_FUZZ_BUILD:-$root/build-fuzz}

seconds=${1:-60}
if ! [[ $seconds =~ ^[0-9]+$ ]]; then
  echo "usage: $0 [SECONDS] [TARGET...]" >&2
  exit 2
fi
shift $(( $# > 0 ? 1 : 0 ))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_rtf_reader fuzz_text_decoder fuzz_ini_integer fuzz_ini_file fuzz_delimited_text fuzz_note_field
    fuzz_package_reader fuzz_office_files fuzz_instance_requests)
fi

cmake -S tests/fuzz/project -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

failed=()
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  crashes=$build/crashes/$target
  mkdir -p "$corpus" "$crashes"

  # Same allocation-stack setting as the test run, for the same reason.
  asan_options=""
  if [ "$target" = fuzz_ini_file ]; then
    asan_options="malloc_context_size=1"
  fi

  regressions=()
  if [ -d "tests/fuzz/regressions/$target" ]; then
    while IFS= read -r -d '' file; do
      regressions+=("$file")
    done < <(find "tests/fuzz/regressions/$target" -type f ! -name 'README*' -print0)
  fi
  if [ ${#regressions[@]} -gt 0 ]; then
    echo "== $target: replaying ${#regressions[@]} regression inputs"
    if ! ASAN_OPTIONS=$asan_options "$build/$target" "${regressions[@]}"; then
      failed+=("$target (regression)")
      continue
    fi
  fi

  extra=("tests/fuzz/seeds/$target")
  case $target in
    fuzz_rtf_reader|fuzz_text_decoder) extra+=(tests/storage/data) ;;
  esac
  options=(-max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1
           -artifact_prefix="$crashes/")
  if [ -f "tests/fuzz/dicts/$target.dict" ]; then
    options+=(-dict="tests/fuzz/dicts/$target.dict")
  fi
  echo "== $target: fuzzing for $seconds s"
  if ! ASAN_OPTIONS=$asan_options "$build/$target" "${options[@]}" "$corpus" "${extra[@]}"; then
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed: ${failed[*]}; the inputs are in $build/crashes/" >&2
  exit 1
fi
echo "All fuzzers ran $seconds s each without a finding."
