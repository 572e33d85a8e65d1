// The exact signs and the perturbed orientation predicates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <vector>

#include "chull3_predicates.h"

namespace {

using Wide = __int128;
constexpr int kMax = CHULL3_MAX_COORD;

int SignOf(Wide v) { return (v > 0) - (v < 0); }

// Points held 1-based for the predicates: point k is x[k-1], ...
struct PointTable {
  std::vector<int> x, y, z, name;
  int Add(int px, int py, int pz, int key) {
    x.push_back(px);
    y.push_back(py);
    z.push_back(pz);
    name.push_back(key);
    return static_cast<int>(x.size());
  }
  CHULL3_Vec X() { return {x.data()}; }
  CHULL3_Vec Y() { return {y.data()}; }
  CHULL3_Vec Z() { return {z.data()}; }
  CHULL3_Vec Name() { return {name.data()}; }
};

Wide Det3(const PointTable& t, const int p[4]) {
  Wide d[3][3];
  for (int k = 0; k < 3; ++k) {
    d[k][0] = Wide(t.x[p[k + 1] - 1]) - t.x[p[0] - 1];
    d[k][1] = Wide(t.y[p[k + 1] - 1]) - t.y[p[0] - 1];
    d[k][2] = Wide(t.z[p[k + 1] - 1]) - t.z[p[0] - 1];
  }
  return d[0][0] * (d[1][1] * d[2][2] - d[1][2] * d[2][1]) -
         d[0][1] * (d[1][0] * d[2][2] - d[1][2] * d[2][0]) +
         d[0][2] * (d[1][0] * d[2][1] - d[1][1] * d[2][0]);
}

// Independent model of the perturbation: coordinate c (0 = first axis) of
// the point of key rank r moves by eps^(2^(c * npoints + r)), so every
// coordinate of the first axis outweighs the second axis, and smaller keys
// outweigh larger ones.  The determinant of rows (1, coordinates...) is a
// polynomial in eps; its sign for infinitesimal eps is the sign of the
// coefficient of lowest degree.
using Poly = std::map<unsigned, Wide>;

Poly Mul(const Poly& a, const Poly& b) {
  Poly r;
  for (const auto& [ea, ca] : a)
    for (const auto& [eb, cb] : b) {
      if (ea & eb) continue;  // a square of one perturbation never appears
      r[ea | eb] += ca * cb;
    }
  return r;
}

int PerturbedSign(const std::vector<std::vector<int>>& coords,
                  const std::vector<int>& keys) {
  const int n = static_cast<int>(coords.size());  // n rows, n - 1 axes
  std::vector<int> rank(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) rank[i] += keys[j] < keys[i];
  std::vector<std::vector<Poly>> m(n, std::vector<Poly>(n));
  for (int i = 0; i < n; ++i) {
    m[i][0][0] = 1;
    for (int c = 0; c + 1 < n; ++c) {
      m[i][c + 1][0] = coords[i][c];
      m[i][c + 1][1u << (c * n + rank[i])] += 1;
    }
  }
  std::vector<int> perm(n);
  for (int i = 0; i < n; ++i) perm[i] = i;
  Poly det;
  do {
    int inversions = 0;
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) inversions += perm[i] > perm[j];
    Poly term;
    term[0] = inversions % 2 ? -1 : 1;
    for (int i = 0; i < n; ++i) term = Mul(term, m[i][perm[i]]);
    for (const auto& [e, c] : term) det[e] += c;
  } while (std::next_permutation(perm.begin(), perm.end()));
  for (const auto& [e, c] : det)
    if (c != 0) return SignOf(c);
  return 0;
}

int Oracle4(const PointTable& t, const int p[4]) {
  std::vector<std::vector<int>> c;
  std::vector<int> k;
  for (int i = 0; i < 4; ++i) {
    c.push_back({t.x[p[i] - 1], t.y[p[i] - 1], t.z[p[i] - 1]});
    k.push_back(t.name[p[i] - 1]);
  }
  return PerturbedSign(c, k);
}

int Oracle3(const PointTable& t, const int p[3]) {
  std::vector<std::vector<int>> c;
  std::vector<int> k;
  for (int i = 0; i < 3; ++i) {
    c.push_back({t.x[p[i] - 1], t.y[p[i] - 1]});
    k.push_back(t.name[p[i] - 1]);
  }
  return PerturbedSign(c, k);
}

