// Whole hulls, checked structurally: random sets, voxel-corner sets and
// the degenerate sets the programs can produce.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "chull3_run.h"

namespace {

using chull3test::Chull3Run;
using pointsets::Points;

struct SetCase {
  std::string name;
  std::function<Points()> make;
};

Points Random(int n, int half, unsigned seed) {
  return pointsets::RandomCube(n, half, seed);
}

// Points on the lattice plane o + s u + t v, s and t in [-span, span].
Points OnPlane(int n, int span, const int o[3], const int u[3], const int v[3],
               unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(-span, span);
  Points p;
  for (int k = 0; k < n; ++k) {
    const int s = d(rng), t = d(rng);
    p.Add(o[0] + s * u[0] + t * v[0], o[1] + s * u[1] + t * v[1],
          o[2] + s * u[2] + t * v[2]);
  }
  return p;
}

Points OnLine(int n, int span, const int o[3], const int u[3], unsigned seed) {
  const int zero[3] = {0, 0, 0};
  return OnPlane(n, span, o, u, zero, seed);
}

Points Repeated(const Points& base, int copies, unsigned seed) {
  Points p;
  for (int c = 0; c < copies; ++c)
    for (int k = 0; k < base.size(); ++k) p.Add(base.x[k], base.y[k], base.z[k]);
  // Shuffle so that copies are not neighbours in point order.
  std::vector<int> idx(p.size());
  for (int k = 0; k < p.size(); ++k) idx[k] = k;
  std::shuffle(idx.begin(), idx.end(), std::mt19937(seed));
  Points q;
  for (int k : idx) q.Add(p.x[k], p.y[k], p.z[k]);
  return q;
}

Points Blob(int n, double fill, unsigned seed, bool chains) {
  std::mt19937 rng(seed);
  std::bernoulli_distribution on(fill);
  std::vector<char> grid(static_cast<size_t>(n) * n * n);
  for (auto& g : grid) g = on(rng);
  grid[0] = 1;
  grid.back() = 1;  // at least two voxels
  return pointsets::GridCorners(n, n, n, grid, chains);
}

// A union of a few random balls.
Points Balls(int n, unsigned seed, bool chains) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> c(0, n), r(1, n / 3.0);
  std::vector<char> grid(static_cast<size_t>(n) * n * n, 0);
  for (int b = 0; b < 3; ++b) {
    const double cx = c(rng), cy = c(rng), cz = c(rng), rr = r(rng);
    for (int s = 0; s < n; ++s)
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
          const double dx = x + .5 - cx, dy = y + .5 - cy, dz = s + .5 - cz;
          if (dx * dx + dy * dy + dz * dz <= rr * rr)
            grid[(static_cast<size_t>(s) * n + y) * n + x] = 1;
        }
  }
  grid[0] = 1;
  return pointsets::GridCorners(n, n, n, grid, chains);
}

