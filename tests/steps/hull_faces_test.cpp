// The faces of a chull3 hull as the programs read them: the corner rule on
// hand-made cells in each of its four cases, the exact area test on
// triangles whose cross product has a single non-zero component (one of
// them 2^32, which 32-bit products lose), and on real hulls every cell in
// use and of non-zero area kept, counter-clockwise from outside, and
// together enclosing the hull's volume.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "chull3.h"
#include "hull_faces.h"

namespace {

using P3 = std::array<long long, 3>;

// Face cell f (0-based) of a hand-made result: its FEDGE edge 1 and the
// edge 2 after it on the face run around the points 0, 1, 2 counter-
// clockwise; point 3 and edge 3 are decoys that a wrong wing or a wrong
// face number reaches.  Every other face cell names edge 3.
struct Cells {
  std::vector<int> FEDGE = std::vector<int>(4, 3);
  std::vector<int> V1 = {0, 0, 4}, V2 = {0, 0, 4}, F1 = {0, 0, 9}, W1 = {0, 0, 3}, W3 = {0, 0, 3};
  Cells(int f, bool firstOnF1, bool nextOnF1) {
    const int face = f + 1;
    FEDGE[f] = 1;
    // On F1 an edge runs from V2 to V1 around the face, on F2 from V1 to V2.
    F1[0] = firstOnF1 ? face : 9;
    V1[0] = firstOnF1 ? 2 : 1;
    V2[0] = firstOnF1 ? 1 : 2;
    (firstOnF1 ? W1 : W3)[0] = 2;
    F1[1] = nextOnF1 ? face : 9;
    V1[1] = nextOnF1 ? 3 : 2;
    V2[1] = nextOnF1 ? 2 : 3;
  }
};

struct Corners {
  int result, A, B, C;
  bool operator==(const Corners &o) const { return result == o.result && A == o.A && B == o.B && C == o.C; }
};
std::ostream &operator<<(std::ostream &os, const Corners &c) {
  return os << c.result << ": " << c.A << " " << c.B << " " << c.C;
}

Corners Read(const Cells &cells, int f, const std::array<P3, 4> &points) {
  int X[4], Y[4], Z[4];
  for (int i = 0; i < 4; ++i) {
    X[i] = static_cast<int>(points[i][0]);
    Y[i] = static_cast<int>(points[i][1]);
    Z[i] = static_cast<int>(points[i][2]);
  }
  Corners c{-1, -1, -1, -1};
  c.result = FV3(X, Y, Z, cells.FEDGE.data(), cells.V1.data(), cells.V2.data(), cells.F1.data(), cells.W1.data(),
                 cells.W3.data(), f, &c.A, &c.B, &c.C);
  return c;
}

const P3 kDecoy = {5, 7, 11};

TEST(FV3, CornersFollowTheFaceRuleInEachCase) {
  const std::array<P3, 4> points = {P3{0, 0, 0}, P3{1, 0, 0}, P3{0, 1, 0}, kDecoy};
  for (int f : {0, 2})
    for (bool firstOnF1 : {true, false})
      for (bool nextOnF1 : {true, false}) {
        const Cells cells(f, firstOnF1, nextOnF1);
        EXPECT_EQ(Read(cells, f, points), (Corners{1, 0, 1, 2}))
            << "cell " << f << ", face " << (firstOnF1 ? "F1" : "F2") << " of its edge and "
            << (nextOnF1 ? "F1" : "F2") << " of the next";
      }
}

struct AreaCase {
  const char *name;
  P3 a, b, c;
  int result;
};

TEST(FV3, AreaTestIsExact) {
  const long long M = CHULL3_MAX_COORD, K = 65536;
  const AreaCase cases[] = {
      {"in a plane z = const", {0, 0, 4}, {3, 0, 4}, {0, 2, 4}, 1},
      {"in a plane y = const (collinear in two projections)", {0, 4, 0}, {3, 4, 0}, {0, 4, 2}, 1},
      {"in a plane x = const", {4, 0, 0}, {4, 3, 0}, {4, 0, 2}, 1},
      {"a z component of 2^32", {0, 0, 0}, {K, 0, 0}, {0, K, 0}, 1},
      {"a y component of 2^32", {0, 0, 0}, {K, 0, 0}, {0, 0, K}, 1},
      {"an x component of 2^32", {0, 0, 0}, {0, K, 0}, {0, 0, K}, 1},
      {"the widest coordinates", {-M, -M, -M}, {M, -M, M}, {M, M, -M}, 1},
      {"collinear", {0, 0, 0}, {1, 2, 3}, {2, 4, 6}, 0},
      {"collinear across the widest coordinates", {-M, -M, -M}, {0, 0, 0}, {M, M, M}, 0},
      {"collinear off the origin", {7, -3, 5}, {9, 1, 4}, {13, 9, 2}, 0},
      {"two corners the same", {2, 3, 4}, {8, 1, 0}, {2, 3, 4}, 0},
  };
  for (const AreaCase &c : cases) {
    const Cells cells(0, true, false);
    EXPECT_EQ(Read(cells, 0, {c.a, c.b, c.c, kDecoy}), (Corners{c.result, 0, 1, 2})) << c.name;
  }
}

// chull3 on a point set, in a workspace of its own.
struct Hull {
  CHULL3_Workspace w;
  explicit Hull(const std::vector<P3> &points) {
    const int n = static_cast<int>(points.size());
    EXPECT_TRUE(CHULL3_AllocateWorkspace(n + 1, &w));
    const CHULL3_Args &a = w.args;
    for (int i = 0; i < n; ++i) {
      a.X[i] = static_cast<int>(points[i][0]);
      a.Y[i] = static_cast<int>(points[i][1]);
      a.Z[i] = static_cast<int>(points[i][2]);
      a.NAME[i] = i;
    }
    *a.NOFP = n;
    a.IHULL[0] = n + 1;
    chull3(a);
  }
  ~Hull() { CHULL3_FreeWorkspace(&w); }
};

P3 Minus(const P3 &a, const P3 &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
P3 Cross(const P3 &u, const P3 &v) {
  return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}
long long Dot(const P3 &u, const P3 &v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

struct HullCase {
  const char *name;
  std::vector<P3> points;
  long long volume6;  // six times the hull's volume; 0 when not known
};

std::vector<HullCase> HullCases() {
  std::vector<HullCase> cases;
  std::vector<P3> cube;
  for (long long x : {0, 2})
    for (long long y : {0, 2})
      for (long long z : {0, 2}) cube.push_back({x, y, z});
  cases.push_back({"a cube", cube, 6 * 8});
  // Points along the edges and on the sides give faces of zero area.
  std::vector<P3> marked = cube;
  for (P3 p : std::vector<P3>{{1, 0, 0}, {0, 1, 0}, {2, 2, 1}, {1, 1, 0}, {1, 2, 2}, {2, 1, 1}, {0, 0, 1}})
    marked.push_back(p);
  cases.push_back({"a cube with points on its edges and sides", marked, 6 * 8});
  // Voxel corners: a 4 x 3 x 2 box with every corner of its unit grid.
  std::vector<P3> grid;
  for (long long z = 0; z <= 2; ++z)
    for (long long y = 0; y <= 3; ++y)
      for (long long x = 0; x <= 4; ++x) grid.push_back({x, y, z});
  cases.push_back({"a box of grid points", grid, 6 * 24});
  std::mt19937 rng(7);
  for (int range : {3, 1000}) {
    std::uniform_int_distribution<int> coordinate(-range, range);
    std::vector<P3> random;
    for (int i = 0; i < 60; ++i) random.push_back({coordinate(rng), coordinate(rng), coordinate(rng)});
    cases.push_back({range == 3 ? "random points in a small box" : "random points", random, 0});
  }
  return cases;
}

TEST(RealFace, KeepsExactlyTheFacesInUseOfNonZeroArea) {
  int flatFaces = 0;
  for (const HullCase &c : HullCases()) {
    const Hull hull(c.points);
    const CHULL3_Args &a = hull.w.args;
    ASSERT_EQ(FaceCells(a), CHULL3_FACES_PER_V * (static_cast<int>(c.points.size()) + 1)) << c.name;
    long long volume6 = 0;
    int kept = 0;
    for (int f = 0; f < FaceCells(a); ++f) {
      int A = -1, B = -1, C = -1;
      const bool real = RealFace(a, f, &A, &B, &C);
      if (a.FMARK[f] == 0) {
        EXPECT_FALSE(real) << c.name << ": free cell " << f;
        continue;
      }
      ASSERT_TRUE(A >= 0 && B >= 0 && C >= 0) << c.name;
      const P3 &pa = c.points[A], &pb = c.points[B], &pc = c.points[C];
      const P3 normal = Cross(Minus(pb, pa), Minus(pc, pa));
      const bool area = normal[0] != 0 || normal[1] != 0 || normal[2] != 0;
      EXPECT_EQ(real, area) << c.name << ": cell " << f;
      if (!real) {
        ++flatFaces;
        continue;
      }
      ++kept;
      for (const P3 &p : c.points)
        EXPECT_LE(Dot(normal, Minus(p, pa)), 0) << c.name << ": a point outside cell " << f;
      volume6 += Dot(pa, Cross(pb, pc));
    }
    EXPECT_GE(kept, 4) << c.name;
    if (c.volume6 != 0) {
      EXPECT_EQ(volume6, c.volume6) << c.name;
    }
    EXPECT_GT(volume6, 0) << c.name;
  }
  EXPECT_GT(flatFaces, 0) << "no hull held a face of zero area to leave out";
}

}  // namespace
