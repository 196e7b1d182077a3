#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest; then runs the unit
# and window tests once more, built with AddressSanitizer and UndefinedBehaviorSanitizer
# in a folder of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
# Here a test that cannot run (no X server, no root, no fuzzer compiler) fails the run
# instead of skipping itself, and the fuzzers are required at configure time.
export KEMINTA_TESTS_MUST_RUN=1
bash scripts/install-deps.sh
bash scripts/build.sh
(cd build && ctest --output-on-failure -j2 --timeout 600)

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKEMINTA_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$(nproc)" --target unit_and_window_tests
# Any finding ends the test that made it, with the report; leaks of Qt's own are listed
# in tests/lsan-suppressions.txt.
export ASAN_OPTIONS=halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan-suppressions.txt"
cd build-asan
# The two tests that use up every file descriptor run in the plain build only: with none
# left the sanitizers' runtime reports type errors it cannot check.
ctest --output-on-failure -j2 --timeout 600 -R '^(engine|storage|shell|speech|windows)\.' -E 'NoDescriptorLeft'
