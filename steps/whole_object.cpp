#include "whole_object.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "allocation.h"
#include "hull_faces.h"
#include "imaging.h"
#include "plane_scan.h"
#include "point_hull.h"
#include "sample_span.h"

namespace {

unsigned char table[65536];

const char kPointsMemory[] = "no allocatable memory for sampling points.";
const char kHullMemory[] = "no allocatable memory for convex hull.";

// a * b, or SIZE_MAX when that cannot be represented.
size_t Product(size_t a, size_t b) {
  size_t p;
  return __builtin_mul_overflow(a, b, &p) ? SIZE_MAX : p;
}

// The points of the whole object, appended plane by plane.
struct Points {
  int *X, *Y, *Z;
  size_t NOFP;
};

void MergePlane(const CornerChainPair &c, int z, Points &p) {
  p.NOFP += static_cast<size_t>(MergeChainPair(c, z, p.X + p.NOFP, p.Y + p.NOFP, p.Z + p.NOFP));
}

// The plane in front of a slice just read into frame: its rows are the union
// of the previous slice (mask) and this one (selected into row, nx bytes);
// then the mask takes this slice's selection.
void ScanSlice(CornerChainPair &c, ImageRows frame, unsigned char *mask, unsigned char *row,
               int nx, int ny, SampleSpan span) {
  ClearChainPair(c);
  for (int r = 0; r < ny; ++r) {
    unsigned char *m = mask + static_cast<size_t>(r) * nx;
    SelectRow(frame[r], nx, table, span, row);
    int x0, x1;
    if (RowUnionExtent(m, row, nx, x0, x1)) AddChainRow(c, r, x0, x1);
    memcpy(m, row, static_cast<size_t>(nx));
  }
}

}  // namespace

CHULL3_Args WholeObjectHull(const char *directory, const char *nameFile, const char *rangeList) {
  int nx, ny, N;
  char **paths = CheckSliceImages(directory, nameFile, &nx, &ny, &N, nullptr);
  RangeList(rangeList, 65535, table);
  const SampleSpan span = SelectedSpan(table);

  const size_t pixels = Product(static_cast<size_t>(nx), static_cast<size_t>(ny));
  unsigned char *mask = static_cast<unsigned char *>(Allocate(pixels, 1, kPointsMemory));
  unsigned char *selection =
      static_cast<unsigned char *>(Allocate(static_cast<size_t>(nx), 1, kPointsMemory));
  ImageRows frame = static_cast<ImageRows>(Allocate(static_cast<size_t>(ny), sizeof(uint16_t *),
                                                    kPointsMemory));
  uint16_t *samples = static_cast<uint16_t *>(Allocate(pixels, sizeof(uint16_t), kPointsMemory));
  CornerChainPair chains;
  if (!NewPlaneChains(chains, ny)) Error(kPointsMemory);
  const size_t capacity =
      Product(Product(2, static_cast<size_t>(ny) + 1), static_cast<size_t>(N) + 1);
  Points p;
  p.X = static_cast<int *>(Allocate(capacity, sizeof(int), kPointsMemory));
  p.Y = static_cast<int *>(Allocate(capacity, sizeof(int), kPointsMemory));
  p.Z = static_cast<int *>(Allocate(capacity, sizeof(int), kPointsMemory));
  p.NOFP = 0;
  for (int r = 0; r < ny; ++r) frame[r] = samples + static_cast<size_t>(r) * nx;
  for (size_t k = 0; k < pixels; ++k) mask[k] = 0;

  for (int s = 0; s < N; ++s) {
    ReadSliceImage(paths[s], nx, ny, frame);
    ScanSlice(chains, frame, mask, selection, nx, ny, span);
    MergePlane(chains, s, p);
  }
  ScanMaskPair(chains, mask, mask, nx, ny);
  MergePlane(chains, N, p);

  if (p.NOFP == 0) Error("no object.");
  FreePlaneChains(chains);
  free(samples);
  free(frame);
  free(selection);
  free(mask);

  return HullOfPoints(p.X, p.Y, p.Z, p.NOFP, kHullMemory).args;
}

int FaceCells(const CHULL3_Args &hull) { return CHULL3_FACES_PER_V * hull.IHULL[0]; }

bool RealFace(const CHULL3_Args &hull, int f, int *A, int *B, int *C) {
  return hull.FMARK[f] != 0 && FV3(hull.X, hull.Y, hull.Z, hull.FEDGE, hull.V1, hull.V2,
                                   hull.F1, hull.W1, hull.W3, f, A, B, C) == 1;
}
