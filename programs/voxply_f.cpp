// voxply_f: the convex hull of all selected voxels of a slice stack as a
// binary PLY mesh, each face coloured by the axes its normal has components
// along.
#include <initializer_list>

#include "hull_faces.h"
#include "imaging.h"
#include "mesh_files.h"
#include "whole_object.h"

int main(int argc, char **argv) {
  if (argc != 5) Error("usage : voxply directory nameFile rangeList COLPLY");
  const CHULL3_Args hull = WholeObjectHull(argv[1], argv[2], argv[3]);
  FILE *out = OpenOutput(argv[4]);

  // NAME is free after the hull: it takes every point's vertex number.
  const int MAXV = hull.IHULL[0];
  const int *VUSED = hull.SNEXT;
  int vertices = 0;
  for (int i = 0; i < MAXV; ++i) {
    hull.NAME[i] = vertices;
    if (VUSED[i] != 0) ++vertices;
  }
  const int cells = FaceCells(hull);
  int A, B, C, faces = 0;
  for (int f = 0; f < cells; ++f)
    if (RealFace(hull, f, &A, &B, &C)) ++faces;

  fprintf(out,
          "ply\nformat binary_little_endian 1.0\nelement vertex %d\nproperty float x\n"
          "property float y\nproperty float z\nelement face %d\nproperty uchar red\n"
          "property uchar green\nproperty uchar blue\nproperty list uchar int vertex_indices\n"
          "end_header\n",
          vertices, faces);
  for (int i = 0; i < MAXV; ++i) {
    if (VUSED[i] == 0) continue;
    PutFloat(out, hull.X[i]);
    PutFloat(out, hull.Y[i]);
    PutFloat(out, hull.Z[i]);
  }
  for (int f = 0; f < cells; ++f) {
    if (!RealFace(hull, f, &A, &B, &C)) continue;
    int64_t n[3];
    FacetNormal(hull.X, hull.Y, hull.Z, A, B, C, n);
    for (int64_t component : n) putc(component != 0 ? 255 : 0, out);
    putc(3, out);
    for (int p : {A, B, C}) Put4(out, &hull.NAME[p]);
  }
  CloseOutput(out);
  return 0;
}
