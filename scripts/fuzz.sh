#!/bin/sh
# Builds the fuzz targets of tests/fuzz with clang's libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer, then runs each on its seed corpus for a
# bounded time.  Any crash, sanitizer report, leak, hang or memory blow-up
# fails the script; the reproducer is left in <build dir>/findings/.
# Usage: scripts/fuzz.sh [seconds per target (60)] [build dir (build-fuzz)]
set -e
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=${2:-build-fuzz}
sh scripts/setup.sh clang
cxx=clang++
# The fuzzer and sanitizer runtimes that match the clang found.
major=$($cxx --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)
[ -n "$major" ] || { echo "cannot tell the major version of $cxx"; exit 1; }
sh scripts/setup.sh "libclang-rt-$major-dev"

# Compiles and fuzz runs go in batches of at most as many as there are cores.
cores=$(nproc)
pids=""
# Remembers a background job; once a batch is full, waits for all of it.
batch() {
  pids="$pids $1"
  set -- $pids
  if [ $# -ge "$cores" ]; then
    for p in $pids; do wait "$p"; done
    pids=""
  fi
}
flags="-std=c++17 -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all -Wall -Wextra"
src=tests/fuzz
mkdir -p "$out/obj" "$out/slices" "$out/findings"
slices=$(cd "$out/slices" && pwd)

# The library sources are compiled through tests/fuzz/lib_*.cpp, which route
# their exits, allocations and files to the guard of the fuzz targets.
# The slice files are made by the tests' TIFF builder.
for unit in lib_error lib_rl lib_rif lib_csi guard slices slice_check ../common/tiff_builder; do
  $cxx $flags -fsanitize=fuzzer-no-link -Iimaging -I$src -Itests/common -DFUZZ_SLICE_DIR="\"$slices\"" \
    -c $src/$unit.cpp -o "$out/obj/$(basename $unit).o" &
  batch $!
done
for p in $pids; do wait $p; done
pids=""
lib="$out/obj/lib_error.o $out/obj/lib_rl.o $out/obj/lib_rif.o $out/obj/lib_csi.o $out/obj/guard.o"
slicelib="$out/obj/slices.o $out/obj/slice_check.o $out/obj/tiff_builder.o"

$cxx -std=c++17 -O1 -Itests/common $src/make_slices.cpp $src/slices.cpp tests/common/tiff_builder.cpp -o "$out/make_slices"
"$out/make_slices" "$slices"

targets="read_image range_list slice_names slice_inline"
for t in $targets; do
  extra=""
  case $t in slice_*) extra=$slicelib ;; esac
  $cxx $flags -fsanitize=fuzzer -Iimaging -I$src $src/fuzz_$t.cpp $lib $extra -o "$out/fuzz_$t" &
  batch $!
done
for p in $pids; do wait $p; done
pids=""

# A guarded call may allocate 32 MiB (tests/fuzz/guard.cpp); beyond that the
# reader reports its allocation failure.  The process as a whole stays far
# below the RSS limit unless memory really grows.
export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1:abort_on_error=1:quarantine_size_mb=64:max_malloc_fill_size=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
failed=""
# Waits for the fuzz runs started and reports each.
report() {
  for tp in $running; do
    t=${tp%%:*}
    if wait "${tp#*:}"; then
      echo "fuzz_$t: $(grep -E '^stat::number_of_executed_units' "$out/$t.log" | sed 's/.*: *//') executions, no finding"
    else
      echo "fuzz_$t: FINDING (log $out/$t.log)"
      tail -n 60 "$out/$t.log"
      failed="$failed $t"
    fi
  done
  running=""
}
running=""
started=0
for t in $targets; do
  mkdir -p "$out/corpus/$t"
  case $t in read_image) len=8192 ;; *) len=4096 ;; esac
  "$out/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -max_len=$len \
    -print_final_stats=1 -artifact_prefix="$out/findings/$t-" \
    "$out/corpus/$t" "$src/corpus/$t" >"$out/$t.log" 2>&1 &
  running="$running $t:$!"
  started=$((started + 1))
  if [ $started -ge "$cores" ]; then
    report
    started=0
  fi
done
report
[ -z "$failed" ] || { echo "fuzzing found faults in:$failed"; exit 1; }
