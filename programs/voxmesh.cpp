// voxmesh: the convex hull of all selected voxels of a slice stack as a
// binary STL mesh, on the CH3D engine.
#include <cstdint>
#include <cstdlib>

#include "allocation.h"
#include "ch3d.h"
#include "imaging.h"
#include "mesh_files.h"
#include "plane_scan.h"

namespace {

unsigned char table[65536];

// One plane's points once around its polygon: the left chain top to bottom,
// then the right chain bottom to top (x = 1 - X).
struct PlanePoints {
  int count;
  int *X, *Y;
};

void KeepPlane(const CornerChainPair &c, PlanePoints &plane) {
  plane.count = 0;
  if (c.lastL < 0) return;
  plane.count = c.lastL + c.lastR + 2;
  plane.X = AllocateArray<int>(plane.count);
  plane.Y = AllocateArray<int>(plane.count);
  int k = 0;
  ForEachRingVertex(c, [&](int x, int y) {
    plane.X[k] = x;
    plane.Y[k] = y;
    ++k;
  });
}

// Every plane's points, collected slice by slice.  Returns their total number.
uint64_t CollectPlanes(char **paths, int nx, int ny, int N, PlanePoints *planes) {
  StackScan scan;
  StartStackScan(scan, paths, nx, ny, N, table, kAllocationError);
  uint64_t total = 0;
  for (int s = 0; s <= N; ++s) {
    KeepPlane(ScanStackPlane(scan, s), planes[s]);
    total += planes[s].count;
  }
  EndStackScan(scan);
  return total;
}

// The hull of all planes' points on the engine, whose context it returns.
CH3D_Context *Hull(PlanePoints *planes, int N, uint64_t total) {
  // A count beyond 32 bits is no less out of the engine's range.
  CH3D_Context *context = InitCH3D(total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total));
  uint32_t next = 0;
  for (int s = 0; s <= N; ++s) {
    const PlanePoints &plane = planes[s];
    for (int k = 0; k < plane.count; ++k, ++next) {
      context->X[next] = plane.X[k];
      context->Y[next] = plane.Y[k];
      context->Z[next] = s;
    }
    if (plane.count > 0) {
      free(plane.X);
      free(plane.Y);
    }
  }
  free(planes);
  CH3D(context, next, 0);
  return context;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 5) Error("usage : voxmesh directory nameFile rangeList STL");
  int nx, ny, N;
  char **paths = CheckSliceImages(argv[1], argv[2], &nx, &ny, &N, nullptr);
  RangeList(argv[3], 65535, table);
  PlanePoints *planes = AllocateArray<PlanePoints>(static_cast<size_t>(N) + 1);
  const uint64_t total = CollectPlanes(paths, nx, ny, N, planes);
  CH3D_Context *context = Hull(planes, N, total);

  FILE *out = OpenOutput(argv[4]);
  PutSTLHead(out, context->NOFF);
  int P[3];
  for (uint32_t k = 0; k < context->NOFF; ++k) {
    CH3D_f2p(context, static_cast<int>(k), P);
    PutSTLFacet(out, context->X, context->Y, context->Z, P[0], P[1], P[2]);
  }
  CloseOutput(out);
  TermCH3D(context);
  return 0;
}
