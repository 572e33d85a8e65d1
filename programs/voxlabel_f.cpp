// voxlabel_f: the convex hull of the voxels of every selected sample value
// of a slice stack, printed per value as text: a count line (value, number
// of vertices, number of faces), the vertices, then the triangles as
// 0-based numbers into that value's vertex list, counter-clockwise seen from
// outside.  Faces of zero area are left out; every hull vertex is listed.
#include <cstdio>

#include "chull3.h"
#include "hull_faces.h"
#include "imaging.h"
#include "value_hulls_chull3.h"

namespace {

PlaneHullList T[kSampleValues];

// Prints the block of value v, whose n points a holds with chull3's hull.
void PrintHull(int v, int n, const CHULL3_Args &a) {
  const int maxv = n + 1;
  int *VUSED = a.SNEXT, *number = a.NAME;
  int count = 0;
  for (int i = 0; i < maxv; ++i) {
    number[i] = count;
    if (VUSED[i] != 0) ++count;
  }
  const int faceCells = FaceCells(a);
  int faces = 0, A, B, C;
  for (int f = 0; f < faceCells; ++f) {
    if (RealFace(a, f, &A, &B, &C)) ++faces;
  }
  printf("%d\t%d\t%d\n", v, count, faces);
  for (int i = 0; i < maxv; ++i) {
    if (VUSED[i] != 0) printf("%d\t%d\t%d\n", a.X[i], a.Y[i], a.Z[i]);
  }
  for (int f = 0; f < faceCells; ++f) {
    if (RealFace(a, f, &A, &B, &C)) printf("%d\t%d\t%d\n", number[A], number[B], number[C]);
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) Error("usage : voxlabel directory nameFile rangeList");
  const int64_t m = CollectPlaneHulls(argv[1], argv[2], argv[3], kPlanesCHULL3, T);
  if (m == 0) return FinishOutput();

  const CHULL3_Workspace w = AllocatePlaneHullArrays(m);
  const CHULL3_Args &a = w.args;
  for (int v = 0; v < kSampleValues; ++v) {
    if (T[v].total == 0) continue;
    const int n = PlaneValueHull(T[v], a);
    PrintHull(v, n, a);
  }
  return FinishOutput();
}