// Checks JORSSS on every ordering of the four points: exact where the
// determinant is not zero, equal to the perturbation model, and flipping
// sign with every exchange of two points.
void CheckQuadruple(PointTable& t, const int p[4]) {
  int q[4] = {p[0], p[1], p[2], p[3]};
  std::sort(q, q + 4);
  const int base = JORSSS(q, t.X(), t.Y(), t.Z(), t.Name());
  do {
    const int r = JORSSS(q, t.X(), t.Y(), t.Z(), t.Name());
    ASSERT_TRUE(r == 1 || r == -1);
    const Wide exact = Det3(t, q);
    if (exact != 0) {
      ASSERT_EQ(r, SignOf(exact));
    }
    ASSERT_EQ(r, Oracle4(t, q)) << q[0] << q[1] << q[2] << q[3];
    int inversions = 0;
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j) inversions += q[i] > q[j];
    ASSERT_EQ(r, inversions % 2 ? -base : base);
  } while (std::next_permutation(q, q + 4));
}

void CheckTriple(PointTable& t, const int p[3]) {
  int q[3] = {p[0], p[1], p[2]};
  std::sort(q, q + 3);
  const bool base = ITLEFT(q[0], q[1], q[2], t.X(), t.Y(), t.Name());
  do {
    const bool r = ITLEFT(q[0], q[1], q[2], t.X(), t.Y(), t.Name());
    const Wide exact =
        (Wide(t.x[q[1] - 1]) - t.x[q[0] - 1]) * (Wide(t.y[q[2] - 1]) - t.y[q[0] - 1]) -
        (Wide(t.y[q[1] - 1]) - t.y[q[0] - 1]) * (Wide(t.x[q[2] - 1]) - t.x[q[0] - 1]);
    if (exact != 0) {
      ASSERT_EQ(r, exact > 0);
    }
    ASSERT_EQ(r ? 1 : -1, Oracle3(t, q));
    int inversions = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = i + 1; j < 3; ++j) inversions += q[i] > q[j];
    ASSERT_EQ(r, inversions % 2 ? !base : base);
  } while (std::next_permutation(q, q + 3));
}

struct QuadCase {
  const char* what;
  int c[4][3];
  int keys[4];
  int expected;  // JORSSS of the points in the given order
};

// Hand-checked cases; degenerate ones are decided by the perturbation.
const QuadCase kQuadCases[] = {
    {"unit tetrahedron above", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 1, 2, 3}, 1},
    {"unit tetrahedron below", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {0, 1, 2, 3}, -1},
    {"extreme corners", {{-kMax, -kMax, -kMax}, {kMax, -kMax, -kMax}, {-kMax, kMax, -kMax}, {kMax, kMax, kMax}}, {0, 1, 2, 3}, 1},
    {"extreme, one unit off the plane", {{-kMax, -kMax, 0}, {kMax, -kMax, 0}, {-kMax, kMax, 0}, {kMax, kMax, -1}}, {0, 1, 2, 3}, -1},
    {"coplanar in z = 0", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 3}, 0},
    {"coplanar, extreme", {{kMax, kMax, kMax}, {-kMax, kMax, kMax}, {kMax, -kMax, kMax}, {-kMax, -kMax, kMax}}, {3, 2, 1, 0}, 0},
    {"collinear", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {5, 1, 3}}, {0, 1, 2, 3}, 0},
    {"all collinear", {{0, 0, 0}, {1, 2, 3}, {2, 4, 6}, {-3, -6, -9}}, {2, 0, 3, 1}, 0},
    {"two equal points", {{4, 4, 4}, {4, 4, 4}, {0, 1, 0}, {1, 0, 0}}, {0, 1, 2, 3}, 0},
    {"three equal points", {{7, -7, 7}, {7, -7, 7}, {7, -7, 7}, {0, 0, 0}}, {3, 1, 2, 0}, 0},
    {"four equal points", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, {0, 1, 2, 3}, 1},
    {"four equal points, odd keys", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, {1, 0, 2, 3}, -1},
    {"four equal extreme points", {{-kMax, kMax, -kMax}, {-kMax, kMax, -kMax}, {-kMax, kMax, -kMax}, {-kMax, kMax, -kMax}}, {3, 2, 1, 0}, 1},
};

