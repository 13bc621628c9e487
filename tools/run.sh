#!/usr/bin/env bash
# Builds the catalogue when needed and starts it on a fresh working copy of the sample
# catalogue in ./run (data/ is only read). The sample starts without index files, so the
# first start builds all seven. Parameters are passed on to quilvara (e.g. /M/).
# Each step says what it does; the first run installs Debian packages and builds
# everything, which takes a few minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
say() { echo "run.sh: $*" >&2; }

say "checking the Debian packages the build needs"
tools/install-deps.sh
if [ ! -f build/CMakeCache.txt ]; then
  say "configuring the build in build/ (first run)"
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ ! -x build/bin/quilvara ]; then
  say "building quilvara and quilvara-tool for the first time (a few minutes; log: build/run-build.log)"
else
  say "bringing the build up to date"
fi
# The build's progress ("[ 42%]") on one line while it runs, the full output in the log.
progress() {
  local line
  while IFS= read -r line; do
    printf '%s\n' "$line" >>build/run-build.log
    if [[ -t 2 && $line =~ ^\[\ *([0-9]+)%\] ]]; then
      printf '\rrun.sh: building ... %3s%%' "${BASH_REMATCH[1]}" >&2
    fi
  done
  [ -t 2 ] && printf '\r\033[K' >&2
  return 0
}
: >build/run-build.log
if ! cmake --build build -j"$(nproc)" --target quilvara quilvara-tool 2>&1 | progress; then
  tail -n 30 build/run-build.log >&2
  echo "tools/run.sh: the build failed (full log: build/run-build.log)" >&2
  exit 1
fi
say "making a fresh copy of the sample catalogue in run/"
tools/make-sample.sh run
say "starting quilvara"
cd run
exec ../build/bin/quilvara "$@"
