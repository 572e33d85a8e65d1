#include "point_hull.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "allocation.h"
#include "imaging.h"

CHULL3_Workspace HullOfPoints(int *X, int *Y, int *Z, size_t NOFP, const char *message) {
  if (NOFP >= static_cast<size_t>(INT_MAX)) Error(message);
  // The points shrink to their size first, so that the workspace is the
  // only large allocation beside them.
  X = ResizeArray(X, NOFP, message);
  Y = ResizeArray(Y, NOFP, message);
  Z = ResizeArray(Z, NOFP, message);
  CHULL3_Workspace w;
  if (!CHULL3_AllocateWorkspace(static_cast<long long>(NOFP) + 1, &w)) Error(message);
  const CHULL3_Args &a = w.args;
  memcpy(a.X, X, NOFP * sizeof *X);
  memcpy(a.Y, Y, NOFP * sizeof *Y);
  memcpy(a.Z, Z, NOFP * sizeof *Z);
  free(X);
  free(Y);
  free(Z);
  const int n = static_cast<int>(NOFP);
  for (int i = 0; i < n; ++i) a.NAME[i] = i;
  *a.NOFP = n;
  a.IHULL[0] = n + 1;
  chull3(a);
  return w;
}
