#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer, UBSan) and runs each for a few
# seconds over its seed corpus in fuzz/corpus/<name>/. Usage: tools/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
secs=${1:-15}
ls fuzz/*_fuzz.cpp >/dev/null 2>&1 || { echo "no fuzz targets"; exit 0; }
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DQV_FUZZ=ON -DQV_TESTS=OFF -DQV_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)"
for f in build-fuzz/fuzz/*_fuzz; do
  name=$(basename "$f")
  corpus=fuzz/corpus/$name
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  scratch=$(mktemp -d)  # targets that need files make them in their working directory
  echo "fuzz: $name for ${secs}s"
  (cd "$scratch" && "$root/$f" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 "$work") \
    >"$work.log" 2>&1 || { tail -40 "$work.log"; echo "fuzz: $name FAILED"; exit 1; }
  grep -E 'Done [0-9]+ runs' "$work.log" | tail -1 || true
  rm -rf "$work" "$work.log" "$scratch"
done
echo "fuzz: all targets passed"
