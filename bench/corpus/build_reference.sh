#!/usr/bin/env bash
# Builds morvstitch of an earlier revision to measure against: a detached worktree of REV at DIR, built Release in
# DIR/build (morvstitch and its params.txt only).
#   bench/corpus/build_reference.sh REV DIR      e.g. bench/corpus/build_reference.sh 060499e /work/builds/060499e
set -euo pipefail
rev=${1:?usage: build_reference.sh REV DIR}
dir=${2:?usage: build_reference.sh REV DIR}
repo=$(cd "$(dirname "$0")/../.." && pwd)
[ -d "$dir" ] || git -C "$repo" worktree add --detach "$dir" "$rev"
cmake -S "$dir" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$dir/build" --target morvstitch -j "${JOBS:-$(nproc)}" > /dev/null
echo "$dir/build/morvstitch/morvstitch"
