// The reference routines (the merge step by step, the heap sort, the
// multi-word integers) and the driver's fast paths held against them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "chull3_predicates.h"
#include "chull3_run.h"

namespace {

using chull3test::Chull3Run;
using pointsets::Points;
using Wide = __int128;

int SignOf(Wide v) { return (v > 0) - (v < 0); }

Points RandomPoints(int n, int half, unsigned seed) {
  return pointsets::RandomCube(n, half, seed);
}

// The multi-word operations against 128-bit arithmetic.
Wide ValueOf(const int* l) {
  Wide v = 0;
  for (int k = l[0] - 1; k >= 2; --k) v = v * (Wide(1) << 30) + l[k];
  return l[1] * v;
}

TEST(LongInteger, ProductsSumsAndDifferences) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> d(-(1 << 29) + 1, (1 << 29) - 1);
  for (int round = 0; round < 3000; ++round) {
    const int a = round % 7 == 0 ? 0 : d(rng);
    const int b = round % 11 == 0 ? -a : d(rng);
    const int c = d(rng);
    int la[5], lb[5], lc[5], ab[5], abc[5], sum[5], diff[5];
    LTRANS(a, {la}, 5);
    LTRANS(b, {lb}, 5);
    LTRANS(c, {lc}, 5);
    ASSERT_EQ(ValueOf(la), a);
    EXADD({la}, {lb}, {sum});
    ASSERT_EQ(ValueOf(sum), Wide(a) + b);
    ASSERT_EQ(sum[1], SignOf(Wide(a) + b));
    EXSUB({la}, {lb}, {diff});
    ASSERT_EQ(ValueOf(diff), Wide(a) - b);
    ASSERT_EQ(ValueOf(lb), b) << "EXSUB restores its second operand";
    EXMULT({la}, {lb}, {ab});
    ASSERT_EQ(ValueOf(ab), Wide(a) * b);
    EXMULT({ab}, {lc}, {abc});
    ASSERT_EQ(ValueOf(abc), Wide(a) * b * c);
    int copy[5];
    std::copy(abc, abc + 5, copy);
    EXSUB({abc}, {copy}, {sum});  // x - x
    ASSERT_EQ(sum[1], 0);
    for (int k = 2; k < 5; ++k) ASSERT_EQ(sum[k], 0);
  }
}

// The real conversions agree with each other and with LTRANS on values
// whose digits a float holds exactly.
TEST(LongInteger, RealConversions) {
  const float values[] = {0.0f, 1.0f, -7.0f, 1073741824.0f, -3.0f * 1073741824.0f, 1.5e17f, -268435455.0f};
  for (float a : values) {
    int l[5];
    LTRANF(a, {l}, 5);
    EXPECT_EQ(l[0], 5);
    EXPECT_EQ(l[1], a > 0 ? 1 : a < 0 ? -1 : 0);
    EXPECT_EQ(FLOATL({l}), a) << a;
  }
  int l[4], m[4];
  LTRANS(-268435455, {l}, 4);
  LTRANF(-268435455.0f, {m}, 4);
  EXPECT_EQ(FLOATL({l}), -268435455.0f);
  int t[4];
  LTRANF(-2.75f, {t}, 4);  // truncated towards zero
  EXPECT_EQ(t[1], -1);
  EXPECT_EQ(t[2], 2);
  EXPECT_EQ(t[3], 0);
}

// The native exact signs against the same signs formed in multi-word
// integers, as 2 x 2 orientations in four words and 3 x 3 determinants in
// five, on differences up to the coordinate bound and on exact zeros.
int MultiWordOrient2(int a, int b, int c, int d) {  // sign of a d - b c
  int la[4], lb[4], lc[4], ld[4], t1[4], t2[4], r[4];
  LTRANS(a, {la}, 4);
  LTRANS(b, {lb}, 4);
  LTRANS(c, {lc}, 4);
  LTRANS(d, {ld}, 4);
  EXMULT({la}, {ld}, {t1});
  EXMULT({lb}, {lc}, {t2});
  EXSUB({t1}, {t2}, {r});
  return r[1];
}

