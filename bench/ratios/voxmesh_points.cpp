// Writes the point set voxmesh_f hands its hull engine, in the point file
// format: the program's own collection (library wholeobject) is linked in
// unchanged, and this file stands in for the hull step it calls, writing
// the points instead of computing their hull.
//
// Usage: voxmesh_points directory nameFile rangeList pointFile
#include <cstdio>
#include <cstdlib>

#include "point_file.h"
#include "point_hull.h"
#include "whole_object.h"

namespace {
const char *output;
}  // namespace

CHULL3_Workspace HullOfPoints(int *X, int *Y, int *Z, size_t NOFP, const char *) {
  point_file::Write(output, NOFP, X, Y, Z);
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
