// voxbox: voxbox_f on the hull engine CH3D.  For every selected sample value
// of a slice stack, the convex hull of its voxels and four boxes around it:
// two about the normal of the face over which the hull is lowest, two about
// the hull's diameter.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "ch3d.h"
#include "box_fitting.h"
#include "imaging.h"
#include "value_hulls_ch3d.h"

namespace {

PlaneHullList T[kSampleValues];
BoxRecord box;
double *U;  // the projections' first coordinates, in the context's EINDEX
double *V;  // their second coordinates, in the context's ELIST

// The face of minimum width: its inward unit normal u, its level d0, the
// level hi of the vertex farthest above it, and the hull's height H there.
struct LowFace {
  double H, ux, uy, uz, d0, hi;
};

LowFace LowestFace(const CH3D_Context *c) {
  const int *X = c->X, *Y = c->Y, *Z = c->Z, *list = c->VLIST;
  const int nv = static_cast<int>(c->NOFV);
  LowFace best{0, 0, 0, 0, 0, 0};
  for (int k = 0; k < static_cast<int>(c->NOFF); ++k) {
    int corner[3];
    CH3D_f2p(c, k, corner);
    const int A = corner[0], B = corner[1], C = corner[2];
    // (C - A) x (B - A) points into the hull.  Exact in 64 bits whatever
    // the coordinates.
    const int64_t px = int64_t{X[C]} - X[A], py = int64_t{Y[C]} - Y[A], pz = int64_t{Z[C]} - Z[A];
    const int64_t qx = int64_t{X[B]} - X[A], qy = int64_t{Y[B]} - Y[A], qz = int64_t{Z[B]} - Z[A];
    const double fx = static_cast<double>(py * qz - pz * qy), fy = static_cast<double>(pz * qx - px * qz),
                 fz = static_cast<double>(px * qy - py * qx);
    const double len = sqrt(fx * fx + fy * fy + fz * fz);
    const double ux = fx / len, uy = fy / len, uz = fz / len;
    const double d0 = ux * X[A] + uy * Y[A] + uz * Z[A];
    double hi = d0;
    for (int i = 0; i < nv; ++i) {
      const int p = list[i];
      const double level = ux * X[p] + uy * Y[p] + uz * Z[p];
      if (level > hi) hi = level;
    }
    if (k == 0 || hi - d0 < best.H) best = LowFace{hi - d0, ux, uy, uz, d0, hi};
  }
  return best;
}

// Prints the four blocks of the value whose hull the context holds.
void PrintBoxes(const CH3D_Context *c, int *J) {
  const int *X = c->X, *Y = c->Y, *Z = c->Z, *list = c->VLIST;
  const int nv = static_cast<int>(c->NOFV);
  const BoxScratch work{U, V, c->SNEXT, J};

  const LowFace f = LowestFace(c);
  CH_MM(nv, X, Y, Z, list, work, f.ux, f.uy, f.uz, f.d0, f.hi, CH_MM_TOLERANCE, box);
  PrintFaceBlocks(f.H, box);

  int p, q;
  const double D = sqrt(Diameter(nv, X, Y, Z, list, &p, &q));
  const double ax = (X[q] - X[p]) / D, ay = (Y[q] - Y[p]) / D, az = (Z[q] - Z[p]) / D;
  const double d0 = ax * X[p] + ay * Y[p] + az * Z[p];
  const double d1 = ax * X[q] + ay * Y[q] + az * Z[q];
  CH_MM(nv, X, Y, Z, list, work, ax, ay, az, d0, d1, CH_MM_TOLERANCE, box);
  PrintDiameterBlocks(D, box);
}

// An int array's storage from its first 8-byte boundary on, read as doubles.
double *AsDoubles(int32_t *a) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(a);
  return reinterpret_cast<double *>((at + alignof(double) - 1) & ~(uintptr_t{alignof(double)} - 1));
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) Error("usage : voxbox directory nameFile rangeList");
  const int64_t m = CollectPlaneHulls(argv[1], argv[2], argv[3], kPlanesCH3D, T);
  if (m == 0) return FinishOutput();

  CH3D_Context *context = InitPlaneContext(m);
  // Once a value's hull has been read, the box fitting works in the
  // context's edge lists and silhouette ring, which CH3D writes before it
  // reads them: 2 x m doubles fit in each edge list (5 x m ints) even after
  // rounding up to a double's alignment, and SNEXT holds the m sorted
  // indices.  The chains can need 2 x m ints, more than SPREV has, so they
  // get room of their own.
  U = AsDoubles(context->EINDEX);
  V = AsDoubles(context->ELIST);
  int *J = static_cast<int *>(malloc(2 * static_cast<size_t>(m) * sizeof(int)));
  if (J == nullptr) Error("memory allocation error.");
  for (int v = 0; v < kSampleValues; ++v) {
    if (T[v].total == 0) continue;
    printf("%lu\n", static_cast<unsigned long>(v));
    PlaneValueHullCH3D(T[v], context);
    PrintBoxes(context, J);
  }
  TermCH3D(context);
  return FinishOutput();
}