std::vector<SetCase> Cases() {
  std::vector<SetCase> cases;
  auto add = [&](std::string name, std::function<Points()> make) {
    cases.push_back({std::move(name), std::move(make)});
  };
  const int M = CHULL3_MAX_COORD;
  for (int n : {6, 7, 8, 9, 10, 11, 12, 13, 17, 33, 64, 200, 1000})
    for (int half : {1, 2, 30, M})
      for (unsigned seed = 1; seed <= (n < 20 ? 6u : 2u); ++seed)
        add("random_n" + std::to_string(n) + "_h" + std::to_string(half) +
                "_s" + std::to_string(seed),
            [=] { return Random(n, half, seed * 977 + n); });
  for (int r = 1; r <= 9; ++r)
    for (int chains = 0; chains < 2; ++chains)
      add("ball_r" + std::to_string(r) + (chains ? "_chain" : "_raw"),
          [=] { return pointsets::BallCorners(r, chains); });
  const int boxes[][3] = {{1, 1, 1}, {1, 1, 6}, {6, 1, 1}, {1, 6, 1}, {3, 4, 5},
                          {7, 7, 1}, {1, 7, 7}, {20, 2, 3}};
  for (const auto& b : boxes)
    for (int chains = 0; chains < 2; ++chains)
      add("box_" + std::to_string(b[0]) + "x" + std::to_string(b[1]) + "x" +
              std::to_string(b[2]) + (chains ? "_chain" : "_raw"),
          [=] { return pointsets::BoxCorners(b[0], b[1], b[2], chains); });
  for (unsigned seed = 1; seed <= 6; ++seed)
    for (int chains = 0; chains < 2; ++chains) {
      const std::string tag = std::to_string(seed) + (chains ? "_chain" : "_raw");
      add("blob_sparse_" + tag, [=] { return Blob(6, 0.05, seed, chains); });
      add("blob_dense_" + tag, [=] { return Blob(7, 0.6, seed, chains); });
      add("balls_" + tag, [=] { return Balls(12, seed, chains); });
    }
  // Spans about the widest differences the engine's plain 64-bit arithmetic
  // takes: the corners of a cube fix the span at 2^20, two more, and 2^22;
  // coplanar points on a coarse lattice plane of about the same span.
  for (int half : {1 << 19, (1 << 19) + 1, 1 << 21})
    for (unsigned seed = 1; seed <= 2; ++seed) {
      const std::string tag = std::to_string(half) + "_s" + std::to_string(seed);
      add("span_h" + tag, [=] {
        Points p = Random(300, half, seed);
        for (int c = 0; c < 8; ++c)
          p.Add(c & 1 ? half : -half, c & 2 ? half : -half, c & 4 ? half : -half);
        return p;
      });
      add("span_plane_h" + tag, [=] {
        const int origin[3] = {0, 0, 0}, u[3] = {half / 4, half / 8, 0},
                  v[3] = {0, half / 4, half / 16};
        Points p = OnPlane(300, 4, origin, u, v, seed);
        p.Add(-half, -half, -half);
        return p;
      });
    }
  // All points in one plane: horizontal, vertical (degenerate projection)
  // and tilted.
  const int o[3] = {3, -2, 5};
  const int planes[][2][3] = {{{1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}},
                              {{1, 0, 0}, {0, 0, 1}}, {{1, 1, 0}, {0, 1, 2}},
                              {{2, -1, 3}, {-1, 4, 1}}};
  for (int k = 0; k < 5; ++k)
    for (int n : {6, 9, 40, 300})
      for (int span : {1, 4, 1000})
        add("plane" + std::to_string(k) + "_n" + std::to_string(n) + "_s" +
                std::to_string(span),
            [=] { return OnPlane(n, span, o, planes[k][0], planes[k][1], n + span); });
  // All points on one line: along each axis, and skew.  Lines that vary in
  // x become a needle under the perturbation whose last merges wrap a band
  // longer than the point count around it.
  const int lines[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}, {-3, 1, 2}};
  for (int k = 0; k < 5; ++k)
    for (int n : {6, 7, 13, 20, 24, 60, 200, 1000}) {
      add("line" + std::to_string(k) + "_n" + std::to_string(n),
          [=] { return OnLine(n, 5, o, lines[k], 3 * n + k); });
    }
  // Repeated points, down to a single point repeated.
  for (int n : {6, 9, 30})
    add("all_equal_n" + std::to_string(n), [=] {
      Points p;
      for (int k = 0; k < n; ++k) p.Add(7, -7, 7);
      return p;
    });
  for (unsigned seed = 1; seed <= 4; ++seed) {
    add("repeated_random_" + std::to_string(seed),
        [=] { return Repeated(Random(10, 20, seed), 3, seed); });
    add("repeated_ball_" + std::to_string(seed),
        [=] { return Repeated(pointsets::BallCorners(3), 1 + seed % 3, seed); });
    add("repeated_box_" + std::to_string(seed),
        [=] { return Repeated(pointsets::BoxCorners(2, 3, 4, false), 2, seed); });
  }
  add("extreme_cube_corners", [=] {
    Points p;
    for (int k = 0; k < 8; ++k) p.Add(k & 1 ? M : -M, k & 2 ? M : -M, k & 4 ? M : -M);
    for (int k = 0; k < 8; ++k) p.Add(0, 0, k % 2 ? M : -M);
    return p;
  });
  return cases;
}

class HullSets : public ::testing::TestWithParam<SetCase> {};

TEST_P(HullSets, CheckerPasses) {
  const Points p = GetParam().make();
  ASSERT_GE(p.size(), 6);
  Chull3Run r(p);
  r.Run();
  EXPECT_EQ(r.Fault(), "");
  // Entry NOFP+1 and above of VUSED are 0, and the virtual point's key.
  EXPECT_EQ(r.SNEXT[r.nofp], 0);
  EXPECT_EQ(r.NAME[r.nofp], r.nofp + 1);
}

