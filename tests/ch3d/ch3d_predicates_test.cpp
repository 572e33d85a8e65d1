// The orientation tests of CH3D against references computed here with
// 128-bit integers, and their symbolic perturbation against a generic
// expansion of the perturbed determinant.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <vector>

#include "ch3d.h"
#include "ch3d_support.h"

namespace {

using ch3dtest::Point;
using ch3dtest::RefOrient2;
using ch3dtest::RefOrient3;

// Coordinates that stress every byte and sign position of the products.
const int32_t kExtremes[] = {INT32_MIN, INT32_MIN + 1, -1073741824, -65536, -255, -1, 0,
                             1, 255, 65536, 1073741824, INT32_MAX - 1, INT32_MAX};

struct Arrays {
  std::vector<int32_t> x, y, z;
  std::vector<uint32_t> key;
  void Add(const Point& p, uint32_t k) {
    x.push_back(p.x);
    y.push_back(p.y);
    z.push_back(p.z);
    key.push_back(k);
  }
};

// The sign of a perturbed determinant: the lowest-order non-zero
// coefficient of its expansion in the perturbation variables.  rows holds n
// rows of n-1 coordinates and an implicit column of ones; the variable of
// row i, coordinate j weighs 2^(n*j + rank[i]) in the exponent of epsilon,
// so coordinate-major, smaller key first.
int PerturbedSign(const std::vector<std::vector<int64_t>>& rows, const std::vector<int>& rank) {
  const int n = static_cast<int>(rows.size());
  std::vector<int> perm(n);
  for (int i = 0; i < n; ++i) perm[i] = i;
  std::map<uint64_t, __int128> coefficient;  // by exponent
  do {
    int inversions = 0;
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) inversions += perm[i] > perm[j];
    const int sgn = inversions % 2 ? -1 : 1;
    for (int subset = 0; subset < (1 << n); ++subset) {
      uint64_t exponent = 0;
      __int128 product = sgn;
      bool ok = true;
      for (int i = 0; i < n && ok; ++i) {
        const int col = perm[i];
        if (subset >> i & 1) {
          if (col == n - 1) ok = false;  // the column of ones is not perturbed
          else exponent += uint64_t{1} << (n * col + rank[i]);
        } else {
          product *= col == n - 1 ? 1 : rows[i][col];
        }
      }
      if (ok) coefficient[exponent] += product;
    }
  } while (std::next_permutation(perm.begin(), perm.end()));
  for (const auto& [e, c] : coefficient)
    if (c != 0) return c > 0 ? 1 : -1;
  return 0;
}

std::vector<int> Ranks(const std::vector<uint32_t>& keys) {
  std::vector<int> r(keys.size(), 0);
  for (size_t i = 0; i < keys.size(); ++i)
    for (size_t j = 0; j < keys.size(); ++j) r[i] += keys[j] < keys[i];
  return r;
}

// det[q1-q0; q2-q0; q3-q0] is minus the 4 x 4 determinant of rows (x, y, z, 1).
int RefPerturbed3(const Arrays& a, const int q[4]) {
  std::vector<std::vector<int64_t>> rows;
  std::vector<uint32_t> keys;
  for (int i = 0; i < 4; ++i) {
    rows.push_back({a.x[q[i]], a.y[q[i]], a.z[q[i]]});
    keys.push_back(a.key[q[i]]);
  }
  return -PerturbedSign(rows, Ranks(keys));
}

int RefPerturbed2(const std::vector<int32_t>& P, const std::vector<int32_t>& Q,
                  const std::vector<uint32_t>& key, int a, int b, int c) {
  std::vector<std::vector<int64_t>> rows;
  std::vector<uint32_t> keys;
  for (int i : {a, b, c}) {
    rows.push_back({P[i], Q[i]});
    keys.push_back(key[i]);
  }
  return PerturbedSign(rows, Ranks(keys));
}

