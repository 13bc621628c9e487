#!/usr/bin/env bash
# Builds the catalogue and starts it on a fresh working copy of the sample catalogue.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target quilvara quilvara-tool 2>/dev/null || {
  echo "The catalogue program is not built yet: its start-up lands with the catalogue issue."; exit 1; }
tools/make-sample.sh run
cd run
exec ../build/bin/quilvara "$@"
