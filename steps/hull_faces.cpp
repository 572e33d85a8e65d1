#include "hull_faces.h"

#include <cstdint>

int FV3(const int *X, const int *Y, const int *Z, const int *FEDGE, const int *V1, const int *V2,
        const int *F1, const int *W1, const int *W3, int f, int *A, int *B, int *C) {
  const int e = FEDGE[f] - 1;
  int next;
  if (F1[e] == f + 1) {
    *A = V2[e] - 1;
    *B = V1[e] - 1;
    next = W1[e] - 1;
  } else {
    *A = V1[e] - 1;
    *B = V2[e] - 1;
    next = W3[e] - 1;
  }
  *C = F1[next] == f + 1 ? V1[next] - 1 : V2[next] - 1;
  // (A - C) x (B - C) is zero exactly when the corners are collinear.
  const int64_t ux = X[*A] - X[*C], uy = Y[*A] - Y[*C], uz = Z[*A] - Z[*C];
  const int64_t wx = X[*B] - X[*C], wy = Y[*B] - Y[*C], wz = Z[*B] - Z[*C];
  if (ux * wy != uy * wx) return 1;
  if (uz * wx != ux * wz) return 1;
  if (uy * wz != uz * wy) return 1;
  return 0;
}
