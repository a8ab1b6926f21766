#!/usr/bin/env bash
# Stitches generated scan sets with morvstitch and with the peer's stitcher in SCANS
# mode, each on 1 thread, 2 and every core, the two taking turns run by run, and prints
# the median wall time and the largest peak resident memory of REPEATS runs of each,
# morvstitch's over the peer's, and the exit status of each (peer/morvstitch: 0
# stitched, 2 the scans do not overlap, anything else a failure).
#   bench/compare_peer.sh [REPEATS] [SET...]     (default 3 and every set; run from anywhere)
#   COMPARE_THREADS="1 8" bench/compare_peer.sh 5 pair2 strips8
#   MORVSTITCH=/other/morvstitch bench/compare_peer.sh      (another build, its params.txt beside it)
# Sets (scans of WxH pixels each):
#   pair2   2 scans of 2 MP side by side        quad4.5  4 scans of 4.5 MP, 2 x 2
#   strips8 8 strips of 2.4 MP side by side     grid3x3  9 tiles of 5 MP, 3 x 3
#   grid4x3 12 tiles of 7.3 MP, 4 x 3           total2 total5 total10: 2, 4 and 8 scans
#   making 2, 5 and 10 MP in all (the first sets of this script)
#   apart3  3 scans of 2 MP, each of a picture of its own of the same kind (they do
#           not overlap: both exit 2)
#   tall8   8 narrow tall strips of 1.9 MP (693 x 2754) side by side, of flat-shaded
#           hills with few keypoints
#   apart3L 3 scans of 8.8 MP (4000 x 2200, matched at full size), each of a picture of
#           its own: nothing overlaps
#   tall8s  8 narrow tall strips of 1.7 MP (640 x 2600) of hills: 160 MB of pixels
#           as floats, which a budget of 160 MB (maxMemory) held whole to the render
#   grid4x3s 12 tiles of 1.8 MP, 4 x 3: many pairs of small scans
#   strips8d 8 narrow strips of 2 MP (700 x 2800) of a detailed photo: many keypoints
# Needs build/ built (morvstitch, makescans); installs python3-opencv when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
repeats=${1:-3}
shift || true
root=$PWD
morvstitch=${MORVSTITCH:-$root/build/morvstitch/morvstitch}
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
threads_list=${COMPARE_THREADS:-"1 2 $cores"}

# name: makescans options (the seed is 7 unless they give one)
declare -A sets=(
  [pair2]="--pieces 2 --layout row --size 1632x1224"
  [quad4.5]="--pieces 4 --layout grid --size 2448x1836 --grid-columns 2"
  [strips8]="--pieces 8 --layout row --size 900x2680"
  [grid3x3]="--pieces 9 --layout grid --size 2580x1935 --grid-columns 3"
  [grid4x3]="--pieces 12 --layout grid --size 3120x2340 --grid-columns 4"
  [total2]="--pieces 2 --layout row --size 1155x866"
  [total5]="--pieces 4 --layout grid --size 1291x968"
  [total10]="--pieces 8 --layout grid --size 1291x968"
  [apart3]="--pieces 1 --unrelated 2 --unrelated-alike --size 1632x1224"
  [tall8]="--pieces 8 --layout row --size 693x2754 --scene hills --seed 1"
  [apart3L]="--pieces 1 --unrelated 2 --unrelated-alike --size 4000x2200"
  [tall8s]="--pieces 8 --layout row --size 640x2600 --scene hills --seed 1"
  [grid4x3s]="--pieces 12 --layout grid --size 1548x1161 --grid-columns 4"
  [strips8d]="--pieces 8 --layout row --size 700x2800"
)
order=(pair2 quad4.5 strips8 grid3x3 grid4x3 grid4x3s strips8d apart3 tall8 apart3L tall8s total2 total5 total10)
[ $# -gt 0 ] && order=("$@")
for name in "${order[@]}"; do
  [ -n "${sets[$name]:-}" ] || { echo "unknown set: $name (known: ${!sets[*]})" >&2; exit 64; }
done

make_set() {  # name folder
  local options
  read -r -a options <<<"${sets[$1]}"
  [[ " ${options[*]} " == *" --seed "* ]] || options+=(--seed 7)
  "$makescans" "$2" "${options[@]}" >/dev/null 2>"$work/makescans.txt" || { cat "$work/makescans.txt" >&2; exit 1; }
}

# Wall seconds, peak resident MB and exit status of one command: "seconds megabytes
# status"; a run that says no more than its status (it did not start) is "failed".
measure() {
  local log=$work/time.txt status=0
  /usr/bin/time -v -o "$log" "$@" >/dev/null 2>"$work/stderr.txt" || status=$?
  python3 - "$log" "$status" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (\S+)", text)
peak = re.search(r"Maximum resident set size \(kbytes\): (\d+)", text)
if not wall or not peak:
    print("failed")
    sys.exit()
seconds = 0.0
for part in wall.group(1).split(":"):
    seconds = seconds * 60 + float(part)
print(f"{seconds:.2f} {int(peak.group(1)) / 1024:.0f} {sys.argv[2]}")
PY
}

# Median wall time, largest peak and the exit statuses of runs given one a line:
# "seconds megabytes statuses", or "failed".
summarise() {
  python3 -c '
import sys, statistics
lines = [line.split() for line in sys.stdin if line.strip()]
if not lines or any(l == ["failed"] for l in lines):
    print("failed")
else:
    statuses = ",".join(sorted({l[2] for l in lines}))
    print(f"{statistics.median(float(l[0]) for l in lines):.2f} {max(float(l[1]) for l in lines):.0f} {statuses}")'
}

echo "cores: $cores, load average at start: $(cut -d' ' -f1-3 /proc/loadavg), repeats: $repeats"
printf '%-9s %7s | %9s %8s | %9s %8s | %10s %10s | %5s\n' set threads peer_s peer_MB morv_s morv_MB time_ratio mem_ratio exits
for name in "${order[@]}"; do
  folder=$work/$name
  make_set "$name" "$folder"
  scans=("$folder"/scan_*.jpg)
  [ -e "$folder/unrelated_01.jpg" ] && scans+=("$folder"/unrelated_*.jpg)
  for threads in $threads_list; do
    peer_runs=() morv_runs=()
    # Taking turns, a burst of load on the shared machine weighs on both alike.
    for _ in $(seq "$repeats"); do
      peer_runs+=("$(measure "$python" "$peer" "$threads" "$work/peer.jpg" "${scans[@]}")")
      morv_runs+=("$(measure "$morvstitch" --threads "$threads" "${scans[@]}")")
    done
    read -r peer_s peer_mb peer_exit <<<"$(printf '%s\n' "${peer_runs[@]}" | summarise)"
    read -r morv_s morv_mb morv_exit <<<"$(printf '%s\n' "${morv_runs[@]}" | summarise)"
    ratios=$(python3 -c "
def r(a, b):
    try: return f'{float(a) / float(b):.2f}'
    except (ValueError, ZeroDivisionError): return '-'
print(r('$morv_s', '$peer_s'), r('${morv_mb:-}', '${peer_mb:-}'))")
    read -r time_ratio mem_ratio <<<"$ratios"
    printf '%-9s %7s | %9s %8s | %9s %8s | %10s %10s | %5s\n' "$name" "$threads" \
      "$peer_s" "${peer_mb:--}" "$morv_s" "${morv_mb:--}" "$time_ratio" "$mem_ratio" "${peer_exit:--}/${morv_exit:--}"
  done
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "ratios are morvstitch over the peer: below 1 morvstitch is faster or smaller"
