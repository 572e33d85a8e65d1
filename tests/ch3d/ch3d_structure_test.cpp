// The winged-edge structure CH3D leaves in its context, checked by the
// engine-neutral structural checker on random and degenerate point sets,
// coordinates near the int32 limits included.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "ch3d.h"
#include "ch3d_support.h"
#include "hull_check.h"

namespace {

using ch3dtest::Point;

// Copies the context's winged-edge state into the checker's form. Coordinates come from pts, not
// from the context. Vertices, faces and edges are the first NALLV, NALLF and NALLE list entries,
// and FEDGE spans all MAXF cells. VEDGE is read only for listed vertices and stays -1 elsewhere.
// All MAXE edge cells are copied, listed or not, so the checker reads V1, V2, F1, F2 and W1 to W4
// by cell number.
hullcheck::WingedHull FromContext(const CH3D_Context* ctx, const std::vector<Point>& pts) {
  hullcheck::WingedHull h;
  for (const Point& p : pts) {
    h.x.push_back(p.x);
    h.y.push_back(p.y);
    h.z.push_back(p.z);
  }
  h.vertices.assign(ctx->VLIST, ctx->VLIST + ctx->NALLV);
  h.faces.assign(ctx->FLIST, ctx->FLIST + ctx->NALLF);
  h.edges.assign(ctx->ELIST, ctx->ELIST + ctx->NALLE);
  h.fedge.assign(ctx->FEDGE, ctx->FEDGE + ctx->MAXF);
  h.vedge.assign(pts.size(), -1);
  for (int v : h.vertices) h.vedge[v] = ctx->VEDGE[v];
  h.cell.resize(ctx->MAXE);
  for (uint32_t e = 0; e < ctx->MAXE; ++e)
    h.cell[e] = {ctx->V1[e], ctx->V2[e], ctx->F1[e], ctx->F2[e],
                 ctx->W1[e], ctx->W2[e], ctx->W3[e], ctx->W4[e]};
  return h;
}

struct SetKind {
  const char* name;
  std::vector<Point> (*make)(std::mt19937& rng, int n);
};

// The last kind shifts a size-3 voxel grid, whose offsets run 0 to 3, so that x and z end at most
// at INT32_MAX and y starts at INT32_MIN.
const SetKind kKinds[] = {
    {"random", [](std::mt19937& r, int n) { return ch3dtest::RandomPoints(r, n, -1000, 1000); }},
    {"random int32", [](std::mt19937& r, int n) {
       return ch3dtest::RandomPoints(r, n, INT32_MIN, INT32_MAX);
     }},
    {"voxel corners", [](std::mt19937& r, int n) { return ch3dtest::VoxelCorners(r, n, 4); }},
    {"coplanar", [](std::mt19937& r, int n) { return ch3dtest::Coplanar(r, n, 30); }},
    {"collinear", [](std::mt19937& r, int n) { return ch3dtest::Collinear(r, n, 30); }},
    {"repeated", [](std::mt19937& r, int n) { return ch3dtest::Repeated(r, n, 4, 10); }},
    {"near the int32 limits", [](std::mt19937& r, int n) { return ch3dtest::NearLimits(r, n, 2); }},
    {"voxel corners at the int32 limits", [](std::mt19937& r, int n) {
       std::vector<Point> p = ch3dtest::VoxelCorners(r, n, 3);
       for (Point& q : p) q = {INT32_MAX - 3 + q.x, INT32_MIN + q.y, INT32_MAX - 3 + q.z};
       return p;
     }},
};

// Each CH3D call has to work over whatever state the previous set left in the shared context, and
// no n exceeds its capacity of 700. Sets below 20 points run six times and larger ones twice. Both
// the structural and the geometric checker must return an empty string.
TEST(Ch3dStructure, EveryHullPassesTheChecker) {
  std::mt19937 rng(1234);
  const uint32_t cap = 700;
  CH3D_Context* ctx = InitCH3D(cap);  // one context for all, as the programs do
  for (const SetKind& kind : kKinds) {
    for (int n : {4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 23, 40, 97, 300, 700}) {
      for (int rep = 0; rep < (n < 20 ? 6 : 2); ++rep) {
        const std::vector<Point> pts = kind.make(rng, n);
        ch3dtest::Fill(ctx, pts);
        CH3D(ctx, static_cast<uint32_t>(n), 0);
        ASSERT_EQ(hullcheck::CheckHull(FromContext(ctx, pts)), "")
            << kind.name << ", " << n << " points";
        ASSERT_EQ(ch3dtest::CheckGeometry(pts, ch3dtest::Capture(ctx)), "")
            << kind.name << ", " << n << " points";
      }
    }
  }
  TermCH3D(ctx);
}

}  // namespace