class QuadTable : public ::testing::TestWithParam<QuadCase> {};

TEST_P(QuadTable, ExactPerturbedAndAntisymmetric) {
  const QuadCase& c = GetParam();
  PointTable t;
  int p[4];
  for (int i = 0; i < 4; ++i) p[i] = t.Add(c.c[i][0], c.c[i][1], c.c[i][2], c.keys[i]);
  if (c.expected != 0) {
    EXPECT_EQ(JORSSS(p, t.X(), t.Y(), t.Z(), t.Name()), c.expected);
  } else {
    EXPECT_EQ(JD1SSS(p, t.X(), t.Y(), t.Z()), 0);
  }
  CheckQuadruple(t, p);
}

INSTANTIATE_TEST_SUITE_P(Cases, QuadTable, ::testing::ValuesIn(kQuadCases));

TEST(Jorsss, RandomDegenerateQuadruplesMatchThePerturbation) {
  // Coordinates from a tiny set make coincidences, collinear and coplanar
  // quadruples common; the extremes exercise the widest differences.
  const int values[] = {-kMax, -1, 0, 1, 2, kMax};
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pick(0, 5);
  for (int round = 0; round < 3000; ++round) {
    PointTable t;
    int p[4];
    std::vector<int> keys = {0, 1, 2, 3};
    std::shuffle(keys.begin(), keys.end(), rng);
    const int axes = 1 + round % 3;  // vary in 1 to 3 coordinates only
    for (int i = 0; i < 4; ++i) {
      int c[3] = {0, 0, 0};
      for (int a = 0; a < axes; ++a) c[a] = values[pick(rng)];
      p[i] = t.Add(c[(round / 3) % 3], c[(round / 3 + 1) % 3], c[(round / 3 + 2) % 3], keys[i]);
    }
    CheckQuadruple(t, p);
    if (HasFatalFailure()) return;
  }
}

TEST(Jorsss, MatchesExactSignNearTheCoordinateBound) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> d(-kMax, kMax);
  std::uniform_int_distribution<int> small(-3, 3);
  for (int round = 0; round < 2000; ++round) {
    PointTable t;
    int p[4];
    for (int i = 0; i < 3; ++i) p[i] = t.Add(d(rng), d(rng), d(rng), i);
    // The fourth point near the plane of the first three: on a lattice
    // point of their span when possible, so that the exact path is taken.
    const int a = small(rng), b = small(rng);
    const long long px = t.x[0] + (long long)a * (t.x[1] - t.x[0]) + (long long)b * (t.x[2] - t.x[0]);
    const long long py = t.y[0] + (long long)a * (t.y[1] - t.y[0]) + (long long)b * (t.y[2] - t.y[0]);
    const long long pz = t.z[0] + (long long)a * (t.z[1] - t.z[0]) + (long long)b * (t.z[2] - t.z[0]);
    auto clamp = [](long long v) { return (int)std::max<long long>(-kMax + 1, std::min<long long>(kMax - 1, v)); };
    p[3] = t.Add(clamp(px) + small(rng) % 2, clamp(py), clamp(pz), 3);
    const Wide exact = Det3(t, p);
    const int r = JORSSS(p, t.X(), t.Y(), t.Z(), t.Name());
    if (exact != 0) {
      ASSERT_EQ(r, SignOf(exact));
    }
    ASSERT_EQ(JD1SSS(p, t.X(), t.Y(), t.Z()), SignOf(exact));
    int is;
    SFILT(p, t.X(), t.Y(), t.Z(), is);
    if (is != 0) {
      ASSERT_EQ(is, SignOf(exact));
    }
  }
}

