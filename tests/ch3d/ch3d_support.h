// Helpers for the CH3D tests: point sets, running the engine into plain
// records, and exact references computed with 128-bit integers.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ch3d.h"
#include "ch3d_internal.h"

namespace ch3dtest {

struct Point {
  int32_t x, y, z;
};

// Everything a caller can read back from one CH3D call.
struct HullResult {
  uint32_t nofv = 0, nofe = 0, noff = 0, nallv = 0, nalle = 0, nallf = 0;
  std::vector<int> vlist, vindex, elist, eindex, flist, findex;
  std::vector<std::vector<int>> faces;  // CH3D_f2p for every listed face
};

// Copies the points into the context and runs CH3D with NAMED 0.
void Fill(CH3D_Context* ctx, const std::vector<Point>& pts);
HullResult Capture(const CH3D_Context* ctx);
HullResult Compute(const std::vector<Point>& pts);
// The same with the engine's arithmetic forced.
HullResult ComputeWith(const std::vector<Point>& pts, ch3d_internal::Arithmetic arithmetic);
// An empty string when two results agree in every count, list, index and
// face; else the name of the first part that differs.
std::string FirstDifference(const HullResult& a, const HullResult& b);

// Exact references.
int Sign(__int128 v);
// Sign of det[q1-q0; q2-q0; q3-q0].
int RefOrient3(const Point& q0, const Point& q1, const Point& q2, const Point& q3);
// Sign of (b-a) x (c-a) in the pair (P, Q) = coordinates pa, pb, ...
int RefOrient2(int64_t pa, int64_t qa, int64_t pb, int64_t qb, int64_t pc, int64_t qc);
// Whether three points are collinear in space.
bool Collinear(const Point& a, const Point& b, const Point& c);

// An empty string when every face of non-zero area has all points on or
// behind its plane, the faces past NOFF are truly of zero area, the
// vertex list holds exactly the corners of the listed faces (those of
// non-zero-area faces first) and the index arrays invert the lists; else
// the first violation.  With a closed surface (the structural checker)
// this makes the faces the boundary of the convex hull.
std::string CheckGeometry(const std::vector<Point>& pts, const HullResult& h);

// Six times the volume of the solid bounded by the faces of non-zero area.
__int128 SixVolume(const std::vector<Point>& pts, const HullResult& h);

// Point-set generators.
std::vector<Point> RandomPoints(std::mt19937& rng, int n, int32_t lo, int32_t hi);
// Corners of random voxels of a small box, as the programs collect them:
// many coplanar and collinear points.
std::vector<Point> VoxelCorners(std::mt19937& rng, int n, int size);
std::vector<Point> Coplanar(std::mt19937& rng, int n, int32_t range);
std::vector<Point> Collinear(std::mt19937& rng, int n, int32_t range);
std::vector<Point> Repeated(std::mt19937& rng, int n, int distinct, int32_t range);
// A degenerate cluster of n voxel corners in the box from `at` to at + 4,
// `at` itself among them, and four points `far` away from it: every axis
// spans exactly `far`.
std::vector<Point> ClusterWithFarPoints(std::mt19937& rng, int n, Point at, int64_t far);
// Points near the corners of the int32 cube.
std::vector<Point> NearLimits(std::mt19937& rng, int n, int32_t spread);

}  // namespace ch3dtest
