#!/usr/bin/env bash
# Builds the sample catalogue into DIR from the sources in data/: CATEGORY.DBF,
# PRGLIB.DBF + PRGLIB.DBT and PUBLISH.DBF + PUBLISH.DBT (field layouts in
# data/<TABLE>.spec, records in data/<TABLE>.csv). DIR is made afresh; data/ is only
# read. The table tool is built in ./build when it is missing (QV_BUILD_DIR overrides).
# Usage: tools/make-sample.sh DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
build=${QV_BUILD_DIR:-$root/build}
tool=$build/bin/quilvara-tool
if [ ! -x "$tool" ]; then
  cmake -S "$root" -B "$build" >/dev/null
  cmake --build "$build" -j4 --target quilvara-tool >/dev/null
fi
case "$dir" in ""|/|"$root"|"$root/data") echo "$0: refusing to replace $dir" >&2; exit 2;; esac
rm -rf "$dir"
mkdir -p "$dir"
for t in CATEGORY PRGLIB PUBLISH; do
  "$tool" create "$dir/$t.DBF" "$(cat "$root/data/$t.spec")"
  "$tool" import "$dir/$t.DBF" "$root/data/$t.csv"
  "$tool" check "$dir/$t.DBF" >/dev/null
done
# Files other steps ship with the catalogue (compiled report forms, the editor's help
# file EDITOR.HLP ...) are placed in data/dist/ and copied as they are.
if [ -d "$root/data/dist" ]; then
  cp -pr "$root/data/dist/." "$dir/"
fi
