#include "plane_scan.h"

#include <cstdlib>
#include <cstring>

#include "allocation.h"

namespace {

// True when one of the 8 bytes at a or at b is set.
bool WordSet(const unsigned char *a, const unsigned char *b) {
  uint64_t x, y;
  memcpy(&x, a, sizeof x);
  memcpy(&y, b, sizeof y);
  return (x | y) != 0;
}

}  // namespace

void StartStackScan(StackScan &scan, char **paths, int nx, int ny, int N, const unsigned char *table,
                    const char *message) {
  scan.paths = paths;
  scan.nx = nx;
  scan.ny = ny;
  scan.N = N;
  scan.table = table;
  scan.span = SelectedSpan(table);
  const size_t width = static_cast<size_t>(nx), height = static_cast<size_t>(ny);
  const size_t pixels = SizeProduct(width, height);
  scan.mask = AllocateArray<unsigned char>(pixels, message);
  scan.selection = AllocateArray<unsigned char>(width, message);
  scan.frame = AllocateArray<uint16_t *>(height, message);
  scan.samples = AllocateArray<uint16_t>(pixels, message);
  // A chain of the frame's rows holds at most one vertex per row and one more.
  CornerChainPair &c = scan.chains;
  c.LX = AllocateArray<int>(height + 1, message);
  c.LY = AllocateArray<int>(height + 1, message);
  c.RX = AllocateArray<int>(height + 1, message);
  c.RY = AllocateArray<int>(height + 1, message);
  ClearChainPair(c);
  for (size_t r = 0; r < height; ++r) scan.frame[r] = scan.samples + r * width;
  memset(scan.mask, 0, pixels);
}

const CornerChainPair &ScanStackPlane(StackScan &scan, int s) {
  const int nx = scan.nx, ny = scan.ny;
  CornerChainPair &c = scan.chains;
  ClearChainPair(c);
  if (s < scan.N) {
    // The union of the previous slice (the mask) and this one, row by row;
    // then the mask takes this slice's row.
    ReadSliceImage(scan.paths[s], nx, ny, scan.frame);
    for (int r = 0; r < ny; ++r) {
      unsigned char *m = scan.mask + static_cast<size_t>(r) * nx;
      SelectRow(scan.frame[r], nx, scan.table, scan.span, scan.selection);
      int x0, x1;
      if (RowUnionExtent(m, scan.selection, nx, x0, x1)) AddChainRow(c, r, x0, x1);
      memcpy(m, scan.selection, static_cast<size_t>(nx));
    }
  } else {
    // Behind the last slice: its selection alone.
    for (int r = 0; r < ny; ++r) {
      const unsigned char *m = scan.mask + static_cast<size_t>(r) * nx;
      int x0, x1;
      if (RowUnionExtent(m, m, nx, x0, x1)) AddChainRow(c, r, x0, x1);
    }
  }
  return c;
}

void EndStackScan(StackScan &scan) {
  CornerChainPair &c = scan.chains;
  free(c.LX);
  free(c.LY);
  free(c.RX);
  free(c.RY);
  free(scan.samples);
  free(scan.frame);
  free(scan.selection);
  free(scan.mask);
}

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
