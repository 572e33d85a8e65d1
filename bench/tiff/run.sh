#!/bin/sh
# Our reader against a plain libtiff loop over the same stack, run
# alternately (ours, libtiff, ours, libtiff, ...): prints each pair's CPU
# seconds and the median of the pairwise ratios ours / libtiff.
# Usage: run.sh tiff_stack_read directory nameFile [pairs (9)] [passes (1)]
set -e
tool=$1
dir=$2
names=$3
pairs=${4:-9}
passes=${5:-1}
ratios=""
i=0
while [ $i -lt "$pairs" ]; do
  a=$("$tool" ours "$dir" "$names" "$passes" | cut -d' ' -f1)
  b=$("$tool" libtiff "$dir" "$names" "$passes" | cut -d' ' -f1)
  r=$(awk "BEGIN { printf \"%.3f\", $a / $b }")
  echo "pair $i: ours $a s, libtiff $b s, ratio $r"
  ratios="$ratios $r"
  i=$((i + 1))
done
echo "$ratios" | tr ' ' '\n' | grep . | sort -n |
  awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "median ratio ours/libtiff %.3f over %d pairs\n", m, NR }'
