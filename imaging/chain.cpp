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

bool AddChainRow(CornerChainPair &pair, int r, int first, int last) {
  if (pair.lastL < 0) {
    pair.LX[0] = pair.LX[1] = first;
    pair.RX[0] = pair.RX[1] = -last;
    pair.LY[0] = pair.RY[0] = r;
    pair.LY[1] = pair.RY[1] = r + 1;
    pair.lastL = pair.lastR = 1;
    return false;
  }
  pair.lastL = Append(pair.lastL, pair.LX, pair.LY, first, r);
  pair.lastR = Append(pair.lastR, pair.RX, pair.RY, -last, r);
  return true;
}

int MergeChainPair(const CornerChainPair &pair, int z, int *X, int *Y, int *Z) {
  int n = 0, i = 0, j = 0;
  if (pair.lastL < 0) return 0;
  while (i <= pair.lastL || j <= pair.lastR) {
    if (j > pair.lastR || (i <= pair.lastL && pair.LY[i] <= pair.RY[j])) {
      X[n] = pair.LX[i];
      Y[n] = pair.LY[i];
      ++i;
    } else {
      X[n] = 1 - pair.RX[j];
      Y[n] = pair.RY[j];
      ++j;
    }
    Z[n] = z;
    ++n;
  }
  return n;
}
