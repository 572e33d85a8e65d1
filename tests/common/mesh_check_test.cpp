/*
 * Exercises meshcheck on the cube [0,2]³ and on a variant whose top side leaves a T-junction. The
 * tests confirm that a correct hull passes and that each kind of broken mesh is rejected.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mesh_check.h"

using meshcheck::P;
using meshcheck::Tri;

namespace {

// Splits quad abcd into triangles abc and acd, keeping the quad's orientation.
void Quad(std::vector<Tri> &tris, P a, P b, P c, P d) {
  tris.push_back({a, b, c});
  tris.push_back({a, c, d});
}

// The cube [0, 2]^3, every side counter-clockwise from outside; with split,
// the top side is triangulated through the midpoint of one of its edges,
// which leaves a T-junction on the neighbouring side.
std::vector<Tri> Cube(bool split = false) {
  std::vector<Tri> t;
  Quad(t, {0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0});
  if (split) {
    // m is the midpoint of the top edge from (0,0,2) to (2,0,2). The y = 0 side still uses that
    // edge whole, so CheckClosed must split it at m.
    const P m{1, 0, 2};
    t.push_back({P{0, 0, 2}, m, P{0, 2, 2}});
    t.push_back({m, P{2, 0, 2}, P{2, 2, 2}});
    t.push_back({m, P{2, 2, 2}, P{0, 2, 2}});
  } else {
    Quad(t, {0, 0, 2}, {2, 0, 2}, {2, 2, 2}, {0, 2, 2});
  }
  Quad(t, {0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2});
  Quad(t, {0, 2, 0}, {0, 2, 2}, {2, 2, 2}, {2, 2, 0});
  Quad(t, {0, 0, 0}, {0, 0, 2}, {0, 2, 2}, {0, 2, 0});
  Quad(t, {2, 0, 0}, {2, 2, 0}, {2, 2, 2}, {2, 0, 2});
  return t;
}

std::vector<P> Corners() {
  std::vector<P> c;
  for (int k = 0; k < 8; ++k) c.push_back({2 * (k & 1), 2 * (k >> 1 & 1), 2 * (k >> 2)});
  return c;
}

TEST(MeshCheck, CubeIsTheHullOfItsCorners) {
  for (bool split : {false, true}) {
    std::vector<P> points = Corners();
    // With split, m is a vertex of the mesh, so CheckVerticesAmong needs it among the points.
    if (split) points.push_back({1, 0, 2});
    EXPECT_EQ(meshcheck::CheckHullOf(Cube(split), points), "") << split;
    // Both triangulations enclose the same cube: 6 × 2³ = 48.
    EXPECT_EQ(meshcheck::SixVolume(Cube(split)), 48);
  }
}

TEST(MeshCheck, ClosedFindsEveryFault) {
  struct Case {
    const char *what;
    std::vector<Tri> tris;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  {
    auto t = Cube();
    // t[3] is the second top triangle; swapping two of its corners reverses its orientation.
    std::swap(t[3][1], t[3][2]);
    cases.push_back({"one triangle flipped", t});
  }
  {
    auto t = Cube();
    t.pop_back();
    cases.push_back({"one triangle missing", t});
  }
  {
    auto t = Cube();
    t.push_back(t[0]);
    cases.push_back({"one triangle twice", t});
  }
  {
    auto t = Cube();
    t.push_back({P{0, 0, 0}, P{1, 1, 1}, P{2, 2, 2}});
    cases.push_back({"a triangle of zero area", t});
  }
  {
    auto t = Cube(true);
    // The three split-top triangles are t[2], t[3] and t[4]; t[3] is m, (2,0,2), (2,2,2).
    t.erase(t.begin() + 3);  // one of the three triangles through the midpoint
    cases.push_back({"a hole next to a T-junction", t});
  }
  {
    auto t = Cube(true);
    // Moved to (1,0,3), the point is no longer on the y = 0 side's edge, so Inside rejects it.
    // That edge stays whole, and the pieces that end at the moved point have no opposites.
    t[2][1] = {1, 0, 3};  // the "midpoint" off the neighbouring edge
    t[3][0] = {1, 0, 3};
    t[4][0] = {1, 0, 3};
    cases.push_back({"a vertex off the edge it should split", t});
  }
  for (const Case &c : cases) EXPECT_NE(meshcheck::CheckClosed(c.tris), "") << c.what;
}

TEST(MeshCheck, ContainsAndVertices) {
  const auto cube = Cube();
  std::vector<P> points = Corners();
  points.push_back({1, 1, 1});
  // A point on a side gives equality in the plane test and is accepted.
  points.push_back({2, 1, 1});  // on a side
  EXPECT_EQ(meshcheck::CheckContains(cube, points), "");
  points.push_back({3, 1, 1});
  EXPECT_NE(meshcheck::CheckContains(cube, points), "");
  points.push_back({1, 1, -1});
  // Only (1,1,-1) is passed here; it lies below the bottom side z = 0.
  EXPECT_NE(meshcheck::CheckContains(cube, {{1, 1, -1}}), "");

  // The points still include all eight corners, so the extra, non-vertex points do not matter to
  // this check.
  EXPECT_EQ(meshcheck::CheckVerticesAmong(cube, points), "");
  std::vector<P> seven = Corners();
  seven.pop_back();
  EXPECT_NE(meshcheck::CheckVerticesAmong(cube, seven), "");
  // With corner (2,2,2) missing, CheckClosed passes and CheckVerticesAmong is the step that fails.
  EXPECT_NE(meshcheck::CheckHullOf(cube, seven), "");
}

TEST(MeshCheck, VoxelCorners) {
  // Two voxels side by side and one apart: 12 + 8 distinct corners.
  const auto corners = meshcheck::VoxelCorners(
      4, 2, 1, [](int x, int y, int) { return y == 0 && (x == 0 || x == 1 || x == 3); });
  // Two adjacent voxels have 8 + 8 − 4 shared = 12 corners, and the separate voxel adds 8, giving
  // 20.
  ASSERT_EQ(corners.size(), 20u);
  EXPECT_EQ(corners.front(), (P{0, 0, 0}));
  EXPECT_EQ(corners.back(), (P{4, 1, 1}));
}

}  // namespace
