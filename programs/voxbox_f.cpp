// voxbox_f: for every selected sample value of a slice stack, the convex
// hull of its voxels and four boxes around it.  Two boxes stand on the hull
// face over which the hull is lowest and reach across the hull along that
// face's normal; two lie along the hull's diameter.  Each value prints its
// number, then four blocks of three lengths and the corners o, and the three
// corners next to it.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "box_fitting.h"
#include "chull3.h"
#include "hull_faces.h"
#include "imaging.h"
#include "value_hulls_chull3.h"

namespace {

PlaneHullList T[kSampleValues];
BoxRecord box;

// The face of minimum width: its outward unit normal u, its level d0, the
// level d1 of the vertex farthest below it, and the hull's height H there.
struct LowFace {
  double H, ux, uy, uz, d0, d1;
};

LowFace LowestFace(int nv, const CHULL3_Args &a) {
  const int *list = a.NAME;
  const int faceCells = FaceCells(a);
  LowFace best{0, 0, 0, 0, 0, 0};
  int examined = 0;
  for (int f = 0; f < faceCells; ++f) {
    int A, B, C;
    if (!RealFace(a, f, &A, &B, &C)) continue;
    // (C - A) x (C - B) = (B - A) x (C - A): the outward normal, exact.
    const int64_t px = a.X[C] - a.X[A], py = a.Y[C] - a.Y[A], pz = a.Z[C] - a.Z[A];
    const int64_t qx = a.X[C] - a.X[B], qy = a.Y[C] - a.Y[B], qz = a.Z[C] - a.Z[B];
    const int64_t nx = py * qz - pz * qy, ny = pz * qx - px * qz, nz = px * qy - py * qx;
    const double fx = static_cast<double>(nx), fy = static_cast<double>(ny), fz = static_cast<double>(nz);
    const double len = sqrt((fx * fx + fy * fy) + fz * fz);
    const double ux = fx / len, uy = fy / len, uz = fz / len;
    const double d0 = ux * a.X[C] + uy * a.Y[C] + uz * a.Z[C];
    double height = 0, d1 = d0;
    for (int i = 0; i < nv; ++i) {
      const int p = list[i];
      const double level = ux * a.X[p] + uy * a.Y[p] + uz * a.Z[p];
      if (fabs(level - d0) > height) {
        height = fabs(level - d0);
        d1 = level;
      }
    }
    if (examined++ == 0 || height < best.H) best = LowFace{height, ux, uy, uz, d0, d1};
  }
  return best;
}

// Prints the four blocks of the value whose n points and hull a holds.
void PrintBoxes(int n, const CHULL3_Args &a, const BoxScratch &work) {
  // The hull vertices in ascending point number, into NAME, which the engine
  // no longer needs.
  const int *VUSED = a.SNEXT;
  int *list = a.NAME;
  int nv = 0;
  for (int i = 0; i < n + 1; ++i)
    if (VUSED[i] != 0) list[nv++] = i;

  const LowFace f = LowestFace(nv, a);
  CH_MM(nv, a.X, a.Y, a.Z, list, work, f.ux, f.uy, f.uz, f.d0, f.d1, CH_MM_TOLERANCE_F, box);
  PrintFaceBlocks(f.H, box);

  int p, q;
  const double D = sqrt(Diameter(nv, a.X, a.Y, a.Z, list, &p, &q));
  const double ax = (a.X[q] - a.X[p]) / D, ay = (a.Y[q] - a.Y[p]) / D, az = (a.Z[q] - a.Z[p]) / D;
  const double d0 = ax * a.X[p] + ay * a.Y[p] + az * a.Z[p];
  const double d1 = ax * a.X[q] + ay * a.Y[q] + az * a.Z[q];
  CH_MM(nv, a.X, a.Y, a.Z, list, work, ax, ay, az, d0, d1, CH_MM_TOLERANCE_F, box);
  PrintDiameterBlocks(D, box);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) Error("usage : voxbox directory nameFile rangeList");
  const int64_t m = CollectPlaneHulls(argv[1], argv[2], argv[3], kPlanesCHULL3, T);
  if (m == 0) return FinishOutput();

  const CHULL3_Workspace w = AllocatePlaneHullArrays(m);
  const CHULL3_Args &a = w.args;
  // Once a value's hull has been read, the box fitting works in the
  // engine's scratch: the projections in its two real arrays (2 x m of them
  // fit easily), the sorted indices and the chains in its ints.  The next
  // chull3 call writes them before it reads them.
  const CHULL3_Scratch scratch = CHULL3_WorkspaceScratch(w);
  const BoxScratch work{scratch.reals[0], scratch.reals[1], scratch.ints, scratch.ints + m};
  for (int v = 0; v < kSampleValues; ++v) {
    if (T[v].total == 0) continue;
    printf("%d\n", v);
    const int n = PlaneValueHull(T[v], a);
    PrintBoxes(n, a, work);
  }
  return FinishOutput();
}
