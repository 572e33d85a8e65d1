// voxmesh_f: the convex hull of all selected voxels of a slice stack as a
// binary STL mesh.
#include "hull_faces.h"
#include "imaging.h"
#include "mesh_files.h"
#include "whole_object.h"

int main(int argc, char **argv) {
  if (argc != 5) Error("usage : voxmesh directory nameFile rangeList STL");
  const CHULL3_Args hull = WholeObjectHull(argv[1], argv[2], argv[3]);
  FILE *out = OpenOutput(argv[4]);
  const int cells = FaceCells(hull);
  int A, B, C;
  uint32_t facets = 0;
  for (int f = 0; f < cells; ++f)
    if (RealFace(hull, f, &A, &B, &C)) ++facets;
  PutSTLHead(out, facets);
  for (int f = 0; f < cells; ++f)
    if (RealFace(hull, f, &A, &B, &C)) PutSTLFacet(out, hull.X, hull.Y, hull.Z, A, B, C);
  CloseOutput(out);
  return 0;
}
