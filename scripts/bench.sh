#!/usr/bin/env bash
# Builds and runs keminta-bench, times other tools on the same generated files and
# checks the performance targets.
#
#   scripts/bench.sh [--other-readers] [REPETITIONS] [keminta-bench options...]
#
# Builds keminta-bench and keminta-words in build-bench/ (or $KEMINTA_BENCH_BUILD),
# configured with -DKEMINTA_BUILD_BENCHMARKS=ON and RelWithDebInfo like the program.
# keminta-bench writes its generated files into a temporary folder (a 200,000-entry
# Cyrillic word list as RTF with code-page bytes and with Unicode escapes, as UTF-8
# and Windows-1251 text, a settings file) and runs every benchmark REPETITIONS times
# (default 5); the figures are the fastest repetition, the one least disturbed by
# other work. Then bench/report.py times, on the same RTF files, the program's read
# (keminta-bench --time-read) in turn with one sed substitution pass (the floor for
# any reader of the whole file), keminta-words show (the whole tool as a process),
# and every other RTF reader installed (unrtf, pandoc, abiword, soffice/libreoffice),
# and prints the tables and the targets. --other-readers first installs those four
# from Debian (about 600 MB; they take minutes on these files, up to 15 minutes
# each before they are stopped). Extra options go to keminta-bench, e.g.
# --benchmark_filter=RtfRead (the target table then lacks what was not run). The
# editor benchmarks run on Qt's offscreen platform. Last, bench/startup.py starts the
# program and a bare Qt window in turn under a virtual X server and compares the time
# to the first mapped window and the memory held once started. Exits 3 when a target
# is missed.
# Keep the machine otherwise idle while it runs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${KEMINTA_BENCH_BUILD:-$root/build-bench}

others=()
if [ "${1:-}" = --other-readers ]; then
  others=(unrtf pandoc abiword libreoffice-writer-nogui)
  shift
fi
bash scripts/install-deps.sh "${others[@]}"

repetitions=${1:-5}
if ! [[ $repetitions =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [--other-readers] [REPETITIONS] [keminta-bench options...]" >&2
  exit 2
fi
shift $(( $# > 0 ? 1 : 0 ))

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEMINTA_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target keminta-bench keminta-words keminta bare_window

files=$(mktemp -d "${TMPDIR:-/tmp}/keminta-bench.XXXXXX")
trap 'rm -rf "$files"' EXIT
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=$files/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

echo "== Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
"$build/bench/keminta-bench" --files="$files" \
  --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
  --benchmark_out="$files/bench.json" --benchmark_out_format=json "$@"

status=0
python3 bench/report.py --bench-json "$files/bench.json" --files "$files" \
  --keminta-words "$build/src/tools/keminta-words" --keminta-bench "$build/bench/keminta-bench" || status=$?
unset QT_QPA_PLATFORM
python3 bench/startup.py --keminta "$build/src/keminta" --bare-window "$build/bench/bare_window" || status=$?
exit "$status"
