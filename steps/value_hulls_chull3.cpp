#include <climits>
#include <cstdint>
#include <cstdlib>

#include "chull3.h"
#include "imaging.h"
#include "value_planes.h"

namespace {

const char kNoHullMemory[] = "no allocatable memory for 3D convex hull.";

int *HullArray(int64_t entries) {
  int *a = static_cast<int *>(malloc(static_cast<size_t>(entries) * sizeof(int)));
  if (a == nullptr) Error(kNoHullMemory);
  return a;
}

}  // namespace

int64_t PlaneHullArraySize(int64_t m) { return 2 * m + 1; }

void AllocatePlaneHullArrays(int64_t m, CHULL3_Args *a) {
  const int64_t K = PlaneHullArraySize(m);
  // The engine numbers its edge cells with ints.
  if (K > INT_MAX / CHULL3_EDGES_PER_V) Error(kNoHullMemory);
  const int64_t F = CHULL3_FACES_PER_V * K, E = CHULL3_EDGES_PER_V * K;
  a->NOFP = HullArray(1);
  a->IHULL = HullArray(CHULL3_IHULL_WORDS);
  a->X = HullArray(K);
  a->Y = HullArray(K);
  a->Z = HullArray(K);
  a->NAME = HullArray(K);
  a->VEDGE = HullArray(K);
  a->FEDGE = HullArray(F);
  a->V1 = HullArray(E);
  a->V2 = HullArray(E);
  a->F1 = HullArray(E);
  a->F2 = HullArray(E);
  a->W1 = HullArray(E);
  a->W2 = HullArray(E);
  a->W3 = HullArray(E);
  a->W4 = HullArray(E);
  a->GROUP = HullArray(K);
  a->ORDER = HullArray(K);
  a->VNEXT = HullArray(K);
  a->VPREV = HullArray(K);
  a->SNEXT = HullArray(K);
  a->SPREV = HullArray(K);
  a->EMARK = HullArray(E);
  a->ESTACK = HullArray(E);
  a->FMARK = HullArray(F);
  a->FSTACK = HullArray(F);
}

int PlaneValueHull(const PlaneHullList &list, const CHULL3_Args &a) {
  const int n = MergePlanePoints(list, a.X, a.Y, a.Z, a.NAME);
  *a.NOFP = n;
  a.IHULL[0] = n + 1;
  chull3(a);
  return n;
}
