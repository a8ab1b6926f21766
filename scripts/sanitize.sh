#!/usr/bin/env bash
# Builds every test with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-sanitize/ and runs them. Sanitizer reports go to files, not to standard
# error, because several tests capture that stream and would swallow them; every
# report found is printed at the end, and any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-sanitize
reports="$PWD/$build/sanitizer-reports"
# MORVEL_JOBS leaves cores to others on a shared machine.
jobs=${MORVEL_JOBS:-$(nproc 2>/dev/null || echo 2)}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORVEL_SANITIZE=ON
cmake --build "$build" -j "$jobs"

rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1"

status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" || status=$?

found=$(find "$reports" -type f | sort)
if [ -n "$found" ]; then
  for report in $found; do
    echo "==== $report"
    cat "$report"
  done
  echo "sanitizer reports: $(echo "$found" | wc -l)"
  status=1
fi
exit $status
