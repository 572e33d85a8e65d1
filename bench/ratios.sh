#!/bin/sh
# CPU-time ratios of the engines and the slice-stack programs against their
# references, in one table.
#
# Usage: sh bench/ratios.sh [--quick] [--pairs N] [--data DIR] [--jobs N]
#                           [SOURCE_DIR [BUILD_DIR]]
#
#   SOURCE_DIR  the checkout to measure (default: the one this script is in)
#   BUILD_DIR   its Release build with the benchmarks (default:
#               SOURCE_DIR/build-ratios); configured and built here with
#               -DHULLSUITE_BENCH=ON, with --jobs parallel jobs (default 4)
#   --data DIR  where the generated stacks and dense point sets are kept
#               (default: bench-data next to SOURCE_DIR).  They depend only
#               on the generators in bench/, so checkouts can share them;
#               each is written under a temporary name and renamed when
#               complete.
#   --pairs N   measurement pairs per row (default 3, at least 3)
#   --quick     a smoke run: only the 256^3 stacks, the smallest dense
#               ball and shorter measurements
#
# Method.  Every row times a contender A and its reference B alternately in
# the same run, A B A B ..., and reports the median of the pairwise ratios
# A/B, so that drifts in machine load hit both sides of a pair alike.
# Times are CPU seconds (user + system), never wall-clock time:
#   - a program's time is that of the child process, from wait4's resource
#     usage (bench/ratios/cpu_run.cpp), repeated until the runs add up to
#     the minimum measuring time (0.5 s, --quick 0.2 s) and averaged; its
#     output goes to /dev/null;
#   - an engine's time is that of the engine call alone, measured inside
#     the runner with CLOCK_PROCESS_CPUTIME_ID (bench/ratios/engine_runner.h);
#     reading the point file and setting up the engine's memory are not
#     counted;
#   - qconvex's time is its own figure "CPU seconds to compute hull (after
#     input)" from its summary (option s, otherwise default options, which
#     for 3-d points merge coplanar facets); it excludes reading the points
#     and writing the output.
#
# Rows (contender / reference, goal: the median ratio at most this):
#   1  CH3D / CHULL3, engine call, on the point sets voxmesh_f hands its
#      engine for range 1-200 of the noisy solid balls 256^3 and 512^3 and
#      the hollow ball 512^3 (bench/ratios/voxmesh_points.cpp links the
#      program's own collection and writes the points instead of computing
#      their hull).  Warm calls: a first call on fresh memory, then repeated
#      calls on the same memory until the minimum time, mean per call.
#      Goal 1.2.
#   2  CHULL3 / qconvex on the same sets.  Both cold: one hull per process,
#      on memory not touched before (CHULL3's first call in its runner,
#      qconvex's reported hull time), processes repeated until the minimum
#      time, mean per hull.  Goal 1.0.
#   3  CH3D / CHULL3, engine call, on every corner of every boundary voxel
#      of a voxel ball of radius 64, 128 and 256 (0.12 to 1.9 million
#      points, bench/ratios/corner_ball.cpp); one cold call per process.
#      Goal 1.2.
#   4  Reading: voxlabel_f with range list 256 (a value absent from 8-bit
#      slices, so it reads and scans every slice and finds nothing) on the
#      noisy solid ball 512^3, 8-bit LZW / libtiff decoding the same slices
#      (TIFFReadEncodedStrip, bench/ratios/libtiff_decode.cpp).  Goal 0.8.
#      Row 4r does the same on the 16-bit uncompressed ball, for
#      information only.
#   5  voxmesh_f, range 1-200, on that 8-bit LZW stack / the libtiff loop.
#      Goal 1.2.
#   6  voxlabel_f, range 1-1000, on the 256^3 16-bit LZW stack of 1000
#      labelled blobs (bench/blob_stack.h) / the libtiff loop on it.
#      Goal 8.
#   7  voxlabel / voxlabel_f and voxbox / voxbox_f on the blob stack
#      (1-1000), voxmesh / voxmesh_f on the 512^3 ball (1-200).  Goal 1.2.
# --quick uses the 256^3 balls for rows 1, 2, 4, 4r, 5 and 7 and radius 64
# for row 3.
#
# Every raw measurement goes to BUILD_DIR/ratios.log.  For where the time
# goes, profile a single run of the same command with perf record.
set -eu

quick=0
pairs=3
jobs=4
data=
while [ $# -gt 0 ]; do
  case $1 in
    --quick) quick=1 ;;
    --pairs) pairs=$2; shift ;;
    --data) data=$2; shift ;;
    --jobs) jobs=$2; shift ;;
    -h|--help) sed -n '2,/^set -eu/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "ratios.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
  shift
