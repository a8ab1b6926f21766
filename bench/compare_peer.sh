#!/usr/bin/env bash
# Stitches the benchmark's generated scan sets (2 scans of 2 megapixels in all, 4 of 5,
# 8 of 10, as stitch_bench makes them) with morvstitch and with the peer's stitcher in
# SCANS mode, each on 1 thread, 2 and every core, and prints the median wall time and
# the largest peak resident memory of REPEATS runs, and morvstitch's over the peer's.
#   bench/compare_peer.sh [REPEATS]        (default 3; run from anywhere)
# Needs build/ built (morvstitch, makescans); installs python3-opencv when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
repeats=${1:-3}
root=$PWD
morvstitch=$root/build/morvstitch/morvstitch
makescans=$root/build/tools/makescans/makescans
peer=$root/bench/peer_stitcher.py
# The peer comes as a Debian package, for the system's own python.
python=/usr/bin/python3
for tool in "$morvstitch" "$makescans"; do
  [ -x "$tool" ] || { echo "build first: $tool is missing" >&2; exit 1; }
done
if ! "$python" -c 'import cv2' 2>/dev/null; then
  echo "installing python3-opencv (the peer)..." >&2
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends python3-opencv >&2
fi

work=$(mktemp -d /tmp/morvel_compare_XXXXXX)
trap 'rm -rf "$work"' EXIT
cores=$(nproc)

# Pieces of 4:3 adding up to the set's megapixels.
make_set() {  # pieces megapixels layout folder
  local cols rows
  cols=$(python3 -c "import math; print(round(math.sqrt($2e6 / $1 * 4 / 3)))")
  rows=$(python3 -c "print(round($2e6 / $1 / $cols))")
  "$makescans" "$4" --pieces "$1" --layout "$3" --size "${cols}x${rows}" --seed 7 >/dev/null
}

# Wall seconds and peak resident MB of one command: "seconds megabytes", or "failed".
measure() {
  local log=$work/time.txt
  if ! /usr/bin/time -v -o "$log" "$@" >/dev/null 2>"$work/stderr.txt"; then
    echo failed
    return
  fi
  python3 - "$log" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (\S+)", text).group(1)
seconds = 0.0
for part in wall.split(":"):
    seconds = seconds * 60 + float(part)
peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", text).group(1)) / 1024
print(f"{seconds:.2f} {peak:.0f}")
PY
}

# Median wall time and largest peak of the repeats: "seconds megabytes", or "failed".
repeat_measure() {
  local results=() result
  for _ in $(seq "$repeats"); do
    result=$(measure "$@")
    [ "$result" = failed ] && { echo failed; return; }
    results+=("$result")
  done
  printf '%s\n' "${results[@]}" | python3 -c '
import sys, statistics
runs = [tuple(map(float, line.split())) for line in sys.stdin if line.strip()]
print(f"{statistics.median(r[0] for r in runs):.2f} {max(r[1] for r in runs):.0f}")'
}

echo "cores: $cores, load average at start: $(cut -d' ' -f1-3 /proc/loadavg), repeats: $repeats"
printf '%-9s %7s | %9s %8s | %9s %8s | %10s %10s\n' set threads peer_s peer_MB morv_s morv_MB time_ratio mem_ratio
for spec in "2 2 row" "4 5 grid" "8 10 grid"; do
  read -r pieces megapixels layout <<<"$spec"
  folder=$work/set_${pieces}x${megapixels}
  make_set "$pieces" "$megapixels" "$layout" "$folder"
  scans=("$folder"/scan_*.jpg)
  for threads in 1 2 "$cores"; do
    peer_result=$(repeat_measure "$python" "$peer" "$threads" "$work/peer.jpg" "${scans[@]}")
    morv_result=$(repeat_measure "$morvstitch" --threads "$threads" "${scans[@]}")
    read -r peer_s peer_mb <<<"$peer_result"
    read -r morv_s morv_mb <<<"$morv_result"
    ratios=$(python3 -c "
def r(a, b):
    try: return f'{float(a) / float(b):.2f}'
    except (ValueError, ZeroDivisionError): return '-'
print(r('$morv_s', '$peer_s'), r('$morv_mb', '$peer_mb'))")
    read -r time_ratio mem_ratio <<<"$ratios"
    printf '%-9s %7s | %9s %8s | %9s %8s | %10s %10s\n' "${pieces}x${megapixels}MP" "$threads" \
      "$peer_s" "${peer_mb:--}" "$morv_s" "${morv_mb:--}" "$time_ratio" "$mem_ratio"
  done
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "ratios are morvstitch over the peer: below 1 morvstitch is faster or smaller"
