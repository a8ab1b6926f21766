#!/usr/bin/env bash
# Stitches scan sets with morvstitch and prints where it placed each scan against the
# set's truth, read off the engine's cameras (camera_placement.py), with the exit status
# and any warning. A set is a folder of scan_*.jpg with truth.json, or a makescans
# folder (placements.txt is turned into truth.json).
#   bench/placement_check.sh SET...            (needs build/ built)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
morvstitch=${MORVSTITCH:-$root/build/morvstitch/morvstitch}
[ -x "$morvstitch" ] || { echo "build first: $morvstitch is missing" >&2; exit 1; }
python=/usr/bin/python3
"$python" -c 'import cv2, numpy' 2>/dev/null || { echo "needs python3-opencv" >&2; exit 1; }
# A copy of the program beside the shipped settings, with the cameras kept beside the scans.
work=$(mktemp -d /tmp/morvel_placement_XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$morvstitch" "$work/morvstitch"
{ cat "$(dirname "$morvstitch")/params.txt"; echo "writeToFile 1"; echo "resultsLoc 1"; } > "$work/params.txt"
for set in "$@"; do
  if [ ! -f "$set/truth.json" ] && [ -f "$set/placements.txt" ]; then
    "$python" - "$set" <<'PY'
import json, sys
d = sys.argv[1]; maps = {}
for line in open(d + '/placements.txt'):
    f = line.split()
    if len(f) >= 10 and f[0] == 'piece':
        a, b, c, dd, e, ff = map(float, f[4:10])  # (row, col) -> (a r + b c + c, d r + e c + f)
        maps[f[1]] = [[e, dd, ff], [b, a, c]]
json.dump({'maps': maps}, open(d + '/truth.json', 'w'))
PY
  fi
  rm -rf "$set"/results* "$set"/Stitch*.jpg
  status=0
  "$work/morvstitch" "$set"/scan_*.jpg > /dev/null 2> "$work/err" || status=$?
  warning=$(grep -o 'insufficient_overlap' "$work/err" | head -n 1 || true)
  if ls "$set"/results*cameras* > /dev/null 2>&1; then
    placed=$("$python" "$root/bench/camera_placement.py" "$set")
  else
    placed="no cameras"
  fi
  echo "$(basename "$set") exit $status ${warning:+$warning }| $placed"
  rm -rf "$set"/results*
done
