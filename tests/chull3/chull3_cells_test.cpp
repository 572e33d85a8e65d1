// Cell storage, the sort's comparison and the base hulls.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "chull3_run.h"

namespace {

using chull3test::Chull3Run;
using pointsets::Points;

// Wraps pointsets::RandomCube with the arguments reordered; the test below needs only enough
// points to size the cell arrays.
Points RandomPoints(int n, int half, unsigned seed) {
  return pointsets::RandomCube(n, half, seed);
}

// Both free lists start at cell 1; IHULL[3] holds the head of the face list and IHULL[4] the head
// of the edge list, as the tetrahedron test below also reads them.
TEST(Cells, FreeListsHandOutAndTakeBackAtTheHead) {
  Chull3Run r(RandomPoints(6, 10, 1));
  r.InitCells();
  const CHULL3_Cells S = r.Cells();
  EXPECT_EQ(r.IHULL[3], 1);
  EXPECT_EQ(r.IHULL[4], 1);
  EXPECT_EQ(KNEWE(S), 1);
  EXPECT_EQ(KNEWE(S), 2);
  EXPECT_EQ(KNEWE(S), 3);
  // A returned cell goes back on the head, so returning 2 and then 1 hands out 1, then 2, and only
  // then the untouched run resumes at 4.
  KEBACK(2, S);
  KEBACK(1, S);
  EXPECT_EQ(KNEWE(S), 1);
  EXPECT_EQ(KNEWE(S), 2);
  EXPECT_EQ(KNEWE(S), 4);
  EXPECT_EQ(KNEWF(S), 1);
  EXPECT_EQ(KNEWF(S), 2);
  KFBACK(1, S);
  EXPECT_EQ(KNEWF(S), 1);
  EXPECT_EQ(KNEWF(S), 3);
  // Drain the face list: the last cell is MAXF, then the list is empty.
  int last = 0;
  for (int k = 4; k <= CHULL3_FACES_PER_V * r.maxv; ++k) last = KNEWF(S);
  EXPECT_EQ(last, CHULL3_FACES_PER_V * r.maxv);
  EXPECT_EQ(r.IHULL[3], 0);
}

// With equal keys the names decide: element 1, with name 1, is larger than element 2, with name 2,
// but not the reverse. An element compared with itself also counts as larger.
TEST(Sort, LargerCountsAnElementLargerThanItself) {
  int key[] = {4, 4};
  int name[] = {1, 2};
  EXPECT_TRUE(LARGER(1, 1, {key}, {name}));
  EXPECT_TRUE(LARGER(1, 2, {key}, {name}));
  EXPECT_FALSE(LARGER(2, 1, {key}, {name}));
}

// A WingedHull of the cells 1..faces and 1..edges of a run.
hullcheck::WingedHull BaseHull(const Chull3Run& r, int npoints, int faces,
                               int edges) {
  hullcheck::WingedHull h;
  for (int k = 0; k < npoints; ++k) {
    h.x.push_back(r.X[k]);
    h.y.push_back(r.Y[k]);
    h.z.push_back(r.Z[k]);
    h.vertices.push_back(k);
    // The run's cells are 1-based and WingedHull indices are 0-based, so every link is shifted
    // down by one, including the eight edge fields below. Only cells 1..faces and 1..edges are
    // read, so the base hull must occupy them without gaps, as it does right after KINIT.
    h.vedge.push_back(r.VEDGE[k] - 1);
  }
  for (int f = 0; f < faces; ++f) {
    h.faces.push_back(f);
    h.fedge.push_back(r.FEDGE[f] - 1);
  }
  for (int e = 0; e < edges; ++e) {
    h.edges.push_back(e);
    h.cell.push_back({r.V1[e] - 1, r.V2[e] - 1, r.F1[e] - 1, r.F2[e] - 1,
                      r.W1[e] - 1, r.W2[e] - 1, r.W3[e] - 1, r.W4[e] - 1});
  }
  return h;
}

// Gives the eight fields of edge cell e in the order V1, V2, F1, F2, W1, W2, W3, W4, the same
// order BaseHull uses and the expected tables list.
std::vector<int> EdgeRow(const Chull3Run& r, int e) {
  const int k = e - 1;
  return {r.V1[k], r.V2[k], r.F1[k], r.F2[k], r.W1[k], r.W2[k], r.W3[k], r.W4[k]};
}

std::vector<int> Face(Chull3Run& r, int f) {
  int p[3];
  VONF3(f, p, r.Cells());
  return {p[0], p[1], p[2]};
}

TEST(BaseHulls, TetraWiring) {
  Points p;
  p.Add(0, 0, 0);
  p.Add(1, 0, 0);
  p.Add(0, 0, 1);  // det[P2-P1; P3-P1; P4-P1] = -1
  p.Add(0, 1, 0);
  // Points 5 and 6 only pad the set; TETRA is given points 1 to 4.
  p.Add(9, 9, 9);
  p.Add(8, 9, 9);
  Chull3Run r(p);
  r.InitCells();
  const int P[4] = {1, 2, 3, 4};
  TETRA(P, r.Cells());
  // Faces 1-4, edges 1-6, in the order taken.
  const std::vector<std::vector<int>> rows = {
      {2, 1, 1, 3, 4, 6, 3, 2}, {3, 1, 2, 1, 5, 4, 1, 3},
      {4, 1, 3, 2, 6, 5, 2, 1}, {2, 3, 4, 1, 6, 1, 2, 5},
      {3, 4, 4, 2, 4, 2, 3, 6}, {4, 2, 4, 3, 5, 3, 1, 4}};
  // Each row pins the exact cell that TETRA took for every link. Reordering how it allocates edges
  // or faces changes these rows even when the hull stays valid.
  for (int e = 1; e <= 6; ++e) EXPECT_EQ(EdgeRow(r, e), rows[e - 1]) << e;
  EXPECT_EQ(std::vector<int>(r.FEDGE.begin(), r.FEDGE.begin() + 4),
            (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(std::vector<int>(r.VEDGE.begin(), r.VEDGE.begin() + 4),
            (std::vector<int>{1, 1, 5, 5}));
  EXPECT_EQ(Face(r, 1), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Face(r, 2), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(Face(r, 3), (std::vector<int>{1, 4, 2}));
  EXPECT_EQ(Face(r, 4), (std::vector<int>{3, 2, 4}));
  int E[3];
  EONF3(4, E, r.Cells());
  EXPECT_EQ(std::vector<int>(E, E + 3), (std::vector<int>{4, 6, 5}));
  EXPECT_EQ(r.IHULL[3], 5);  // next free face
  EXPECT_EQ(r.IHULL[4], 7);  // next free edge
  EXPECT_EQ(hullcheck::CheckHull(BaseHull(r, 4, 4, 6)), "");
}

TEST(BaseHulls, DihedWiring) {
  // The same wiring is expected whether or not the third point lies on the line of the first two:
  // (4, 2, 0) is collinear with (0,0,0) and (2,1,0). DIHED builds two back-to-back faces over one
  // triangle of three edges, whatever the geometry.
  for (int collinear = 0; collinear < 2; ++collinear) {
    Points p;
    p.Add(0, 0, 0);
    p.Add(2, 1, 0);
    p.Add(collinear ? 4 : 0, collinear ? 2 : 5, 0);
    for (int k = 0; k < 3; ++k) p.Add(20 + k, k * k, 1);
    Chull3Run r(p);
    r.InitCells();
    const int P[3] = {1, 2, 3};
    DIHED(P, r.Cells());
    EXPECT_EQ(EdgeRow(r, 1), (std::vector<int>{1, 2, 1, 2, 3, 3, 2, 2}));
    EXPECT_EQ(EdgeRow(r, 2), (std::vector<int>{2, 3, 1, 2, 1, 1, 3, 3}));
    EXPECT_EQ(EdgeRow(r, 3), (std::vector<int>{3, 1, 1, 2, 2, 2, 1, 1}));
    EXPECT_EQ(r.FEDGE[0], 1);
    EXPECT_EQ(r.FEDGE[1], 1);
    EXPECT_EQ(std::vector<int>(r.VEDGE.begin(), r.VEDGE.begin() + 3),
              (std::vector<int>{1, 2, 3}));
    // The two faces carry the same three vertices in opposite cyclic orders, and both name edge 1
    // in FEDGE.
    EXPECT_EQ(Face(r, 1), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(Face(r, 2), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(hullcheck::CheckHull(BaseHull(r, 3, 2, 3)), "");
  }
}

TEST(BaseHulls, Ch4pOrientsTheTetrahedronAndKeepsTheRingInSortOrder) {
  for (int flip = 0; flip < 2; ++flip) {
    Points p;
    p.Add(0, 0, 0);
    p.Add(1, 0, 0);
    // Exchanging y and z of points 3 and 4 changes det[P2-P1; P3-P1; P4-P1] from
    // det[(1,0,0);(2,1,0);(3,0,1)] = 1 to det[(1,0,0);(2,0,1);(3,1,0)] = -1.
    p.Add(2, flip ? 0 : 1, flip ? 1 : 0);
    p.Add(3, flip ? 1 : 0, flip ? 0 : 1);
    p.Add(10, 0, 0);
    p.Add(11, 0, 0);
    Chull3Run r(p);
    r.InitCells();
    // The x values 0, 1, 2, 3, 10, 11 make the sorted order the point order, so CH4P(1, ...)
    // builds its tetrahedron from points 1 to 4 and links them into the ring 1→2→3→4→1.
    HPSORT(r.nofp, {r.X.data()}, {r.NAME.data()}, {r.ORDER.data()});
    CH4P(1, {r.X.data()}, {r.Y.data()}, {r.Z.data()}, {r.NAME.data()},
         r.Cells(), {r.ORDER.data()}, {r.VNEXT.data()}, {r.VPREV.data()});
    EXPECT_EQ(std::vector<int>(r.VNEXT.begin(), r.VNEXT.begin() + 4),
              (std::vector<int>{2, 3, 4, 1}));
    EXPECT_EQ(std::vector<int>(r.VPREV.begin(), r.VPREV.begin() + 4),
              (std::vector<int>{4, 1, 2, 3}));
    // Points 1..4 have positive orientation unless flipped.
    EXPECT_EQ(Face(r, 1), flip ? (std::vector<int>{1, 2, 3})
                               : (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(hullcheck::CheckHull(BaseHull(r, 4, 4, 6)), "");
  }
}

}  // namespace