INSTANTIATE_TEST_SUITE_P(Sets, HullSets, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

TEST(Hull, CornersOfAFullDimensionalHullAreVertices) {
  // The 8 corners of a box are strict hull vertices whatever else the set
  // holds; points on its faces and edges may or may not become vertices.
  const Points p = pointsets::BoxCorners(4, 5, 6, false);
  Chull3Run r(p);
  r.Run();
  ASSERT_EQ(r.Fault(), "");
  for (int k = 0; k < p.size(); ++k) {
    const bool corner = (p.x[k] == 0 || p.x[k] == 4) &&
                        (p.y[k] == 0 || p.y[k] == 5) &&
                        (p.z[k] == 0 || p.z[k] == 6);
    if (corner) {
      EXPECT_EQ(r.SNEXT[k], 1) << k;
    }
  }
}

TEST(Hull, CoplanarSetIsCoveredTwice) {
  const int o[3] = {0, 0, 4}, u[3] = {1, 0, 0}, v[3] = {0, 1, 0};
  const Points p = OnPlane(50, 10, o, u, v, 3);
  Chull3Run r(p);
  r.Run();
  ASSERT_EQ(r.Fault(), "");
  // Every face lies in the plane, and the faces looking up cover the same
  // area as those looking down.
  const hullcheck::WingedHull h = r.Hull();
  long long up = 0, down = 0;
  for (int f : h.faces) {
    int q[3];
    hullcheck::FaceVertices(h, f, q);
    EXPECT_EQ(h.z[q[0]], 4);
    const long long nz = (h.x[q[1]] - h.x[q[0]]) * (h.y[q[2]] - h.y[q[0]]) -
                         (h.y[q[1]] - h.y[q[0]]) * (h.x[q[2]] - h.x[q[0]]);
    (nz > 0 ? up : down) += nz > 0 ? nz : -nz;
  }
  EXPECT_GT(up, 0);
  EXPECT_EQ(up, down);
}

TEST(Hull, EqualKeysAreReplacedByPointNumbers) {
  const Points p = Random(20, 100, 5);
  std::vector<int> keys(20, 0);
  keys[3] = 17;
  Chull3Run r(p, keys);
  r.Run();
  EXPECT_EQ(r.Fault(), "");
  for (int k = 0; k < 20; ++k) EXPECT_EQ(r.NAME[k], k + 1);
  // Distinct keys are kept as given.
  std::vector<int> distinct(20);
  for (int k = 0; k < 20; ++k) distinct[k] = 3 * (20 - k);
  Chull3Run s(p, distinct);
  s.Run();
  EXPECT_EQ(s.Fault(), "");
  for (int k = 0; k < 20; ++k) EXPECT_EQ(s.NAME[k], distinct[k]);
}

// Only the order of distinct keys matters, and equal keys anywhere make the
// point numbers the keys: key sets that agree so give one and the same
// result, whether the keys fill a range of the point count or not.
TEST(Hull, KeySetsOfOneOrderGiveOneHull) {
  const Points p = pointsets::BallCorners(3);
  const int n = p.size();
  std::vector<int> rank(n);
  for (int k = 0; k < n; ++k) rank[k] = k;
  std::shuffle(rank.begin(), rank.end(), std::mt19937(3));
  auto keys = [&](auto key) {
    std::vector<int> v(n);
    for (int k = 0; k < n; ++k) v[k] = key(k);
    return v;
  };
  struct Group {
    const char* what;
    std::vector<std::vector<int>> sets;
  };
  const Group groups[] = {
      {"one order",
       {keys([&](int k) { return rank[k]; }), keys([&](int k) { return rank[k] - 5000; }),
        keys([&](int k) { return 3 * rank[k] + 7; }),
        keys([&](int k) { return rank[k] < n / 2 ? rank[k] : rank[k] + 1000000; })}},
      {"equal keys",
       {keys([](int k) { return k + 1; }),
        keys([&](int k) { return rank[k] == 1 ? rank[0] : rank[k]; }),
        keys([&](int k) { return rank[k] == n - 1 ? rank[0] : rank[k]; }),
        keys([](int k) { return k % 7; })}},
  };
  const std::vector<int> Chull3Run::*arrays[] = {
      &Chull3Run::IHULL, &Chull3Run::VEDGE, &Chull3Run::FEDGE, &Chull3Run::V1,
      &Chull3Run::V2,    &Chull3Run::F1,    &Chull3Run::F2,    &Chull3Run::W1,
      &Chull3Run::W2,    &Chull3Run::W3,    &Chull3Run::W4,    &Chull3Run::VNEXT,
      &Chull3Run::VPREV, &Chull3Run::SNEXT, &Chull3Run::EMARK, &Chull3Run::FMARK};
  for (const Group& g : groups) {
    Chull3Run first(p, g.sets[0]);
    first.Run();
    ASSERT_EQ(first.Fault(), "") << g.what;
    for (size_t s = 1; s < g.sets.size(); ++s) {
      Chull3Run other(p, g.sets[s]);
      other.Run();
      for (auto m : arrays) ASSERT_EQ(first.*m, other.*m) << g.what << ", set " << s;
    }
  }
}

TEST(Hull, SecondCallOnTheSameArraysEqualsAFreshCall) {
  const Points a = pointsets::BallCorners(4);
  const Points b = Random(a.size(), 9, 2);  // same count, other points
  Chull3Run fresh(a), reused(b);
  reused.Run();
  for (int k = 0; k < a.size(); ++k) {
    reused.X[k] = a.x[k];
    reused.Y[k] = a.y[k];
    reused.Z[k] = a.z[k];
    reused.NAME[k] = k;
  }
  fresh.Run();
  reused.Run();
  ASSERT_EQ(fresh.Fault(), "");
  const std::vector<int> Chull3Run::*arrays[] = {
      &Chull3Run::IHULL, &Chull3Run::FEDGE, &Chull3Run::V1, &Chull3Run::V2,
      &Chull3Run::F1,    &Chull3Run::F2,    &Chull3Run::W1, &Chull3Run::W2,
      &Chull3Run::W3,    &Chull3Run::W4,    &Chull3Run::SNEXT,
      &Chull3Run::EMARK, &Chull3Run::FMARK, &Chull3Run::VNEXT};
  for (auto m : arrays) EXPECT_EQ(fresh.*m, reused.*m);
  for (int k = 0; k < a.size(); ++k)
    if (fresh.SNEXT[k]) {
      EXPECT_EQ(fresh.VEDGE[k], reused.VEDGE[k]);
    }
}

// The checker itself must notice broken hulls.
TEST(Checker, ReportsCorruptedHulls) {
  const Points p = Random(40, 1000, 9);
  Chull3Run r(p);
  r.Run();
  const hullcheck::WingedHull good = r.Hull();
  ASSERT_EQ(hullcheck::CheckHull(good), "");
  const int e = good.edges[5];
  const int f = good.faces[3];
  std::vector<std::pair<const char*, std::function<void(hullcheck::WingedHull&)>>>
      faults = {
          {"wing", [&](auto& h) { std::swap(h.cell[e].w1, h.cell[e].w3); }},
          {"face", [&](auto& h) { std::swap(h.cell[e].f1, h.cell[e].f2); }},
          {"fedge", [&](auto& h) {
             for (int x : h.edges)
               if (h.cell[x].f1 != f && h.cell[x].f2 != f) { h.fedge[f] = x; break; }
           }},
          {"lost vertex", [&](auto& h) { h.vertices.pop_back(); }},
          {"extra vertex", [&](auto& h) {
             for (int v = 0; v < static_cast<int>(h.x.size()); ++v)
               if (h.vedge[v] < 0) { h.vertices.push_back(v); break; }
           }},
          {"point outside", [&](auto& h) {
             h.x.push_back(5000);
             h.y.push_back(0);
             h.z.push_back(0);
             h.vedge.push_back(-1);
           }},
          {"lost face", [&](auto& h) { h.faces.pop_back(); }},
          {"vedge", [&](auto& h) {
             const int v = h.vertices[0];
             for (int x : h.edges)
               if (h.cell[x].v1 != v && h.cell[x].v2 != v) { h.vedge[v] = x; break; }
           }},
      };
  for (auto& [what, spoil] : faults) {
    hullcheck::WingedHull h = good;
    spoil(h);
    EXPECT_NE(hullcheck::CheckHull(h), "") << what;
  }
}

}  // namespace
