#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
# Here a test that cannot run (no X server, no root, no fuzzer compiler) fails the run
# instead of skipping itself, and the fuzzers are required at configure time.
export KEMINTA_TESTS_MUST_RUN=1
bash scripts/install-deps.sh
bash scripts/build.sh
cd build
ctest --output-on-failure -j2 --timeout 600