done
[ "$pairs" -ge 3 ] || { echo "ratios.sh: at least 3 pairs" >&2; exit 2; }

src=$(cd "${1:-$(dirname "$0")/..}" && pwd)
build=${2:-$src/build-ratios}
data=${data:-$(dirname "$src")/bench-data}
mkdir -p "$build" "$data"
build=$(cd "$build" && pwd)
log=$build/ratios.log
if [ $quick -eq 1 ]; then mintime=0.2; else mintime=0.5; fi

die() {
  echo "ratios.sh: $*" >&2
  exit 1
}

note() { echo "$*" >&2; }

# --- build -----------------------------------------------------------------
# The peers (libtiff, qconvex) and Google Benchmark, when missing.
sh "$src/scripts/setup.sh" cmake make g++ pkg-config libtiff-dev libbenchmark-dev qhull-bin >&2
note "building $src in $build"
if ! { cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DHULLSUITE_BENCH=ON \
         -DHULLSUITE_TESTS=OFF &&
       cmake --build "$build" -j "$jobs" --target ratios_tools; } > "$build/ratios-build.log" 2>&1; then
  tail -20 "$build/ratios-build.log" >&2
  die "build failed (see $build/ratios-build.log)"
fi
tools=$build/bench/ratios
programs=$build/programs
command -v qconvex > /dev/null || die "qconvex not found (package qhull-bin)"
: > "$log"

# --- data ------------------------------------------------------------------
# Builds $data/$1 with the command that follows (given the directory or file
# to write) unless it is already there.
cached() {
  target=$data/$1
  shift
  [ -e "$target" ] && return 0
  note "generating $target"
  tmp=$target.tmp.$$
  rm -rf "$tmp"
  "$@" "$tmp" || { rm -rf "$tmp"; die "cannot generate $target"; }
  # Another run may have finished the same data meanwhile; keep that one.
  mv -T "$tmp" "$target" 2> /dev/null || rm -rf "$tmp"
}

# stack name n solid|hollow 8|16 lzw|raw
make_stack() { mkdir -p "$5" && "$build/bench/voxmesh/voxmesh_stackgen" "$5" "$1" "$2" "$3" "$4"; }
stack() {
  s_name=$1
  shift
  cached "$s_name" make_stack "$@"
}

if [ $quick -eq 1 ]; then ball=256 radii=64; else ball=512 radii="64 128 256"; fi
if [ $quick -eq 1 ]; then sets="solid256"; else sets="solid256 solid512 hollow512"; fi
for s in $sets; do
  case $s in
    solid*) stack "ball-$s-8lzw" "${s#solid}" solid 8 lzw ;;
    hollow*) stack "ball-$s-8lzw" "${s#hollow}" hollow 8 lzw ;;
  esac
done
stack "ball-solid$ball-8lzw" $ball solid 8 lzw
stack "ball-solid$ball-16raw" $ball solid 16 raw
cached blobs256-16lzw "$tools/ratios_blobgen"
for r in $radii; do cached "corner-ball-r$r.pts" "$tools/ratios_corner_ball" "$r"; done

# The collected point sets depend on the programs under test, so they are
# made afresh in the build directory.
mkdir -p "$build/ratios-points"
for s in $sets; do
  d=$data/ball-$s-8lzw
  "$tools/ratios_voxmesh_points" "$d" "$d/names.txt" 1-200 "$build/ratios-points/$s.pts" ||
    die "cannot collect the points of $d"
done

# --- measuring -------------------------------------------------------------
add() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.9f", a + b }'; }
atleast() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }

# The mean of the figure a measuring command prints, over as many runs of it
# as it takes for them to add up to the minimum time.
mean_over() {
  m_total=0
  m_runs=0
  while :; do
    m_t=$("$@") || return 1
    [ -n "$m_t" ] || return 1
    m_total=$(add "$m_total" "$m_t")
    m_runs=$((m_runs + 1))
    atleast "$m_total" "$mintime" && break
  done
  awk -v a="$m_total" -v n="$m_runs" 'BEGIN { printf "%.9f", a / n }'
}

# engine chull3|ch3d pointFile seconds: seconds per call (see engine_runner.h)
engine() {
  e_out=$("$tools/ratios_$1_run" "$2" "$3") || return 1
  echo "  $1 $(basename "$2"): $e_out (cold per-call calls vertices faces)" >> "$log"
  echo "$e_out" | awk '{ print $2 }'
}
cold_chull3() { engine chull3 "$1" 0; }
qconvex_time() {
  q_out=$(qconvex s < "$1" 2>&1) || return 1
  echo "$q_out" | sed -n 's/.*CPU seconds to compute hull (after input): *//p'
}
qconvex_hull() { mean_over qconvex_time "$1"; }
program() { "$tools/ratios_cpu_run" -t "$mintime" "$@"; }
libtiff() { program "$tools/ratios_libtiff_decode" "$1" "$1/names.txt"; }