TEST(Ch3dPredicates, ExactSignsMatchWideIntegersAtTheInt32Limits) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pick(0, sizeof kExtremes / sizeof kExtremes[0] - 1);
  std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
  std::uniform_int_distribution<int> mode(0, 2);
  int zeros3 = 0, zeros2 = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    Arrays a;
    const int m = mode(rng);
    for (int i = 0; i < 4; ++i) {
      auto coord = [&]() { return m == 0 ? kExtremes[pick(rng)] : any(rng); };
      a.Add({coord(), coord(), coord()}, i);
    }
    if (m == 2) {
      // A point exactly on, or one unit off, the plane of the others when
      // that stays inside int32: q3 = q1 + q2 - q0 (+ d).
      const int64_t d = trial % 3 - 1;
      const int64_t nx = int64_t{a.x[1]} + a.x[2] - a.x[0] + d;
      const int64_t ny = int64_t{a.y[1]} + a.y[2] - a.y[0];
      const int64_t nz = int64_t{a.z[1]} + a.z[2] - a.z[0];
      if (nx >= INT32_MIN && nx <= INT32_MAX && ny >= INT32_MIN && ny <= INT32_MAX &&
          nz >= INT32_MIN && nz <= INT32_MAX) {
        a.x[3] = static_cast<int32_t>(nx);
        a.y[3] = static_cast<int32_t>(ny);
        a.z[3] = static_cast<int32_t>(nz);
      }
    }
    const Point p[4] = {{a.x[0], a.y[0], a.z[0]}, {a.x[1], a.y[1], a.z[1]},
                        {a.x[2], a.y[2], a.z[2]}, {a.x[3], a.y[3], a.z[3]}};
    const int q[4] = {0, 1, 2, 3};
    const int want3 = RefOrient3(p[0], p[1], p[2], p[3]);
    zeros3 += want3 == 0;
    ASSERT_EQ(CH3D_OR(q, a.x.data(), a.y.data(), a.z.data(), nullptr), want3) << trial;
    const int perturbed = CH3D_OR(q, a.x.data(), a.y.data(), a.z.data(), a.key.data());
    ASSERT_NE(perturbed, 0);
    if (want3 != 0) {
      ASSERT_EQ(perturbed, want3) << trial;
    }

    const std::vector<int32_t>* pairs[3][2] = {{&a.x, &a.y}, {&a.z, &a.x}, {&a.y, &a.z}};
    for (auto& pq : pairs) {
      const std::vector<int32_t>& P = *pq[0];
      const std::vector<int32_t>& Q = *pq[1];
      const int want2 = RefOrient2(P[0], Q[0], P[1], Q[1], P[2], Q[2]);
      zeros2 += want2 == 0;
      ASSERT_EQ(CH3D_TL(0, 1, 2, P.data(), Q.data(), nullptr), want2) << trial;
      if (want2 != 0) {
        ASSERT_EQ(CH3D_TL(0, 1, 2, P.data(), Q.data(), a.key.data()), want2);
      }
    }
  }
  // The sample must reach the degenerate paths, not only the filter.
  EXPECT_GT(zeros3, 200);
  EXPECT_GT(zeros2, 200);
}

TEST(Ch3dPredicates, PerturbationMatchesTheExpandedDeterminant) {
  // Small coordinates with many coincidences, so that most quadruples are
  // coplanar, collinear or coincident and only the perturbation decides.
  std::mt19937 rng(11);
  for (int32_t base : {0, INT32_MIN, INT32_MAX - 2}) {
    std::uniform_int_distribution<int32_t> d(0, 2);
    for (int trial = 0; trial < 4000; ++trial) {
      Arrays a;
      std::vector<uint32_t> keys = {5, 9, 0xFFFFFFFFu, 1u << 31};
      std::shuffle(keys.begin(), keys.end(), rng);
      for (int i = 0; i < 4; ++i) {
        auto coord = [&]() { return base + d(rng); };
        a.Add({coord(), coord(), coord()}, keys[i]);
      }
      int q[4] = {0, 1, 2, 3};
      std::shuffle(q, q + 4, rng);
      const int got = CH3D_OR(q, a.x.data(), a.y.data(), a.z.data(), a.key.data());
      ASSERT_EQ(got, RefPerturbed3(a, q)) << "trial " << trial;
      std::swap(q[trial % 4], q[(trial + 1 + trial / 4 % 3) % 4]);
      ASSERT_EQ(CH3D_OR(q, a.x.data(), a.y.data(), a.z.data(), a.key.data()), -got);

      const std::vector<int32_t>* pairs[3][2] = {{&a.x, &a.y}, {&a.z, &a.x}, {&a.y, &a.z}};
      for (auto& pq : pairs) {
        const int t = CH3D_TL(q[0], q[1], q[2], pq[0]->data(), pq[1]->data(), a.key.data());
        ASSERT_EQ(t, RefPerturbed2(*pq[0], *pq[1], a.key, q[0], q[1], q[2]));
        ASSERT_EQ(CH3D_TL(q[1], q[0], q[2], pq[0]->data(), pq[1]->data(), a.key.data()), -t);
      }
    }
  }
}

