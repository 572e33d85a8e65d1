// Cell storage, sort, base hulls and the driver's grouping.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "chull3_run.h"

namespace {

using chull3test::Chull3Run;
using pointsets::Points;

Points RandomPoints(int n, int half, unsigned seed) {
  return pointsets::RandomCube(n, half, seed);
}

// Fresh cell storage for a run: capacities set and free lists built.
void InitCells(Chull3Run& r) {
  r.IHULL[1] = CHULL3_FACES_PER_V * r.maxv;
  r.IHULL[2] = CHULL3_EDGES_PER_V * r.maxv;
  r.IHULL[6] = r.nofp;
  KINIT(r.Cells());
}

TEST(Cells, FreeListsHandOutAndTakeBackAtTheHead) {
  Chull3Run r(RandomPoints(6, 10, 1));
  InitCells(r);
  const CHULL3_Cells S = r.Cells();
  EXPECT_EQ(r.IHULL[3], 1);
  EXPECT_EQ(r.IHULL[4], 1);
  EXPECT_EQ(KNEWE(S), 1);
  EXPECT_EQ(KNEWE(S), 2);
  EXPECT_EQ(KNEWE(S), 3);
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

TEST(Sort, AscendingXAndLargerKeyFirstOnEqualX) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    const int n = 6 + static_cast<int>(seed) * 7;
    Points p = RandomPoints(n, 3, seed);  // many equal x
    std::vector<int> keys(n);
    for (int k = 0; k < n; ++k) keys[k] = k;
    std::shuffle(keys.begin(), keys.end(), std::mt19937(seed));
    Chull3Run r(p, keys);
    HPSORT(n, {r.X.data()}, {r.NAME.data()}, {r.ORDER.data()});
    std::vector<int> expect(n);
    for (int k = 0; k < n; ++k) expect[k] = k + 1;
    std::sort(expect.begin(), expect.end(), [&](int a, int b) {
      if (p.x[a - 1] != p.x[b - 1]) return p.x[a - 1] < p.x[b - 1];
      return keys[a - 1] > keys[b - 1];
    });
    ASSERT_EQ(std::vector<int>(r.ORDER.begin(), r.ORDER.begin() + n), expect);
  }
}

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
  p.Add(9, 9, 9);
  p.Add(8, 9, 9);
  Chull3Run r(p);
  InitCells(r);
  const int P[4] = {1, 2, 3, 4};
  TETRA(P, r.Cells());
  // Faces 1-4, edges 1-6, in the order taken.
  const std::vector<std::vector<int>> rows = {
      {2, 1, 1, 3, 4, 6, 3, 2}, {3, 1, 2, 1, 5, 4, 1, 3},
      {4, 1, 3, 2, 6, 5, 2, 1}, {2, 3, 4, 1, 6, 1, 2, 5},
      {3, 4, 4, 2, 4, 2, 3, 6}, {4, 2, 4, 3, 5, 3, 1, 4}};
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
  for (int collinear = 0; collinear < 2; ++collinear) {
    Points p;
    p.Add(0, 0, 0);
    p.Add(2, 1, 0);
    p.Add(collinear ? 4 : 0, collinear ? 2 : 5, 0);
    for (int k = 0; k < 3; ++k) p.Add(20 + k, k * k, 1);
    Chull3Run r(p);
    InitCells(r);
    const int P[3] = {1, 2, 3};
    DIHED(P, r.Cells());
    EXPECT_EQ(EdgeRow(r, 1), (std::vector<int>{1, 2, 1, 2, 3, 3, 2, 2}));
    EXPECT_EQ(EdgeRow(r, 2), (std::vector<int>{2, 3, 1, 2, 1, 1, 3, 3}));
    EXPECT_EQ(EdgeRow(r, 3), (std::vector<int>{3, 1, 1, 2, 2, 2, 1, 1}));
    EXPECT_EQ(r.FEDGE[0], 1);
    EXPECT_EQ(r.FEDGE[1], 1);
    EXPECT_EQ(std::vector<int>(r.VEDGE.begin(), r.VEDGE.begin() + 3),
              (std::vector<int>{1, 2, 3}));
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
    p.Add(2, flip ? 0 : 1, flip ? 1 : 0);
    p.Add(3, flip ? 1 : 0, flip ? 0 : 1);
    p.Add(10, 0, 0);
    p.Add(11, 0, 0);
    Chull3Run r(p);
    InitCells(r);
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

// The driver's plan for a point count: base hulls (size, sorted position)
// in order, then the merges as pairs of base-hull numbers whose first
// points lead the two hulls.
struct Plan {
  int nofp;
  std::vector<std::pair<int, int>> bases;
  std::vector<std::pair<int, int>> merges;
};

const Plan kPlans[] = {
    {6, {{3, 1}, {3, 4}}, {{1, 2}}},
    {7, {{4, 1}, {3, 5}}, {{1, 2}}},
    {8, {{4, 1}, {4, 5}}, {{1, 2}}},
    {9, {{3, 1}, {3, 4}, {3, 7}}, {{1, 2}, {1, 3}}},
    {10, {{4, 1}, {3, 5}, {3, 8}}, {{1, 2}, {1, 3}}},
    {13, {{4, 1}, {3, 4 + 1}, {3, 8}, {3, 11}}, {{1, 2}, {3, 4}, {1, 3}}},
};

// The driver's plan for larger counts, by its own grouping rule: groups of
// four, then of three, merged pairwise level by level.
Plan GroupingPlan(int nofp) {
  Plan plan{nofp, {}, {}};
  const int g3 = 3 - (nofp - 1) % 4, g4 = (nofp - 3 * g3) / 4;
  for (int j = 1; j <= g4; ++j) plan.bases.push_back({4, 4 * j - 3});
  for (int j = 1; j <= g3; ++j) plan.bases.push_back({3, 4 * g4 + 3 * j - 2});
  std::vector<int> group;
  for (int j = 1; j <= g4 + g3; ++j) group.push_back(j);
  while (group.size() > 1) {
    std::vector<int> next;
    for (size_t i = 0; i + 1 < group.size(); i += 2) {
      plan.merges.push_back({group[i], group[i + 1]});
      next.push_back(group[i]);
    }
    if (group.size() % 2 != 0) next.push_back(group.back());
    group = next;
  }
  return plan;
}

// The points of a plan run: random ones in a small cube, or, for the larger
// counts, voxel corners of a random blob, whose flat faces make long runs
// of vanishing vertices and fans about one vertex in every merge.
Points PlanPoints(int nofp, unsigned seed) {
  // Small ranges give equal x and coplanar groups often.
  if (nofp < 40 || seed % 2 == 0) return RandomPoints(nofp, seed % 3 == 0 ? 1 : 50, seed);
  std::mt19937 rng(seed);
  std::vector<char> on(6 * 6 * 6);
  for (char& c : on) c = rng() % 3 != 0;
  Points corners = pointsets::GridCorners(6, 6, 6, on);
  Points p;
  for (int k = 0; k < nofp; ++k) {
    const int i = static_cast<int>(rng() % corners.size());
    p.Add(corners.x[i], corners.y[i], corners.z[i]);
  }
  return p;
}

class DriverGroups : public ::testing::TestWithParam<Plan> {};

TEST_P(DriverGroups, ChullEqualsItsPlanStepByStep) {
  const Plan& plan = GetParam();
  for (unsigned seed = 1; seed <= 30; ++seed) {
    const Points p = PlanPoints(plan.nofp, seed);
    Chull3Run whole(p), steps(p);
    whole.Run();
    ASSERT_EQ(whole.Fault(), "") << "seed " << seed;

    InitCells(steps);
    const CHULL3_Cells S = steps.Cells();
    const CHULL3_Work W = steps.Work();
    const CHULL3_Vec x{steps.X.data()}, y{steps.Y.data()}, z{steps.Z.data()},
        name{steps.NAME.data()};
    HPSORT(plan.nofp, x, name, W.ORDER);
    std::vector<int> first;
    for (const auto& [size, k] : plan.bases) {
      first.push_back(W.ORDER(k));
      if (size == 4)
        CH4P(k, x, y, z, name, S, W.ORDER, W.VNEXT, W.VPREV);
      else
        CH3P(k, S, W.ORDER, W.VNEXT, W.VPREV);
    }
    for (const auto& [a, b] : plan.merges)
      MERGCH(first[a - 1], first[b - 1], x, y, z, name, S, W);

    EXPECT_EQ(whole.IHULL[8], first[0]);
    for (int w : {3, 4}) EXPECT_EQ(whole.IHULL[w], steps.IHULL[w]);
    const std::vector<int> Chull3Run::*arrays[] = {
        &Chull3Run::VEDGE, &Chull3Run::FEDGE, &Chull3Run::V1, &Chull3Run::V2,
        &Chull3Run::F1,    &Chull3Run::F2,    &Chull3Run::W1, &Chull3Run::W2,
        &Chull3Run::W3,    &Chull3Run::W4,    &Chull3Run::VNEXT,
        &Chull3Run::VPREV};
    for (auto a : arrays) ASSERT_EQ(whole.*a, steps.*a) << "seed " << seed;
  }
}

std::string PlanName(const ::testing::TestParamInfo<Plan>& info) {
  return "NOFP" + std::to_string(info.param.nofp);
}

INSTANTIATE_TEST_SUITE_P(Counts, DriverGroups, ::testing::ValuesIn(kPlans), PlanName);
INSTANTIATE_TEST_SUITE_P(Grouped, DriverGroups,
                         ::testing::Values(GroupingPlan(41),
                                           GroupingPlan(150), GroupingPlan(400)),
                         PlanName);

}  // namespace