row_format='%-14s %-16s %-12s %12s %6s %5s\n'
ratios_header() {
  printf "$row_format" row contender reference "median ratio" goal "met?"
}

# row contender reference goal "A command" "B command": measures A, B, A, B
# ... $pairs times and prints the table line.
pair() {
  p_row=$1 p_a=$2 p_b=$3 p_goal=$4 p_cmd_a=$5 p_cmd_b=$6
  note "row $p_row: $p_a / $p_b"
  echo "row $p_row: $p_a / $p_b" >> "$log"
  p_ratios=
  p_i=0
  while [ $p_i -lt "$pairs" ]; do
    p_ta=$(eval "$p_cmd_a") || die "row $p_row: $p_a failed"
    p_tb=$(eval "$p_cmd_b") || die "row $p_row: $p_b failed"
    atleast 0 "$p_tb" && die "row $p_row: $p_b took no measurable time"
    p_r=$(awk -v a="$p_ta" -v b="$p_tb" 'BEGIN { printf "%.6f", a / b }')
    echo "  pair $((p_i + 1)): $p_a $p_ta s, $p_b $p_tb s, ratio $p_r" >> "$log"
    p_ratios="$p_ratios $p_r"
    p_i=$((p_i + 1))
  done
  p_median=$(printf '%s\n' $p_ratios | sort -g |
    awk '{ v[NR] = $1 } END { printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
  if [ "$p_goal" = - ]; then
    p_met=n/a
  elif atleast "$p_goal" "$p_median"; then
    p_met=yes
  else
    p_met=no
  fi
  printf "$row_format" "$p_row" "$p_a" "$p_b" "$p_median" "$p_goal" "$p_met" >> "$build/ratios-table.txt"
  printf "$row_format" "$p_row" "$p_a" "$p_b" "$p_median" "$p_goal" "$p_met" >&2
}

ratios_header > "$build/ratios-table.txt"
pts=$build/ratios-points
for s in $sets; do
  pair "1 $s" CH3D CHULL3 1.2 "engine ch3d $pts/$s.pts $mintime" "engine chull3 $pts/$s.pts $mintime"
done
for s in $sets; do
  pair "2 $s" CHULL3 qconvex 1.0 "mean_over cold_chull3 $pts/$s.pts" "qconvex_hull $pts/$s.pts"
done
for r in $radii; do
  pair "3 r$r" CH3D CHULL3 1.2 "engine ch3d $data/corner-ball-r$r.pts 0" \
    "engine chull3 $data/corner-ball-r$r.pts 0"
done
b8=$data/ball-solid$ball-8lzw
b16=$data/ball-solid$ball-16raw
blobs=$data/blobs256-16lzw
pair "4 ball$ball" "voxlabel_f 256" libtiff 0.8 \
  "program $programs/voxlabel_f $b8 $b8/names.txt 256" "libtiff $b8"
pair "4r ball${ball}raw" "voxlabel_f 256" libtiff - \
  "program $programs/voxlabel_f $b16 $b16/names.txt 256" "libtiff $b16"
pair "5 ball$ball" voxmesh_f libtiff 1.2 \
  "program $programs/voxmesh_f $b8 $b8/names.txt 1-200 /dev/null" "libtiff $b8"
pair "6 blobs256" voxlabel_f libtiff 8 \
  "program $programs/voxlabel_f $blobs $blobs/names.txt 1-1000" "libtiff $blobs"
pair "7 blobs256" voxlabel voxlabel_f 1.2 \
  "program $programs/voxlabel $blobs $blobs/names.txt 1-1000" \
  "program $programs/voxlabel_f $blobs $blobs/names.txt 1-1000"
pair "7 blobs256" voxbox voxbox_f 1.2 \
  "program $programs/voxbox $blobs $blobs/names.txt 1-1000" \
  "program $programs/voxbox_f $blobs $blobs/names.txt 1-1000"
pair "7 ball$ball" voxmesh voxmesh_f 1.2 \
  "program $programs/voxmesh $b8 $b8/names.txt 1-200 /dev/null" \
  "program $programs/voxmesh_f $b8 $b8/names.txt 1-200 /dev/null"

echo
echo "CPU-time ratios of $src ($pairs pairs per row, median; raw figures in $log)"
cat "$build/ratios-table.txt"
