// CH3D against CHULL3 on the same point sets: the same hull solid, that is
// the same corners of faces of non-zero area and the same volume.  Both
// engines break ties by the same perturbation ordered by the same keys, so
// their triangulations of flat sides agree as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ch3d.h"
#include "ch3d_internal.h"
#include "ch3d_support.h"
#include "chull3.h"
#include "hull_check.h"
#include "pointsets.h"

namespace {

using ch3dtest::Point;

// Solid holds what both engines must agree on. The sets make the comparison ignore the order in
// which each engine lists its faces and the corner each face starts at.
struct Solid {
  std::set<int> corners;                 // corners of faces of non-zero area
  std::set<std::array<int, 3>> faces;    // those faces, rotated to their smallest corner
  // Six times the hull's signed volume, summed over one tetrahedron per face. Coordinate
  // differences of int32 values fit in int64, but a product of three of them can reach about 2^96,
  // so the sum is kept in __int128.
  __int128 sixVolume = 0;
  std::string check;                     // structural checker's verdict
};

void AddFace(Solid& s, const std::vector<Point>& pts, const int q[3]) {
  // A face whose three corners are collinear has zero area, so it adds no corner, no face and no
  // volume; only faces of non-zero area are compared.
  if (ch3dtest::Collinear(pts[q[0]], pts[q[1]], pts[q[2]])) return;
  // A cyclic rotation to the smallest corner keeps the face's orientation. For example, q = {7, 2,
  // 5} gives m = 1 and stores {2, 5, 7}.
  const int m = static_cast<int>(std::min_element(q, q + 3) - q);
  s.faces.insert({q[m], q[(m + 1) % 3], q[(m + 2) % 3]});
  for (int i = 0; i < 3; ++i) s.corners.insert(q[i]);
  // Over a closed surface, the summed tetrahedron volumes are the same for any fixed apex, so
  // pts[0] serves as the apex for both engines.
  const Point& o = pts[0];
  const Point &a = pts[q[0]], &b = pts[q[1]], &c = pts[q[2]];
  const __int128 ax = int64_t{a.x} - o.x, ay = int64_t{a.y} - o.y, az = int64_t{a.z} - o.z;
  const __int128 bx = int64_t{b.x} - o.x, by = int64_t{b.y} - o.y, bz = int64_t{b.z} - o.z;
  const __int128 cx = int64_t{c.x} - o.x, cy = int64_t{c.y} - o.y, cz = int64_t{c.z} - o.z;
  // This is the determinant of the rows a-o, b-o and c-o.
  s.sixVolume += ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx);
}

Solid RunCh3d(const std::vector<Point>& pts) {
  // The faces are taken from all nallf faces CH3D lists; AddFace drops those of zero area.
  const ch3dtest::HullResult h = ch3dtest::Compute(pts);
  Solid s;
  for (uint32_t k = 0; k < h.nallf; ++k) {
    const int q[3] = {h.faces[k][0], h.faces[k][1], h.faces[k][2]};
    AddFace(s, pts, q);
  }
  // The structural check is stored here and asserted empty in ExpectSameSolid before any field is
  // compared.
  s.check = ch3dtest::CheckGeometry(pts, h);
  return s;
}

// CHULL3 counts from 1 and needs one spare point cell.
Solid RunChull3(const std::vector<Point>& pts) {
  int n = static_cast<int>(pts.size());
  // maxv leaves one cell beyond the n points, and the face and edge capacities scale with it
  // through CHULL3's per-vertex constants.
  const int maxv = n + 1, maxf = CHULL3_FACES_PER_V * maxv, maxe = CHULL3_EDGES_PER_V * maxv;
  std::vector<int> X(maxv), Y(maxv), Z(maxv), NAME(maxv), IHULL(9), VEDGE(maxv), FEDGE(maxf);
  // There are eight parallel arrays, one per link slot of an edge cell. They are copied into
  // hullcheck::Edge below in the same order.
  std::vector<std::vector<int>> e(8, std::vector<int>(maxe));
  std::vector<int> GROUP(maxv), ORDER(maxv), VNEXT(maxv), VPREV(maxv), SNEXT(maxv), SPREV(maxv);
  std::vector<int> EMARK(maxe), ESTACK(maxe), FMARK(maxf), FSTACK(maxf);
  for (int i = 0; i < n; ++i) {
    X[i] = pts[i].x;
    Y[i] = pts[i].y;
    Z[i] = pts[i].z;
    // NAME runs 1..n because CHULL3 counts from 1.
    NAME[i] = i + 1;
  }
  IHULL[0] = maxv;
  chull3(n, X.data(), Y.data(), Z.data(), NAME.data(), IHULL.data(), VEDGE.data(), FEDGE.data(),
         e[0].data(), e[1].data(), e[2].data(), e[3].data(), e[4].data(), e[5].data(),
         e[6].data(), e[7].data(), GROUP.data(), ORDER.data(), VNEXT.data(), VPREV.data(),
         SNEXT.data(), SPREV.data(), EMARK.data(), ESTACK.data(), FMARK.data(), FSTACK.data());

  hullcheck::WingedHull w;
  for (const Point& p : pts) {
    w.x.push_back(p.x);
    w.y.push_back(p.y);
    w.z.push_back(p.z);
  }
  for (int v = 0; v < n; ++v)
    if (SNEXT[v]) w.vertices.push_back(v);  // VUSED
  w.vedge.assign(n, -1);
  // The link values are 1-based, so subtracting 1 turns them into 0-based indices and turns a 0
  // link into -1.
  for (int v : w.vertices) w.vedge[v] = VEDGE[v] - 1;
  for (int f = 0; f < maxf; ++f)
    if (FMARK[f]) w.faces.push_back(f);  // FUSED
  w.fedge.assign(maxf, -1);
  for (int f : w.faces) w.fedge[f] = FEDGE[f] - 1;
  // Edge cells with no EMARK entry keep all eight links at -1.
  w.cell.assign(maxe, hullcheck::Edge{-1, -1, -1, -1, -1, -1, -1, -1});
  for (int k = 0; k < maxe; ++k) {
    if (!EMARK[k]) continue;  // EUSED
    w.edges.push_back(k);
    w.cell[k] = {e[0][k] - 1, e[1][k] - 1, e[2][k] - 1, e[3][k] - 1,
                 e[4][k] - 1, e[5][k] - 1, e[6][k] - 1, e[7][k] - 1};
  }
  Solid s;
  s.check = hullcheck::CheckHull(w);
  // A hull that fails the check returns without faces, and the ASSERT on b.check reports it.
  if (!s.check.empty()) return s;
  for (int f : w.faces) {
    int q[3];
    // The three corners of face f are read from the winged structure and then counted exactly as
    // CH3D's faces are.
    hullcheck::FaceVertices(w, f, q);
    AddFace(s, pts, q);
  }
  return s;
}

