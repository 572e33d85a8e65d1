#!/bin/sh
# Builds the suite and runs pixrim on the bundled example image.
set -e
cd "$(dirname "$0")/.."
sh scripts/setup.sh cmake make g++
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DHULLSUITE_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)" >/dev/null
echo '$ build/programs/pixrim examples/blob.tif 1-255'
build/programs/pixrim examples/blob.tif 1-255
