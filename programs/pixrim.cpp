// pixrim: the vertices of the 2D hull of all selected pixels of one image.
#include <cstdio>
#include <cstdlib>

#include "allocation.h"
#include "imaging.h"

namespace {

unsigned char object[65536];

int *NewChain(int height) { return AllocateArray<int>(static_cast<size_t>(height) + 1); }

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) Error("usage : pixrim orgTIFF rangeList");
  int width, height;
  ImageRows rows;
  ReadImageFile(argv[1], &width, &height, nullptr, &rows, nullptr);
  RangeList(argv[2], 65535, object);

  CornerChainPair hull{NewChain(height), NewChain(height), NewChain(height), NewChain(height), -1, -1};
  for (int r = 0; r < height; ++r) {
    const uint16_t *row = rows[r];
    int a = 0;
    while (a < width && !object[row[a]]) ++a;
    if (a == width) continue;
    // The leftward scan needs no bound: column a holds a selected pixel, so it stops at a at the
    // latest.
    int b = width - 1;
    while (!object[row[b]]) --b;
    AddChainRow(hull, r, a, b);
  }

  // lastL stays -1 when no row held a selected pixel; the hull then has zero vertices and none are
  // listed.
  if (hull.lastL < 0) {
    printf("0\n");
    return FinishOutput();
  }
  // Each chain holds its last index plus one vertices, hence the + 2.
  printf("%d\n", hull.lastL + hull.lastR + 2);
  ForEachRingVertex(hull, [](int x, int y) { printf("%d\t%d\n", x, y); });
  return FinishOutput();
}
