#!/bin/sh
# Builds the suite and runs every test: once in a normal build, once under
# AddressSanitizer and UndefinedBehaviorSanitizer, where any report fails.
set -e
cd "$(dirname "$0")/.."
sh scripts/setup.sh cmake make g++ pkg-config libgtest-dev libtiff-dev libtiff-tools admesh
jobs=$(nproc)

# Every setting the tests depend on is given here, so that a build directory
# configured earlier (by scripts/example.sh, say) cannot switch the tests off;
# a pass that finds no test fails.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DHULLSUITE_TESTS=ON -DHULLSUITE_WERROR=ON -DSANITIZE=OFF >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure --no-tests=error

# The programs leave their memory to the end of the process, and fatal
# errors end it where they are found, so leaks are not faults here.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DHULLSUITE_TESTS=ON -DHULLSUITE_WERROR=ON -DSANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan -j "$jobs" --output-on-failure --no-tests=error

# The input side under libFuzzer: the TIFF reader, range lists and slice
# lists, about a minute per target on the seed corpus.
sh scripts/fuzz.sh 60