// perturbed 2 stands for "whatever the expanded determinant gives".
struct DegenerateCase3 {
  const char* what;
  std::vector<Point> pts;  // keys are 0..3 in this order
  std::vector<int> order;  // the points as passed
  int exact, perturbed;
};

TEST(Ch3dPredicates, DegenerateTable3) {
  const std::vector<Point> tetra = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const std::vector<Point> square = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  const std::vector<Point> same = {{3, 3, 3}, {3, 3, 3}, {3, 3, 3}, {3, 3, 3}};
  const std::vector<Point> line = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  const std::vector<Point> twice = {{0, 0, 0}, {5, 1, 2}, {0, 0, 0}, {1, 7, 3}};
  const DegenerateCase3 cases[] = {
      {"unit tetrahedron", tetra, {0, 1, 2, 3}, 1, 1},
      {"unit tetrahedron, two exchanged", tetra, {1, 0, 2, 3}, -1, -1},
      {"unit tetrahedron, last two exchanged", tetra, {0, 1, 3, 2}, -1, -1},
      {"square", square, {0, 1, 2, 3}, 0, 1},
      {"square, first two exchanged", square, {1, 0, 2, 3}, 0, -1},
      {"coincident, ascending keys", same, {0, 1, 2, 3}, 0, 1},
      {"coincident, descending keys", same, {3, 2, 1, 0}, 0, 1},
      {"coincident, one exchange", same, {1, 0, 2, 3}, 0, -1},
      {"collinear", line, {0, 1, 2, 3}, 0, -1},
      {"two coincide", twice, {0, 1, 2, 3}, 0, 2},
  };
  for (const DegenerateCase3& c : cases) {
    Arrays a;
    for (size_t i = 0; i < c.pts.size(); ++i) a.Add(c.pts[i], static_cast<uint32_t>(i));
    const int q[4] = {c.order[0], c.order[1], c.order[2], c.order[3]};
    EXPECT_EQ(CH3D_OR(q, a.x.data(), a.y.data(), a.z.data(), nullptr), c.exact) << c.what;
    const int want = c.perturbed == 2 ? RefPerturbed3(a, q) : c.perturbed;
    EXPECT_EQ(CH3D_OR(q, a.x.data(), a.y.data(), a.z.data(), a.key.data()), want) << c.what;
  }
}

TEST(Ch3dPredicates, DegenerateTable2) {
  struct Case {
    const char* what;
    std::vector<int32_t> p, q;
    int exact, perturbed;
  };
  const Case cases[] = {
      {"collinear diagonal", {0, 1, 2}, {0, 1, 2}, 0, -1},
      {"counter-clockwise", {0, 1, 0}, {0, 0, 1}, 1, 1},
      {"clockwise", {0, 0, 1}, {0, 1, 0}, -1, -1},
      {"coincident", {4, 4, 4}, {-2, -2, -2}, 0, -1},
      {"at the limits", {INT32_MIN, INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX, INT32_MAX}, 1, 1},
      {"collinear at the limits", {INT32_MIN, -1073741824, 1073741824},
       {INT32_MIN, -1073741824, 1073741824}, 0, 2},
  };
  const std::vector<uint32_t> keys = {0, 1, 2};
  for (const Case& c : cases) {
    EXPECT_EQ(CH3D_TL(0, 1, 2, c.p.data(), c.q.data(), nullptr), c.exact) << c.what;
    const int want = c.perturbed == 2 ? RefPerturbed2(c.p, c.q, keys, 0, 1, 2) : c.perturbed;
    EXPECT_EQ(CH3D_TL(0, 1, 2, c.p.data(), c.q.data(), keys.data()), want) << c.what;
  }
}

}  // namespace
