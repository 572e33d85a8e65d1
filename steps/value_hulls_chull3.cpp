/*
 * Sizes one CHULL3 workspace for a run's largest value, then loads each value's merged plane
 * points into it and runs chull3.
 */
#include "value_hulls_chull3.h"

#include <cstdint>

#include "chull3.h"
#include "imaging.h"

// For m = 5, K = 11.
int64_t PlaneHullArraySize(int64_t m) { return 2 * m + 1; }

CHULL3_Workspace AllocatePlaneHullArrays(int64_t m) {
  CHULL3_Workspace w;
  if (!CHULL3_AllocateWorkspace(PlaneHullArraySize(m), &w)) Error("no allocatable memory for 3D convex hull.");
  return w;
}

int PlaneValueHull(const PlaneHullList &list, const CHULL3_Args &a) {
  const int n = MergePlanePoints(list, a.X, a.Y, a.Z, a.NAME);
  *a.NOFP = n;
  a.IHULL[0] = n + 1;
  chull3(a);
  return n;
}
