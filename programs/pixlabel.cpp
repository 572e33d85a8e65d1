// pixlabel: the vertices of the 2D hull of every selected sample value of
// one image, in ascending order of value.
#include <cstdio>
#include <cstdlib>

#include "allocation.h"
#include "imaging.h"
#include "value_rows.h"

namespace {

unsigned char object[65536];  // the range table
int L[65536];                 // first column of a value in the current row; width when unmet
int R[65536];                 // last column of a value in the current row
CornerChainPair *T[65536];    // a value's hull, null until it first occurs
uint16_t S[65536];            // values met in the current row, in order of first meeting

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) Error("usage : pixlabel TIFF rangeList");
  int width, height;
  ImageRows rows;
  ReadImageFile(argv[1], &width, &height, nullptr, &rows, nullptr);
  RangeList(argv[2], 65535, object);

  ForEachRowValue(rows, width, height, object, L, R, S, [height](uint16_t v, int r, int first, int last) {
    CornerChainPair *h = T[v];
    if (h == nullptr) {
      size_t n = static_cast<size_t>(height - r) + 1;
      h = AllocateArray<CornerChainPair>(1);
      *h = {AllocateArray<int>(n), AllocateArray<int>(n), AllocateArray<int>(n), AllocateArray<int>(n), -1, -1};
      T[v] = h;
    }
    AddChainRow(*h, r, first, last);
  });

  for (int v = 0; v < 65536; ++v) {
    const CornerChainPair *h = T[v];
    if (h == nullptr) continue;
    printf("%d\t%d\n", v, h->lastL + h->lastR + 2);
    ForEachRingVertex(*h, [](int x, int y) { printf("%d\t%d\n", x, y); });
  }
  return FinishOutput();
}