TEST(Itleft, TableAndRandomDegenerateTriples) {
  struct Case { int c[3][2]; int keys[3]; int expected; };  // 0: degenerate
  const Case cases[] = {
      {{{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2}, 1},
      {{{0, 0}, {0, 1}, {1, 0}}, {0, 1, 2}, -1},
      {{{-kMax, -kMax}, {kMax, kMax}, {kMax, kMax - 1}}, {0, 1, 2}, -1},
      {{{0, 0}, {1, 1}, {2, 2}}, {0, 1, 2}, 0},
      {{{5, 5}, {5, 5}, {1, 9}}, {0, 1, 2}, 0},
      {{{3, 3}, {3, 3}, {3, 3}}, {0, 1, 2}, 0},
      // All share Q and the two larger keys coincide: false before parity.
      {{{1, 4}, {7, 4}, {7, 4}}, {0, 1, 2}, -1},
      {{{1, 4}, {7, 4}, {7, 4}}, {0, 2, 1}, 1},
  };
  for (const Case& c : cases) {
    PointTable t;
    int p[3];
    for (int i = 0; i < 3; ++i) p[i] = t.Add(c.c[i][0], c.c[i][1], 0, c.keys[i]);
    if (c.expected != 0) {
      EXPECT_EQ(ITLEFT(p[0], p[1], p[2], t.X(), t.Y(), t.Name()), c.expected == 1);
    }
    CheckTriple(t, p);
  }
  const int values[] = {-kMax, 0, 1, kMax};
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> pick(0, 3);
  for (int round = 0; round < 3000; ++round) {
    PointTable t;
    int p[3];
    std::vector<int> keys = {0, 1, 2};
    std::shuffle(keys.begin(), keys.end(), rng);
    for (int i = 0; i < 3; ++i) p[i] = t.Add(values[pick(rng)], values[pick(rng)], 0, keys[i]);
    CheckTriple(t, p);
    if (HasFatalFailure()) return;
  }
}

TEST(LongInteger, DeterminantAtTheBound) {
  // Differences of nearly 2^29 everywhere: triple products near 2^87.
  PointTable t;
  int p[4];
  p[0] = t.Add(-kMax, -kMax, -kMax, 0);
  p[1] = t.Add(kMax, -kMax, kMax, 1);
  p[2] = t.Add(-kMax, kMax, kMax, 2);
  p[3] = t.Add(kMax, kMax, -kMax, 3);
  EXPECT_EQ(JD1SSS(p, t.X(), t.Y(), t.Z()), SignOf(Det3(t, p)));
  EXPECT_NE(Det3(t, p), 0);
  const int q[4] = {p[0], p[1], p[3], p[2]};
  EXPECT_EQ(JD1SSS(q, t.X(), t.Y(), t.Z()), -SignOf(Det3(t, p)));
}

TEST(Sortbn, ParityAndStability) {
  int keys[] = {5, 3, 3, 9};
  const int in[4] = {1, 2, 3, 4};
  int out[4], is;
  SORTBN(4, in, {keys}, out, is);
  EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{2, 3, 1, 4}));
  EXPECT_EQ(is, 1);  // two exchanges
  const int in2[4] = {2, 1, 3, 4};
  SORTBN(4, in2, {keys}, out, is);
  EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{2, 3, 1, 4}));
  EXPECT_EQ(is, -1);
}

}  // namespace

