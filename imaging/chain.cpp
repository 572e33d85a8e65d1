#include "imaging.h"

namespace {

// Vertex k is no longer strictly convex with respect to (qx, qy) when it lies
// on or to the right of the line from vertex k-1 to that point.  The products
// are formed in 64 bits so that frames beyond 2^31 samples stay exact.
bool Removed(const int *X, const int *Y, int k, int qx, int qy) {
  return int64_t{X[k - 1] - qx} * (Y[k] - qy) >= int64_t{X[k] - qx} * (Y[k - 1] - qy);
}

}  // namespace

int Append(int last, int *X, int *Y, int x, int y) {
  int j = last;
  while (j >= 1 && Removed(X, Y, j, x, y)) --j;
  X[j + 1] = x;
  Y[j + 1] = y;
  // The lower corner lies straight below (x, y), so (x, y) is strictly convex
  // exactly when it lies strictly left of the last kept vertex.
  if (j < 0 || x < X[j]) {
    X[j + 2] = x;
    Y[j + 2] = y + 1;
    return j + 2;
  }
  int m = j;
  while (m >= 1 && Removed(X, Y, m, x, y + 1)) --m;
  X[m + 1] = x;
  Y[m + 1] = y + 1;
  return m + 1;
}
