#!/usr/bin/env bash
# Builds the fuzz targets in build-fuzz/ and runs each named one (all when none is
# named) side by side for SECONDS (default 300). Corpora grow in build-fuzz/corpus/,
# seeded from fuzz/corpus/; crashes, hangs and memory blow-ups land in
# build-fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${SECONDS_PER_TARGET:-300}
# MORVEL_JOBS leaves cores to others on a shared machine.
jobs=${MORVEL_JOBS:-$(nproc 2>/dev/null || echo 2)}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Release -DMORVEL_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$jobs"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzz.cpp; do
    name=$(basename "$source" .cpp)
    targets+=("${name%_fuzz}")
  done
fi

pids=()
for target in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$target
  findings=build-fuzz/findings/$target
  mkdir -p "$corpus" "$findings"
  cp -n fuzz/corpus/"$target"/* "$corpus"/ 2>/dev/null || true
  # The readers report damaged input on standard error at every run: -close_fd_mask
  # silences that; the fuzzer's own reports still reach build-fuzz/findings/*.log.
  dict=()
  [ -f fuzz/"$target".dict ] && dict=(-dict=fuzz/"$target".dict)
  build-fuzz/fuzz/"${target}"_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      "${dict[@]}" -close_fd_mask=2 -artifact_prefix="$findings"/ "$corpus" >"$findings/run.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "${targets[$i]}: finding, see build-fuzz/findings/${targets[$i]}/"
    status=1
  else
    echo "${targets[$i]}: nothing found in ${seconds} s ($(grep -o 'cov: [0-9]*' build-fuzz/findings/"${targets[$i]}"/run.log | tail -1))"
  fi
done
exit $status
