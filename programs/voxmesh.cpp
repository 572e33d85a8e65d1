// voxmesh: the convex hull of all selected voxels of a slice stack as a
// binary STL mesh, on the CH3D engine.
#include <cstdint>
#include <cstdlib>

#include "allocation.h"
#include "ch3d.h"
#include "imaging.h"
#include "plane_scan.h"
#include "mesh_files.h"

namespace {

unsigned char table[65536];

const char kMemory[] = "memory allocation error.";

// One plane's points: the right chain top to bottom (x = 1 - X), then the
// left chain bottom to top.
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
  for (int j = 0; j <= c.lastR; ++j, ++k) {
    plane.X[k] = 1 - c.RX[j];
    plane.Y[k] = c.RY[j];
  }
  for (int i = c.lastL; i >= 0; --i, ++k) {
    plane.X[k] = c.LX[i];
    plane.Y[k] = c.LY[i];
  }
}


// Every plane's points, collected slice by slice: slice s's selection goes
// to mask[s % 2], and a plane between two slices is the union of both masks.
// Returns their total number.
uint64_t CollectPlanes(char **paths, int nx, int ny, int N, PlanePoints *planes) {
  const SampleSpan span = SelectedSpan(table);
  size_t pixels;
  if (__builtin_mul_overflow(static_cast<size_t>(nx), static_cast<size_t>(ny), &pixels)) Error(kMemory);
  unsigned char *mask[2] = {AllocateArray<unsigned char>(pixels), AllocateArray<unsigned char>(pixels)};
  ImageRows frame = AllocateArray<uint16_t *>(ny);
  uint16_t *samples = AllocateArray<uint16_t>(pixels);
  for (int r = 0; r < ny; ++r) frame[r] = samples + static_cast<size_t>(r) * nx;
  CornerChainPair chains;
  if (!NewPlaneChains(chains, ny)) Error(kMemory);

  uint64_t total = 0;
  for (int s = 0; s <= N; ++s) {
    const unsigned char *front, *back;
    if (s < N) {
      ReadSliceImage(paths[s], nx, ny, frame);
      unsigned char *m = mask[s % 2];
      for (int r = 0; r < ny; ++r) SelectRow(frame[r], nx, table, span, m + static_cast<size_t>(r) * nx);
      front = s == 0 ? m : mask[(s + 1) % 2];
      back = m;
    } else {
      front = back = mask[(N - 1) % 2];
    }
    ScanMaskPair(chains, front, back, nx, ny);
    KeepPlane(chains, planes[s]);
    total += planes[s].count;
  }
  FreePlaneChains(chains);
  free(samples);
  free(frame);
  free(mask[0]);
  free(mask[1]);
  return total;
}

// The hull of all planes' points on the engine, whose context it returns.
CH3D_Context *Hull(PlanePoints *planes, int N, uint64_t total) {
  // A count beyond 32 bits is no less out of the engine's range.
  CH3D_Context *context = InitCH3D(total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total));
  uint32_t next = 0;
  for (int s = 0; s <= N; ++s) {
    const PlanePoints &plane = planes[s];
    // Reversed: the left chain top to bottom, then the right chain bottom to top.
    for (int k = plane.count - 1; k >= 0; --k, ++next) {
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
