#!/usr/bin/env bash
# Builds the catalogue when needed and starts it on a fresh working copy of the sample
# catalogue in ./run (data/ is only read). The sample starts without index files, so the
# first start builds all seven. Parameters are passed on to quilvara (e.g. /M/).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if ! cmake --build build -j"$(nproc)" --target quilvara quilvara-tool >build/run-build.log 2>&1; then
  tail -n 30 build/run-build.log >&2
  echo "tools/run.sh: the build failed (full log: build/run-build.log)" >&2
  exit 1
fi
tools/make-sample.sh run
cd run
exec ../build/bin/quilvara "$@"
