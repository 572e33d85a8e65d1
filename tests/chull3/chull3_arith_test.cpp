// Exact arithmetic and the perturbed orientation predicates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <vector>

#include "chull3_internal.h"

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
// 2^20 in magnitude; one more goes the floating filter and wide way.  Both
// must agree with the exact sign and the perturbation on either side.
constexpr int kNarrow = 1 << 20;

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
