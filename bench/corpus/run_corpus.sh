#!/usr/bin/env bash
# Runs one build of morvstitch on corpus sets and writes a row a set to OUT.tsv (set_result.py says what each column
# holds). Each set runs in a folder of its own that links the set's scans and truth.json, so builds may run side by
# side on one corpus; the cameras and the verbose log of each run are kept in OUT.d/SET/ (the picture too with
# KEEP_PICTURES=1).
#   bench/corpus/run_corpus.sh MORVSTITCH OUT.tsv [SET...]      (default: every set under $CORPUS, /work/corpus)
# JOBS sets at a time (default 3, at most 3), each on THREADS threads (default 3); PICTURE_JUDGE=1 also judges each
# picture with shared/evalsets/placement.py (slower).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3

if [ "${1:-}" = "--one" ]; then  # --one WORK OUTDIR SET: one set, its row on standard output
  work=$2; outdir=$3; set=$4
  name=$(basename "$set")
  cls=${name%_*}
  run="$work/$name"
  rm -rf "$run"; mkdir -p "$run"
  for f in "$set"/scan_*.jpg "$set"/truth.json "$set"/truth.png; do ln -s "$(readlink -f "$f")" "$run/"; done
  start=$(date +%s.%N)
  status=0
  "$work/morvstitch" --verbose --threads "${THREADS:-3}" "$run"/scan_*.jpg > "$run/out.txt" 2> "$run/log.txt" < /dev/null || status=$?
  seconds=$(echo "$(date +%s.%N) - $start" | bc)
  picture=$(ls "$run"/Stitch*.jpg 2> /dev/null | head -n 1 || true)
  "$python" "$here/set_result.py" "$run" "$name" "$cls" "$status" "$(printf '%.1f' "$seconds")" "$picture"
  mkdir -p "$outdir/$name"
  cp "$run/log.txt" "$outdir/$name/"
  cams=$(ls "$run"/results*bundle*cameras*cameras.txt 2> /dev/null | head -n 1 || true)
  [ -n "$cams" ] || cams=$(ls "$run"/results*bundle*cameras*cameras0*.txt 2> /dev/null | tail -n 1 || true)
  [ -z "$cams" ] || cp "$cams" "$outdir/$name/cameras.txt"
  [ "${KEEP_PICTURES:-0}" != 1 ] || [ -z "$picture" ] || cp "$picture" "$outdir/$name/"
  rm -rf "$run"
  exit 0
fi

morvstitch=${1:?usage: run_corpus.sh MORVSTITCH OUT.tsv [SET...]}
out=${2:?usage: run_corpus.sh MORVSTITCH OUT.tsv [SET...]}
shift 2
[ -x "$morvstitch" ] || { echo "no program at $morvstitch" >&2; exit 1; }
"$python" -c 'import cv2, numpy' 2> /dev/null || { echo "needs python3-opencv" >&2; exit 1; }
jobs=${JOBS:-3}
[ "$jobs" -le 3 ] || jobs=3
if [ $# -eq 0 ]; then
  set -- $(ls -d "${CORPUS:-/work/corpus}"/*/ | sed 's:/$::')
fi
# A copy of the program beside its shipped settings, with the cameras kept beside the scans.
work=$(mktemp -d /tmp/morvel_corpus_XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$morvstitch" "$work/morvstitch"
{ cat "$(dirname "$morvstitch")/params.txt"; echo "writeToFile 1"; echo "resultsLoc 1"; } > "$work/params.txt"
outdir="${out%.tsv}.d"
mkdir -p "$outdir" "$work/rows"
printf '%s\n' "$@" | xargs -P "$jobs" -I{} sh -c '"$0" --one "$1" "$2" "$3" > "$1/rows/$(basename "$3").tsv"' \
  "$here/run_corpus.sh" "$work" "$outdir" {}
{
  printf 'set\tclass\texit\twarning\tscans\tjoined\tleft\trefused\tworst_px\tper_scan\twhy\tseconds\tpicture_px\n'
  cat "$work"/rows/*.tsv | sort -t "$(printf '\t')" -k1,1V
} > "$out"
echo "$out: $(($(wc -l < "$out") - 1)) sets"
