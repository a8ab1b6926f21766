#!/usr/bin/env bash
# The peak resident memory of the headless programs playing one long script line of
# each kind (a title, an alert, a commandLine argument in MacMorvel; an unknown message,
# a console message, a title in winkestrix), and a script of several long lines. Lines
# are as long as the cap (16 MiB) unless sizes in MiB are given; the goal is to stay
# under 300 MB. Each program runs on a copy of its folder with the tests' fake backend.
#   bench/page_line_memory.sh [SIZE_MIB...]        (needs build/ built)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVEL_BUILD:-$root/build}
backend=$build/tests/support/fakebackend/fakebackend
for program in "$build/MacMorvel/MacMorvel" "$build/winkestrix/winkestrix" "$backend"; do
  [ -x "$program" ] || { echo "build first: $program is missing" >&2; exit 1; }
done
limit_mb=300
cap=$((16 * 1024 * 1024))
work=$(mktemp -d /tmp/morvel_line_memory_XXXXXX)
trap 'rm -rf "$work"' EXIT

# A line of BYTES bytes in all: HEAD, then x, then TAIL.
line() {
  local bytes=$1 head=$2 tail=$3
  printf '%s' "$head"
  head -c $((bytes - ${#head} - ${#tail})) /dev/zero | tr '\0' x
  printf '%s\n' "$tail"
}

# The program's own peak resident memory (VmHWM), in MB, read until it ends.
peak_mb() {
  "$@" > "$work/out.txt" 2> "$work/err.txt" &
  local pid=$! hwm=0 value
  while kill -0 "$pid" 2> /dev/null; do
    value=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status" 2> /dev/null || true)
    [ -n "$value" ] && hwm=$value
    sleep 0.01
  done
  wait "$pid" || true
  echo $((hwm / 1024))
}

mac() {
  rm -rf "$work/mac" && mkdir -p "$work/mac"
  cp -r "$build/MacMorvel/MacMorvel.app" "$work/mac/MacMorvel.app"
  rm -f "$work/mac/MacMorvel.app/Resources/console.log"
  (cd "$work/mac" && peak_mb "$build/MacMorvel/MacMorvel" --bundle MacMorvel.app --script "$1" \
    --set "interpreter=$backend")
}

win() {
  rm -rf "$work/win" && mkdir -p "$work/win/program/resource" "$work/win/run"
  cp "$build/winkestrix/winkestrix" "$work/win/program/"
  cp -r "$build/winkestrix/resource/html" "$work/win/program/resource/"
  (cd "$work/win/run" && HOME="$work/win/run" peak_mb "$work/win/program/winkestrix" \
    --backend-interpreter="$backend" --page-script="$1")
}

worst=0
report() {
  local what=$1 mb=$2
  printf '%-50s %6s MB\n' "$what" "$mb"
  [ "$mb" -gt "$worst" ] && worst=$mb
  return 0
}

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(cap)
for size in "${sizes[@]}"; do
  if [ "$size" = cap ]; then bytes=$cap; else bytes=$(awk -v s="$size" 'BEGIN {printf "%d", s * 1048576}'); fi
  label="$size MiB"; [ "$size" = cap ] && label="16 MiB (the cap)"
  script=$work/script.jsonl
  line "$bytes" '{"event":"title","title":"' '"}' > "$script"
  report "MacMorvel title, $label" "$(mac "$script")"
  line "$bytes" '{"event":"alert","message":"' '"}' > "$script"
  report "MacMorvel alert, $label" "$(mac "$script")"
  line "$bytes" '{"call":"commandLine","args":[["' '"],"cb"]}' > "$script"
  report "MacMorvel commandLine argument, $label" "$(mac "$script")"
  line "$bytes" '{"call":"sendMessage","args":["' '"]}' > "$script"
  report "winkestrix unknown message, $label" "$(win "$script")"
  line "$bytes" '{"event":"console","message":"' '","source":"s","line":1}' > "$script"
  report "winkestrix console message, $label" "$(win "$script")"
  line "$bytes" '{"event":"title","title":"' '"}' > "$script"
  report "winkestrix title, $label" "$(win "$script")"
done

# Several long lines in one script: what one line leaves behind does not add up.
script=$work/script.jsonl
: > "$script"
for i in 1 2 3 4 5 6; do line $((cap - i)) '{"event":"title","title":"' '"}' >> "$script"; done
report "MacMorvel, six titles of 16 MiB" "$(mac "$script")"
report "winkestrix, six titles of 16 MiB" "$(win "$script")"

echo "worst: $worst MB (goal: under $limit_mb MB)"
[ "$worst" -lt "$limit_mb" ]