std::vector<Point> FromPointSet(const pointsets::Points& p) {
  std::vector<Point> out;
  for (int i = 0; i < p.size(); ++i) out.push_back({p.x[i], p.y[i], p.z[i]});
  return out;
}

// The two ASSERTs stop the comparison when either structure is broken, so set differences are only
// reported for well-formed hulls.
void ExpectSameSolid(const std::vector<Point>& pts, const std::string& what) {
  const Solid a = RunCh3d(pts);
  const Solid b = RunChull3(pts);
  ASSERT_EQ(a.check, "") << what << " (CH3D)";
  ASSERT_EQ(b.check, "") << what << " (CHULL3)";
  EXPECT_EQ(a.corners, b.corners) << what;
  EXPECT_TRUE(a.sixVolume == b.sixVolume) << what;
  EXPECT_EQ(a.faces, b.faces) << what;
}

TEST(Ch3dCrossEngine, RandomAndDegenerateSets) {
  // A fixed seed makes every set, and any failure, reproducible.
  std::mt19937 rng(77);
  const int32_t limit = CHULL3_MAX_COORD;
  for (int n : {6, 7, 8, 9, 10, 11, 12, 13, 20, 57, 200, 1000}) {
    for (int rep = 0; rep < 3; ++rep) {
      ExpectSameSolid(ch3dtest::RandomPoints(rng, n, -100, 100), "random");
      // Coordinates up to CHULL3_MAX_COORD stay inside the range CHULL3 accepts.
      ExpectSameSolid(ch3dtest::RandomPoints(rng, n, -limit, limit), "random, CHULL3's range");
      ExpectSameSolid(ch3dtest::VoxelCorners(rng, n, 5), "voxel corners");
      ExpectSameSolid(ch3dtest::Coplanar(rng, n, 40), "coplanar");
      ExpectSameSolid(ch3dtest::Repeated(rng, n, 5, 20), "repeated");
      ExpectSameSolid(ch3dtest::Collinear(rng, n, 30), "collinear");
    }
  }
}

TEST(Ch3dCrossEngine, SetsAtTheBoundOfTheNarrowArithmetic) {
  // Spans just under, at and one past the bound of CH3D's int64 signs,
  // small and large coordinates mixed in one set.
  std::mt19937 rng(17);
  const int64_t bound = ch3d_internal::kNarrowSpan;
  // The second centre places the cluster at large coordinates, so the far points mix small and
  // large values at each span.
  for (const Point at : {Point{0, 0, 0}, Point{-200000000, 5, 100000000}})
    for (int64_t far : {bound - 1, bound, bound + 1})
      for (int n : {9, 40, 300, 2000})
        ExpectSameSolid(ch3dtest::ClusterWithFarPoints(rng, n, at, far),
                        "span " + std::to_string(far) + ", n " + std::to_string(n));
}

TEST(Ch3dCrossEngine, VoxelObjectsAsTheProgramsCollectThem) {
  ExpectSameSolid(FromPointSet(pointsets::BallCorners(9)), "ball of radius 9");
  ExpectSameSolid(FromPointSet(pointsets::BallCorners(6, false)), "ball, every row end");
  ExpectSameSolid(FromPointSet(pointsets::BoxCorners(5, 4, 3)), "box");
  ExpectSameSolid(FromPointSet(pointsets::BoxCorners(3, 3, 2, false)), "box, every row end");
  std::mt19937 rng(5);
  for (int rep = 0; rep < 6; ++rep) {
    const int nx = 6, ny = 5, nz = 4;
    std::vector<char> on(nx * ny * nz);
    // Each voxel is switched on with probability about one third.
    for (char& c : on) c = rng() % 3 == 0;
    const pointsets::Points p = pointsets::GridCorners(nx, ny, nz, on);
    // Sets with fewer than six corners are skipped.
    if (p.size() >= 6) ExpectSameSolid(FromPointSet(p), "random voxels");
  }
}

}  // namespace
