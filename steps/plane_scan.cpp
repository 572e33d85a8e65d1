#include "plane_scan.h"

#include <cstdlib>
#include <cstring>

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

namespace {

// True when one of the 8 bytes at a or at b is set.
bool WordSet(const unsigned char *a, const unsigned char *b) {
  uint64_t x, y;
  memcpy(&x, a, sizeof x);
  memcpy(&y, b, sizeof y);
  return (x | y) != 0;
}

}  // namespace

void SelectRow(const uint16_t *row, int nx, const unsigned char *table, SampleSpan span,
               unsigned char *out) {
  int c = 0;
  for (; c + kSpanBlock <= nx; c += kSpanBlock) {
    if (span.dense) {
      SpanBytes(row + c, span, out + c);
    } else if (!BlockMayHold(row + c, span)) {
      memset(out + c, 0, kSpanBlock);
    } else {
      for (int k = c; k < c + kSpanBlock; ++k) out[k] = table[row[k]] != 0;
    }
  }
  for (; c < nx; ++c) out[c] = table[row[c]] != 0;
}

bool RowUnionExtent(const unsigned char *a, const unsigned char *b, int nx, int &x0, int &x1) {
  // Whole words first from either end, then single bytes.
  int first = 0;
  while (first + 8 <= nx && !WordSet(a + first, b + first)) first += 8;
  while (first < nx && (a[first] | b[first]) == 0) ++first;
  if (first == nx) return false;
  int end = nx;
  while (end - 8 > first && !WordSet(a + end - 8, b + end - 8)) end -= 8;
  while ((a[end - 1] | b[end - 1]) == 0) --end;
  x0 = first;
  x1 = end - 1;
  return true;
}

void ScanMaskPair(CornerChainPair &chains, const unsigned char *a, const unsigned char *b, int nx, int ny) {
  ClearChainPair(chains);
  for (int r = 0; r < ny; ++r) {
    const size_t at = static_cast<size_t>(r) * nx;
    int x0, x1;
    if (RowUnionExtent(a + at, b + at, nx, x0, x1)) AddChainRow(chains, r, x0, x1);
  }
}
