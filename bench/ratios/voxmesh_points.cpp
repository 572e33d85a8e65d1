// Writes the point set voxmesh_f hands its hull engine, in the point file
// format: the program's own collection (whole_f.cpp) is linked in
// unchanged, and this file stands in for the engine entry it calls, writing
// the points instead of computing their hull.
//
// Usage: voxmesh_points directory nameFile rangeList pointFile
#include <cstdio>
#include <cstdlib>

#include "chull3.h"
#include "point_file.h"
#include "whole_f.h"

namespace {
const char *output;
}  // namespace

void chull3(const CHULL3_Args &a) {
  point_file::Write(output, static_cast<size_t>(*a.NOFP), a.X, a.Y, a.Z);
  exit(0);
}

int main(int argc, char **argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: voxmesh_points directory nameFile rangeList pointFile\n");
    return 2;
  }
  output = argv[4];
  WholeObjectHull(argv[1], argv[2], argv[3]);
  return 1;  // not reached: the collection always ends in the engine
}
