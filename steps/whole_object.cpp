/*
 * Computes the convex hull of every selected voxel in a slice stack: the plane scan hands over
 * each plane's two corner chains in turn, their vertices are appended to one point set sized for
 * the worst case, and HullOfPoints builds the hull from it. The scan's buffers are freed before
 * the hull's workspace is allocated.
 */
#include "whole_object.h"

#include <cstddef>

#include "allocation.h"
#include "imaging.h"
#include "plane_scan.h"
#include "point_hull.h"

namespace {

unsigned char table[65536];

const char kPointsMemory[] = "no allocatable memory for sampling points.";
const char kHullMemory[] = "no allocatable memory for convex hull.";

// The points of the whole object, appended plane by plane.
struct Points {
  int *X, *Y, *Z;
  size_t NOFP;
};

void MergePlane(const CornerChainPair &c, int z, Points &p) {
  p.NOFP += static_cast<size_t>(MergeChainPair(c, z, p.X + p.NOFP, p.Y + p.NOFP, p.Z + p.NOFP));
}

}  // namespace

CHULL3_Args WholeObjectHull(const char *directory, const char *nameFile, const char *rangeList) {
  int nx, ny, N;
  char **paths = CheckSliceImages(directory, nameFile, &nx, &ny, &N, nullptr);
  RangeList(rangeList, 65535, table);

  StackScan scan;
  StartStackScan(scan, paths, nx, ny, N, table, kPointsMemory);
  // Each plane has two chains of at most ny + 1 vertices.
  const size_t capacity =
      SizeProduct(SizeProduct(2, static_cast<size_t>(ny) + 1), static_cast<size_t>(N) + 1);
  Points p;
  p.X = AllocateArray<int>(capacity, kPointsMemory);
  p.Y = AllocateArray<int>(capacity, kPointsMemory);
  p.Z = AllocateArray<int>(capacity, kPointsMemory);
  p.NOFP = 0;
  // Plane N reads no slice and takes the last slice's selection alone, so N slices give N + 1
  // planes.
  for (int s = 0; s <= N; ++s) MergePlane(ScanStackPlane(scan, s), s, p);

  if (p.NOFP == 0) Error("no object.");
  EndStackScan(scan);

  return HullOfPoints(p.X, p.Y, p.Z, p.NOFP, kHullMemory).args;
}
