/*
 * Allocates, fills and frees one plane's corner chains. ScanMaskPair restarts the pair, then hands
 * AddRow, in increasing row order, each row's first and last column where either mask is nonzero.
 */
#include "plane_chains.h"

#include <cstdlib>

#include "imaging.h"

bool NewPlaneChains(PlaneChains &chains, int ny) {
  const size_t bytes = (static_cast<size_t>(ny) + 1) * sizeof(int);
  chains.LX = static_cast<int *>(malloc(bytes));
  chains.LY = static_cast<int *>(malloc(bytes));
  chains.RX = static_cast<int *>(malloc(bytes));
  chains.RY = static_cast<int *>(malloc(bytes));
  // Runs even when an allocation failed; the caller must check the result before using the chains.
  StartPlane(chains);
  return chains.LX != nullptr && chains.LY != nullptr && chains.RX != nullptr &&
         chains.RY != nullptr;
}

void FreePlaneChains(PlaneChains &chains) {
  free(chains.LX);
  free(chains.LY);
  free(chains.RX);
  free(chains.RY);
  chains.LX = chains.LY = chains.RX = chains.RY = nullptr;
}

void AddRow(PlaneChains &chains, int r, int x0, int x1) {
  // The first object row starts both chains by hand with two vertices, its top and bottom corners
  // at y = r and r + 1; later rows go through Append.
  if (chains.Ll < 0) {
    chains.LX[0] = chains.LX[1] = x0;
    chains.RX[0] = chains.RX[1] = -x1;
    chains.LY[0] = chains.RY[0] = r;
    chains.LY[1] = chains.RY[1] = r + 1;
    chains.Ll = chains.Lr = 1;
    return;
  }
  chains.Ll = Append(chains.Ll, chains.LX, chains.LY, x0, r);
  chains.Lr = Append(chains.Lr, chains.RX, chains.RY, -x1, r);
}

void ScanMaskPair(PlaneChains &chains, const unsigned char *a, const unsigned char *b, int nx,
                  int ny) {
  StartPlane(chains);
  for (int r = 0; r < ny; ++r) {
    const unsigned char *ra = a + static_cast<size_t>(r) * nx;
    const unsigned char *rb = b + static_cast<size_t>(r) * nx;
    int x0 = 0;
    while (x0 < nx && (ra[x0] | rb[x0]) == 0) ++x0;
    if (x0 == nx) continue;
    int x1 = nx - 1;
    while ((ra[x1] | rb[x1]) == 0) --x1;
    AddRow(chains, r, x0, x1);
  }
}
