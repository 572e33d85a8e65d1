// pixrim: the vertices of the 2D hull of all selected pixels of one image.
#include <cstdio>
#include <cstdlib>

#include "allocate.h"
#include "imaging.h"

namespace {

unsigned char object[65536];

int *NewChain(int height) { return static_cast<int *>(Allocate(static_cast<size_t>(height) + 1, sizeof(int))); }

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) Error("usage : pixrim orgTIFF rangeList");
  int width, height;
  ImageRows rows;
  ReadImageFile(argv[1], &width, &height, nullptr, &rows, nullptr);
  RangeList(argv[2], 65535, object);

  int *LX = NewChain(height), *LY = NewChain(height);
  int *RX = NewChain(height), *RY = NewChain(height);
  int lastL = -1, lastR = -1;
  for (int r = 0; r < height; ++r) {
    const uint16_t *row = rows[r];
    int a = 0;
    while (a < width && !object[row[a]]) ++a;
    if (a == width) continue;
    int b = width - 1;
    while (!object[row[b]]) --b;
    if (lastL < 0) {
      LX[0] = LX[1] = a;
      LY[0] = r;
      LY[1] = r + 1;
      RX[0] = RX[1] = -b;
      RY[0] = r;
      RY[1] = r + 1;
      lastL = lastR = 1;
    } else {
      lastL = Append(lastL, LX, LY, a, r);
      lastR = Append(lastR, RX, RY, -b, r);
    }
  }

  if (lastL < 0) {
    printf("0\n");
    return FinishOutput();
  }
  printf("%d\n", lastL + lastR + 2);
  for (int k = 0; k <= lastL; ++k) printf("%d\t%d\n", LX[k], LY[k]);
  for (int k = lastR; k >= 0; --k) printf("%d\t%d\n", 1 - RX[k], RY[k]);
  return FinishOutput();
}