int MultiWordDet3(const int x[3], const int y[3], const int z[3]) {
  int lx[3][5], ly[3][5], lz[3][5];
  for (int k = 0; k < 3; ++k) {
    LTRANS(x[k], {lx[k]}, 5);
    LTRANS(y[k], {ly[k]}, 5);
    LTRANS(z[k], {lz[k]}, 5);
  }
  // The six triple products, each (x y) z, in the order they are summed.
  const int terms[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {1, 0, 2}, {2, 1, 0}};
  int t[6][5];
  for (int k = 0; k < 6; ++k) {
    int xy[5];
    EXMULT({lx[terms[k][0]]}, {ly[terms[k][1]]}, {xy});
    EXMULT({xy}, {lz[terms[k][2]]}, {t[k]});
  }
  int s1[5], s2[5], s3[5], s4[5], s5[5];
  EXADD({t[0]}, {t[1]}, {s1});
  EXADD({s1}, {t[2]}, {s2});
  EXSUB({s2}, {t[5]}, {s3});
  EXSUB({s3}, {t[4]}, {s4});
  EXSUB({s4}, {t[3]}, {s5});
  return s5[1];
}

TEST(LongInteger, NativeSignsEqualTheMultiWordOnes) {
  const int M = CHULL3_MAX_COORD;
  std::mt19937 rng(21);
  std::uniform_int_distribution<int> any(-M, M), small(-2, 2);
  for (int round = 0; round < 3000; ++round) {
    // Points on a coarse lattice plane now and then, so that zeros occur.
    std::vector<int> x(4), y(4), z(4);
    for (int i = 0; i < 4; ++i) {
      const bool lattice = round % 3 == 0;
      x[i] = lattice ? small(rng) * (M / 2) : any(rng);
      y[i] = lattice ? small(rng) * (M / 2) : any(rng);
      z[i] = lattice ? x[i] : any(rng);
    }
    const int ip[4] = {1, 2, 3, 4};
    int dx[3], dy[3], dz[3];
    for (int k = 0; k < 3; ++k) {
      dx[k] = x[k + 1] - x[0];
      dy[k] = y[k + 1] - y[0];
      dz[k] = z[k + 1] - z[0];
    }
    ASSERT_EQ(JD1SSS(ip, {x.data()}, {y.data()}, {z.data()}), MultiWordDet3(dx, dy, dz)) << round;
    const int a[3] = {x[0], x[1], x[2]}, b[3] = {y[0], y[1], y[2]};
    ASSERT_EQ(ISD1SS(a, b), MultiWordOrient2(a[1] - a[0], a[2] - a[0], b[1] - b[0], b[2] - b[0]))
        << round;
  }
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

// The hull of a plan built step by step with the reference routines: the
// sort by HPSORT, the base hulls, and every merge by MERGCH.  The keys must
// be distinct already.  IHULL word 9 gets the first point, as in chull3.
void StepByStep(Chull3Run& steps, const Plan& plan) {
  steps.InitCells();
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
  steps.IHULL[8] = first[0];
}

// Empty when chull3's result in whole is the step-by-step one cell for
// cell: the structure, both free lists' heads, the start of the ring, and
// VNEXT and VPREV in full (vanished vertices' entries included).
std::string StepFault(const Chull3Run& whole, const Chull3Run& steps) {
  for (int w : {3, 4, 8})
    if (whole.IHULL[w] != steps.IHULL[w]) return "IHULL word " + std::to_string(w + 1);
  const std::pair<const char*, std::vector<int> Chull3Run::*> arrays[] = {
      {"VEDGE", &Chull3Run::VEDGE}, {"FEDGE", &Chull3Run::FEDGE},
      {"V1", &Chull3Run::V1},       {"V2", &Chull3Run::V2},
      {"F1", &Chull3Run::F1},       {"F2", &Chull3Run::F2},
      {"W1", &Chull3Run::W1},       {"W2", &Chull3Run::W2},
      {"W3", &Chull3Run::W3},       {"W4", &Chull3Run::W4},
      {"VNEXT", &Chull3Run::VNEXT}, {"VPREV", &Chull3Run::VPREV}};
  for (const auto& [what, a] : arrays)
    if (whole.*a != steps.*a) return what;
  return "";
}

class DriverGroups : public ::testing::TestWithParam<Plan> {};

TEST_P(DriverGroups, ChullEqualsItsPlanStepByStep) {
  const Plan& plan = GetParam();
  for (unsigned seed = 1; seed <= 30; ++seed) {
    const Points p = PlanPoints(plan.nofp, seed);
    Chull3Run whole(p), steps(p);
    whole.Run();
    ASSERT_EQ(whole.Fault(), "") << "seed " << seed;

    StepByStep(steps, plan);
    ASSERT_EQ(StepFault(whole, steps), "") << "seed " << seed;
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

// ---------------------------------------------------------------------------
// The driver's arithmetic, forced either way, against each other and
// against the merge step by step, on point sets narrow and wide.

using chull3_internal::Arithmetic;
using chull3_internal::kNarrowDiff;

// The smallest cube side at which a determinant of four points of the cube
// leaves 64 bits: the largest is 2 S^3, of a tetrahedron on alternate
// corners.  The narrow bound must stay below it, and the merges see such
// sets as wide.
int SmallestOverflowingSide() {
  int s = kNarrowDiff / 2;
  while (Wide(2) * s * s * s <= INT64_MAX) ++s;
  return s;
}

// Random points in the cube [0, side]^3 with its eight corners.
Points InCube(int n, int side, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(0, side);
  Points p;
  for (int c = 0; c < 8; ++c) p.Add(c & 1 ? side : 0, c & 2 ? side : 0, c & 4 ? side : 0);
  for (int k = 8; k < n; ++k) p.Add(d(rng), d(rng), d(rng));
  return p;
}

struct ModeSet {
  std::string name;
  std::function<Points()> make;
  bool narrow;  // every coordinate span within kNarrowDiff
};

std::vector<ModeSet> ModeSets() {
  const int M = CHULL3_MAX_COORD, S = SmallestOverflowingSide();
  return {
      {"ball", [] { return pointsets::BallCorners(7); }, true},
      {"ball_every_corner", [] { return pointsets::BallCorners(5, false); }, true},
      {"blob", [] { return PlanPoints(150, 3); }, true},
      {"random_small", [] { return RandomPoints(200, 3, 4); }, true},
      {"cube_at_the_bound", [] { return InCube(300, kNarrowDiff, 1); }, true},
      {"cube_past_the_bound", [] { return InCube(300, kNarrowDiff + 1, 2); }, false},
      {"cube_first_overflow", [=] { return InCube(300, S, 3); }, false},
      {"cube_before_first_overflow", [=] { return InCube(300, S - 1, 4); }, false},
      {"random_extreme", [=] { return RandomPoints(300, M, 5); }, false},
  };
}

class Modes : public ::testing::TestWithParam<ModeSet> {};

TEST_P(Modes, ForcedArithmeticAndStepByStepAgree) {
  const ModeSet& set = GetParam();
  const Points p = set.make();
  const int n = p.size();
  ASSERT_LT(kNarrowDiff, SmallestOverflowingSide());
  std::vector<int> spread(n);  // keys above n: no plain keys
  for (int k = 0; k < n; ++k) spread[k] = 3 * (n - k) + 7;
  for (const std::vector<int>& keys : {std::vector<int>{}, spread}) {
    const char* const tag = keys.empty() ? "point keys" : "spread keys";
    Chull3Run automatic(p, keys);
    automatic.Run();
    ASSERT_EQ(automatic.Fault(), "") << tag;
    std::vector<Arithmetic> forced = {Arithmetic::Wide};
    if (set.narrow) forced.push_back(Arithmetic::Narrow);
    for (Arithmetic a : forced) {
      Chull3Run r(p, keys);
      chull3_internal::CHULL3With(r.Args(), a);
      const std::vector<int> Chull3Run::*arrays[] = {
          &Chull3Run::NAME,  &Chull3Run::IHULL, &Chull3Run::VEDGE, &Chull3Run::FEDGE,
          &Chull3Run::V1,    &Chull3Run::V2,    &Chull3Run::F1,    &Chull3Run::F2,
          &Chull3Run::W1,    &Chull3Run::W2,    &Chull3Run::W3,    &Chull3Run::W4,
          &Chull3Run::GROUP, &Chull3Run::VNEXT, &Chull3Run::VPREV, &Chull3Run::SNEXT,
          &Chull3Run::EMARK, &Chull3Run::FMARK};
      for (auto m : arrays)
        ASSERT_EQ(automatic.*m, r.*m) << tag << (a == Arithmetic::Wide ? ", wide" : ", narrow");
    }
    Chull3Run steps(p, keys);
    StepByStep(steps, GroupingPlan(n));
    EXPECT_EQ(StepFault(automatic, steps), "") << tag;
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, Modes, ::testing::ValuesIn(ModeSets()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
