#include "plane_scan.h"

#include <cstdlib>

bool NewPlaneChains(CornerChainPair &chains, int ny) {
  const size_t bytes = (static_cast<size_t>(ny) + 1) * sizeof(int);
  chains.LX = static_cast<int *>(malloc(bytes));
  chains.LY = static_cast<int *>(malloc(bytes));
  chains.RX = static_cast<int *>(malloc(bytes));
  chains.RY = static_cast<int *>(malloc(bytes));
  ClearChainPair(chains);
  return chains.LX != nullptr && chains.LY != nullptr && chains.RX != nullptr && chains.RY != nullptr;
}

void FreePlaneChains(CornerChainPair &chains) {
  free(chains.LX);
  free(chains.LY);
  free(chains.RX);
  free(chains.RY);
  chains.LX = chains.LY = chains.RX = chains.RY = nullptr;
}

void ScanMaskPair(CornerChainPair &chains, const unsigned char *a, const unsigned char *b, int nx, int ny) {
  ClearChainPair(chains);
  for (int r = 0; r < ny; ++r) {
    const unsigned char *ra = a + static_cast<size_t>(r) * nx;
    const unsigned char *rb = b + static_cast<size_t>(r) * nx;
    int x0 = 0;
    while (x0 < nx && (ra[x0] | rb[x0]) == 0) ++x0;
    if (x0 == nx) continue;
    int x1 = nx - 1;
    while ((ra[x1] | rb[x1]) == 0) --x1;
    AddChainRow(chains, r, x0, x1);
  }
}
