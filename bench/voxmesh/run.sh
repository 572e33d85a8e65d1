#!/bin/sh
# Times voxmesh_f (and voxmesh) on noisy balls of 256^3 and 512^3 voxels
# against only decoding the same LZW slices, and reports peak memory.
# Usage: run.sh bindir workdir [sizes...]
set -e
bin=$1
work=$2
shift 2
sizes=${*:-256 512}
programs=$bin/programs
mkdir -p "$work"

# Best of five wall-clock seconds, and the peak resident set of the last run.
measure() {
  best=""
  for i in 1 2 3 4 5; do
    /usr/bin/time -v -o "$work/time.txt" "$@" > /dev/null 2>&1 || true
    t=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt" |
        awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
    if [ -z "$best" ] || awk "BEGIN { exit !($t < $best) }"; then best=$t; fi
  done
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
}

printf '%-6s %-10s %9s %9s %7s %11s\n' size program seconds decode ratio "peak KiB"
for n in $sizes; do
  stack=$work/ball$n
  if [ ! -f "$stack/names.txt" ]; then
    mkdir -p "$stack"
    "$bin/bench/voxmesh/voxmesh_stackgen" "$stack" "$n"
  fi
  measure "$bin/bench/voxmesh/voxmesh_decode" "$stack" "$stack/names.txt"
  decode=$best
  decode_rss=$rss
  printf '%-6s %-10s %9s %9s %7s %11s\n' "$n^3" decode "$decode" "$decode" 1.00 "$decode_rss"
  # The same read and scan with a range list that selects nothing, which
  # ends with "no object." before the hull: the share of the point collection.
  measure "$programs/voxmesh_f" "$stack" "$stack/names.txt" 256 "$work/out"
  printf '%-6s %-10s %9s %9s %7s %11s\n' "$n^3" "scan only" "$best" "$decode" \
    "$(awk "BEGIN { printf \"%.2f\", $best / $decode }")" "$rss"
  for p in voxmesh_f voxply_f voxmesh; do
    measure "$programs/$p" "$stack" "$stack/names.txt" 1-200 "$work/out"
    printf '%-6s %-10s %9s %9s %7s %11s\n' "$n^3" "$p" "$best" "$decode" \
      "$(awk "BEGIN { printf \"%.2f\", $best / $decode }")" "$rss"
  done
done
