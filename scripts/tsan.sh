#!/usr/bin/env bash
# Builds every test with ThreadSanitizer in build-tsan/ and runs them (arguments go
# to ctest, e.g. -R Backend). Reports go to files, as several tests capture standard
# error; every report found is printed at the end, and any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-tsan
reports="$PWD/$build/tsan-reports"
# MORVEL_JOBS leaves cores to others on a shared machine.
jobs=${MORVEL_JOBS:-$(nproc 2>/dev/null || echo 2)}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORVEL_TSAN=ON
cmake --build "$build" -j "$jobs"

rm -rf "$reports"
mkdir -p "$reports"
export TSAN_OPTIONS="log_path=$reports/tsan:halt_on_error=0:second_deadlock_stack=1"

status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" || status=$?

found=$(find "$reports" -type f | sort)
if [ -n "$found" ]; then
  for report in $found; do
    echo "==== $report"
    cat "$report"
  done
  echo "thread sanitizer reports: $(echo "$found" | wc -l)"
  status=1
fi
exit $status
