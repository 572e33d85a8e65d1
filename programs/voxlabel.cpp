// voxlabel: the convex hull of the voxels of every selected sample value of
// a slice stack, computed by CH3D and printed per value as text: a count
// line (value, number of vertices, number of faces), the vertices of the
// faces of non-zero area, then those faces as 0-based numbers into that
// value's vertex list, counter-clockwise seen from outside.
#include <cstdio>

#include "ch3d.h"
#include "imaging.h"
#include "value_hulls_ch3d.h"

namespace {

PlaneHullList T[kSampleValues];

// Prints the block of value v from the hull the context holds.
void PrintHull(unsigned long v, const CH3D_Context *ctx) {
  printf("%lu\t%lu\t%lu\n", v, static_cast<unsigned long>(ctx->NOFV),
         static_cast<unsigned long>(ctx->NOFF));
  for (uint32_t i = 0; i < ctx->NOFV; ++i) {
    const int p = ctx->VLIST[i];
    printf("%d\t%d\t%d\n", ctx->X[p], ctx->Y[p], ctx->Z[p]);
  }
  for (uint32_t k = 0; k < ctx->NOFF; ++k) {
    int P[3];
    CH3D_f2p(ctx, static_cast<int>(k), P);
    printf("%lu\t%lu\t%lu\n", static_cast<unsigned long>(ctx->VINDEX[P[0]]),
           static_cast<unsigned long>(ctx->VINDEX[P[1]]),
           static_cast<unsigned long>(ctx->VINDEX[P[2]]));
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) Error("usage : voxlabel directory nameFile rangeList");
  const int64_t m = CollectPlaneHulls(argv[1], argv[2], argv[3], kPlanesCH3D, T);
  if (m == 0) return FinishOutput();

  CH3D_Context *context = InitPlaneContext(m);
  for (int v = 0; v < kSampleValues; ++v) {
    if (T[v].total == 0) continue;
    PlaneValueHullCH3D(T[v], context);
    PrintHull(static_cast<unsigned long>(v), context);
  }
  TermCH3D(context);
  return FinishOutput();
}
