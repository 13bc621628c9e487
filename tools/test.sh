#!/usr/bin/env bash
# Builds everything and runs all tests: unit and screen tests (CTest), the interop and
# end-to-end checks registered with CTest, then the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then a short run of every fuzz target.
#   QV_JOBS=N          compilers and tests at a time (default: the machine's processors)
#   QV_SKIP_SANITIZE=1 leaves out the sanitizer build; QV_SKIP_FUZZ=1 the fuzz run
#   QV_FUZZ_SECONDS=N  seconds per fuzz target (default 10)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
jobs=${QV_JOBS:-$(nproc)}
# The project's own code builds without a warning (third-party headers are system
# headers, so their warnings do not count).
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 240
if [ "${QV_SKIP_SANITIZE:-0}" != 1 ]; then
  # Only the unit test binaries (label "unit"): the terminal, end-to-end and interop
  # checks drive the programs and run in the plain build above. Any undefined
  # behaviour ends the test that ran into it, as does a memory error or a leak.
  echo "sanitizers: building the unit tests in build-sanitize"
  cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 -DQV_SANITIZE=ON \
    -DQV_BENCH=OFF >/dev/null
  cmake --build build-sanitize -j"$jobs" --target unit_tests
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1} \
    UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
    ctest --test-dir build-sanitize -L unit --output-on-failure -j"$jobs" --timeout 240
fi
if [ "${QV_SKIP_FUZZ:-0}" != 1 ]; then
  tools/fuzz.sh "${QV_FUZZ_SECONDS:-10}"
fi
