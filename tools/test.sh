#!/usr/bin/env bash
# Builds everything and runs all tests: unit and screen tests (CTest), the interop and
# end-to-end checks registered with CTest, then a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 240
if [ "${QV_SKIP_FUZZ:-0}" != 1 ]; then
  tools/fuzz.sh "${QV_FUZZ_SECONDS:-10}"
fi
