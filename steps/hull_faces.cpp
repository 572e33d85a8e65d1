#include "hull_faces.h"

#include <cstdint>

namespace {

// A 1-based view of one of chull3's result arrays, for the engine's face
// query, which only reads through it.
CHULL3_Vec View(const int *a) { return CHULL3_Vec{const_cast<int *>(a)}; }

}  // namespace

int FV3(const int *X, const int *Y, const int *Z, const int *FEDGE, const int *V1, const int *V2,
        const int *F1, const int *W1, const int *W3, int f, int *A, int *B, int *C) {
  // The face query reads FEDGE, V1, V2, F1, W1 and W3 only; the other
  // arrays stay out of reach.
  const CHULL3_Cells cells{View(nullptr), View(nullptr), View(FEDGE), View(V1),     View(V2),     View(F1),
                           View(nullptr), View(W1),      View(nullptr), View(W3), View(nullptr)};
  int P[3];
  VONF3(f + 1, P, cells);
  *A = P[0] - 1;
  *B = P[1] - 1;
  *C = P[2] - 1;
  // (A - C) x (B - C) is zero exactly when the corners are collinear.
  const int64_t ux = X[*A] - X[*C], uy = Y[*A] - Y[*C], uz = Z[*A] - Z[*C];
  const int64_t wx = X[*B] - X[*C], wy = Y[*B] - Y[*C], wz = Z[*B] - Z[*C];
  if (ux * wy != uy * wx) return 1;
  if (uz * wx != ux * wz) return 1;
  if (uy * wz != uz * wy) return 1;
  return 0;
}

int FaceCells(const CHULL3_Args &hull) { return CHULL3_FACES_PER_V * hull.IHULL[0]; }

bool RealFace(const CHULL3_Args &hull, int f, int *A, int *B, int *C) {
  return hull.FMARK[f] != 0 && FV3(hull.X, hull.Y, hull.Z, hull.FEDGE, hull.V1, hull.V2, hull.F1, hull.W1,
                                   hull.W3, f, A, B, C) == 1;
}