namespace {

// The 64-bit path takes quadruples whose coordinate differences are at most
// the engine's narrow bound in magnitude; one more goes the floating filter
// and wide way.  Both must agree with the exact sign and the perturbation on
// either side.
constexpr int kNarrow = chull3_internal::kNarrowDiff;

// The smallest magnitude D at which a determinant of coordinate differences
// in [-D, D] can leave 64 bits: the largest such determinant is 4 D^3, and so
// is the largest partial sum of its expansion (each is a determinant of
// differences in the same range; see the next test).
int SmallestOverflowingDiff() {
  int d = kNarrow / 2;
  while (Wide(4) * d * d * d <= INT64_MAX) ++d;
  return d;
}

TEST(Jorsss, FourIsTheLargestDeterminantOfUnitEntries) {
  // The determinant and the partial sums x1 m1 + x2 m2 are linear in each
  // entry, so over entries in [-1, 1] they are largest at entries of -1, 0
  // or 1.
  Wide det = 0, partial = 0;
  for (int code = 0; code < 19683; ++code) {
    int v[9];
    for (int k = 0, c = code; k < 9; ++k, c /= 3) v[k] = c % 3 - 1;
    const Wide m1 = v[4] * v[8] - v[5] * v[7], m2 = v[5] * v[6] - v[3] * v[8],
               m3 = v[3] * v[7] - v[4] * v[6];
    const Wide two = m1 * v[0] + m2 * v[1];
    det = std::max(det, two + m3 * v[2] < 0 ? -(two + m3 * v[2]) : two + m3 * v[2]);
    partial = std::max(partial, two < 0 ? -two : two);
  }
  EXPECT_EQ(det, 4);
  EXPECT_EQ(partial, 4);
}

TEST(Jorsss, NarrowBoundKeepsEveryDeterminantIn64Bits) {
  EXPECT_LT(kNarrow, SmallestOverflowingDiff());
  EXPECT_LE(Wide(4) * kNarrow * kNarrow * kNarrow, INT64_MAX);
}

TEST(Jorsss, DifferencesAtTheFirstThatLeave64Bits) {
  // The rows of the largest determinant, 4 D^3, and its mirror images, just
  // below and at the first magnitude that leaves 64 bits.
  const int first = SmallestOverflowingDiff();
  for (int D : {first - 1, first}) {
    const int rows[][3][3] = {
        {{D, D, D}, {D, -D, D}, {D, D, -D}},
        {{-D, -D, -D}, {-D, D, -D}, {-D, -D, D}},
        {{D, -D, D}, {D, D, D}, {D, D, -D}},
        {{D, D, -D}, {-D, D, D}, {D, -D, D}},
    };
    for (const auto& r : rows) {
      PointTable t;
      int p[4];
      p[0] = t.Add(7, -3, 5, 0);
      for (int k = 0; k < 3; ++k) p[k + 1] = t.Add(7 + r[k][0], -3 + r[k][1], 5 + r[k][2], k + 1);
      ASSERT_GT(Det3(t, p) < 0 ? -Det3(t, p) : Det3(t, p), Wide(4) * (D - 1) * (D - 1) * (D - 1));
      CheckQuadruple(t, p);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(Jorsss, DifferencesAtAndPastTheNarrowBound) {
  struct Rows { int d[3][3]; };
  // Rows of differences from the first point: the largest determinants the
  // bound allows (4 x 2^60), one unit off the bound on either side, and
  // coplanar rows that leave the decision to the perturbation.
  const int D = kNarrow, E = kNarrow + 1;
  const Rows cases[] = {
      {{{D, D, D}, {D, -D, D}, {D, D, -D}}},
      {{{-D, D, D}, {D, -D, D}, {D, D, -D}}},
      {{{E, E, E}, {E, -E, E}, {E, E, -E}}},
      {{{D, D, D}, {D, -D, D}, {D, D, -E}}},
      {{{D, 0, 0}, {0, D, 0}, {D, D, 0}}},
      {{{E, 0, 0}, {0, E, 0}, {E, E, 0}}},
      {{{D, -D, 1}, {-D, D, -1}, {1, 1, 0}}},
      {{{E, -E, 1}, {-E, E, -1}, {1, 1, 0}}},
      {{{D, D, D}, {-D, -D, -D}, {D, D, D}}},
      {{{E, E, E}, {-E, -E, -E}, {0, 0, 0}}},
  };
  for (const Rows& c : cases) {
    for (int base : {0, -kMax + E, kMax - E}) {
      PointTable t;
      int p[4];
      p[0] = t.Add(base, base / 2, -base, 0);
      for (int k = 0; k < 3; ++k)
        p[k + 1] = t.Add(base + c.d[k][0], base / 2 + c.d[k][1], -base + c.d[k][2], k + 1);
      if (std::abs(base) + E > kMax && base != 0) continue;
      CheckQuadruple(t, p);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(Jorsss, RandomQuadruplesAroundTheNarrowBound) {
  // Spans just inside and just outside the bound, with the fourth point on
  // or next to the plane of the first three.
  std::mt19937 rng(17);
  for (int round = 0; round < 4000; ++round) {
    const int half = (round % 2 == 0 ? kNarrow : kNarrow + 2) / 2;
    std::uniform_int_distribution<int> d(-half, half);
    std::uniform_int_distribution<int> small(-2, 2);
    PointTable t;
    int p[4];
    for (int i = 0; i < 3; ++i) p[i] = t.Add(d(rng), d(rng), d(rng), i);
    const int a = small(rng), b = small(rng);
    auto along = [&](const std::vector<int>& v) {
      const long long w = v[0] + (long long)a * (v[1] - v[0]) / 4 + (long long)b * (v[2] - v[0]) / 4;
      return (int)std::max<long long>(-half, std::min<long long>(half, w));
    };
    p[3] = t.Add(along(t.x) + small(rng) % 2, along(t.y), along(t.z), 3);
    CheckQuadruple(t, p);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
