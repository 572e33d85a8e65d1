#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "imaging.h"
#include "square_hull.h"
#include "testcommon.h"

namespace {

using Chain = std::vector<std::pair<int, int>>;

// Builds a chain from the corner x of consecutive rows starting at row0, the
// first row started by hand as the programs do.
Chain Build(const std::vector<int> &xs, int row0 = 0) {
  std::vector<int> X(xs.size() + 2, -999), Y(xs.size() + 2, -999);
  X[0] = X[1] = xs[0];
  Y[0] = row0;
  Y[1] = row0 + 1;
  int last = 1;
  for (size_t i = 1; i < xs.size(); ++i) {
    last = Append(last, X.data(), Y.data(), xs[i], row0 + static_cast<int>(i));
    EXPECT_LE(last, static_cast<int>(i) + 1);
  }
  Chain c;
  for (int k = 0; k <= last; ++k) c.emplace_back(X[k], Y[k]);
  return c;
}

struct ChainCase {
  std::vector<int> xs;
  Chain expected;
};

TEST(Append, KeepsOnlyStrictlyConvexCorners) {
  const ChainCase cases[] = {
      {{7}, {{7, 0}, {7, 1}}},
      {{5, 3, 2}, {{5, 0}, {3, 1}, {2, 2}, {2, 3}}},
      {{5, 3, 1}, {{5, 0}, {1, 2}, {1, 3}}},
      {{1, 3, 5}, {{1, 0}, {1, 1}, {5, 3}}},
      {{3, 1, 3}, {{3, 0}, {1, 1}, {1, 2}, {3, 3}}},
      {{4, 4, 4, 4, 4}, {{4, 0}, {4, 5}}},
      {{0, 0, 5, 5}, {{0, 0}, {0, 2}, {5, 4}}},
      // Mirrored right side of a widening then narrowing object.
      {{-2, -4, -5, -5, -3}, {{-2, 0}, {-4, 1}, {-5, 2}, {-5, 4}, {-3, 5}}},
  };
  for (const ChainCase &c : cases) EXPECT_EQ(Build(c.xs), c.expected);
}

TEST(Append, StartedWithMinusOneMakesTheSameStart) {
  int X[4], Y[4];
  int last = Append(-1, X, Y, 6, 9);
  ASSERT_EQ(last, 1);
  EXPECT_EQ(X[0], 6);
  EXPECT_EQ(Y[0], 9);
  EXPECT_EQ(X[1], 6);
  EXPECT_EQ(Y[1], 10);
}

// On random sides, the chain must be the lower-left convex hull of all the
// corners passed: strictly convex, y strictly increasing, every corner on or
// to the right of every edge, and within its capacity.
TEST(Append, RandomSidesGiveTheirConvexChain) {
  unsigned seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  for (int trial = 0; trial < 300; ++trial) {
    int rows = 1 + static_cast<int>(next() % 40);
    std::vector<int> xs(static_cast<size_t>(rows));
    for (int &x : xs) x = static_cast<int>(next() % 30) - 15;
    std::vector<int> X(static_cast<size_t>(rows) + 1), Y(static_cast<size_t>(rows) + 1);
    X[0] = X[1] = xs[0];
    Y[0] = 0;
    Y[1] = 1;
    int last = 1;
    for (int r = 1; r < rows; ++r) last = Append(last, X.data(), Y.data(), xs[static_cast<size_t>(r)], r);
    ASSERT_LE(last, rows);
    EXPECT_EQ(Y[0], 0);
    EXPECT_EQ(X[0], xs[0]);
    EXPECT_EQ(Y[static_cast<size_t>(last)], rows);
    for (int k = 1; k <= last; ++k) EXPECT_LT(Y[k - 1], Y[k]);
    for (int k = 1; k < last; ++k) {
      long long cross = static_cast<long long>(X[k - 1] - X[k + 1]) * (Y[k] - Y[k + 1]) -
                        static_cast<long long>(X[k] - X[k + 1]) * (Y[k - 1] - Y[k + 1]);
      EXPECT_LT(cross, 0) << "vertex " << k << " not strictly convex";
    }
    for (int k = 0; k < last; ++k)
      for (int r = 0; r < rows; ++r)
        for (int dy = 0; dy <= 1; ++dy) {
          long long px = xs[static_cast<size_t>(r)], py = r + dy;
          long long cross = (X[k + 1] - X[k]) * (py - Y[k]) - (Y[k + 1] - Y[k]) * (px - X[k]);
          EXPECT_LE(cross, 0) << "corner (" << px << "," << py << ") left of edge " << k;
        }
  }
}

// One object row of a chain pair: its first and last object column.
struct Row {
  int r, first, last;
};

// A pair built from rows in increasing order, in arrays sized by the rule
// of the chains (one vertex per row of the image and one more).
struct Pair {
  std::vector<int> LX, LY, RX, RY;
  CornerChainPair chains;
  Pair(int height, const std::vector<Row> &rows)
      : LX(height + 1, -999), LY(height + 1, -999), RX(height + 1, -999), RY(height + 1, -999) {
    chains = {LX.data(), LY.data(), RX.data(), RY.data(), -1, -1};
    for (const Row &row : rows) AddChainRow(chains, row.r, row.first, row.last);
  }
};

Chain Ring(const CornerChainPair &chains) {
  Chain ring;
  ForEachRingVertex(chains, [&ring](int x, int y) { ring.emplace_back(x, y); });
  return ring;
}

struct RingCase {
  const char *name;
  int height;
  std::vector<Row> rows;
  Chain ring;
};

TEST(ChainPair, RingRunsDownTheLeftAndBackUpTheRight) {
  const RingCase cases[] = {
      {"no row", 3, {}, {}},
      {"one pixel", 4, {{2, 3, 3}}, {{3, 2}, {3, 3}, {4, 3}, {4, 2}}},
      {"a rectangle", 3, {{0, 1, 4}, {1, 1, 4}, {2, 1, 4}}, {{1, 0}, {1, 3}, {5, 3}, {5, 0}}},
      {"a hexagon", 3, {{0, 2, 2}, {1, 2, 2}, {2, 0, 1}}, {{2, 0}, {0, 2}, {0, 3}, {2, 3}, {3, 2}, {3, 0}}},
      {"rows 0 and 5 only", 6, {{0, 1, 1}, {5, 1, 1}}, {{1, 0}, {1, 6}, {2, 6}, {2, 0}}},
      {"a narrowing right side", 3, {{0, 0, 4}, {1, 0, 2}, {2, 0, 0}},
       {{0, 0}, {0, 3}, {1, 3}, {5, 1}, {5, 0}}},
  };
  for (const RingCase &c : cases) {
    const Pair pair(c.height, c.rows);
    EXPECT_EQ(Ring(pair.chains), c.ring) << c.name;
  }
}

// On random objects the ring must be the hull of the pixel squares: the
// same vertices as a brute-force hull, each turn strictly the same way
// (counter-clockwise as seen on the image, whose y axis points down), from
// the top-left corner of the topmost row; and it visits exactly the
// vertices that MergeChainPair lists by ascending y.
TEST(ChainPair, RingIsTheHullOfThePixelSquares) {
  std::mt19937 rng(22);
  for (int trial = 0; trial < 400; ++trial) {
    const int width = std::uniform_int_distribution<int>(1, 12)(rng);
    const int height = std::uniform_int_distribution<int>(1, 12)(rng);
    std::bernoulli_distribution skip(trial % 4 * 0.25);
    testcommon::Image img = testcommon::MakeImage(width, height, 8);
    std::vector<Row> rows;
    for (int r = 0; r < height; ++r) {
      if (skip(rng)) continue;
      int a = std::uniform_int_distribution<int>(0, width - 1)(rng);
      int b = std::uniform_int_distribution<int>(0, width - 1)(rng);
      if (a > b) std::swap(a, b);
      for (int c = a; c <= b; ++c) img.at(c, r) = 1;
      rows.push_back({r, a, b});
    }
    const Pair pair(height, rows);
    const Chain ring = Ring(pair.chains);
    const std::vector<Corner> hull = SquareHull(img, [](uint16_t v) { return v != 0; });
    ASSERT_EQ(ring.size(), hull.size()) << "trial " << trial;
    if (rows.empty()) continue;
    EXPECT_EQ(ring[0], std::make_pair(rows[0].first, rows[0].r)) << "trial " << trial;
    for (const Corner &h : hull) {
      const std::pair<int, int> p(static_cast<int>(h.x), static_cast<int>(h.y));
      EXPECT_NE(std::find(ring.begin(), ring.end(), p), ring.end()) << "trial " << trial;
    }
    const size_t n = ring.size();
    for (size_t k = 0; k < n; ++k) {
      const auto &a = ring[k], &b = ring[(k + 1) % n], &c = ring[(k + 2) % n];
      const long long turn = static_cast<long long>(b.first - a.first) * (c.second - b.second) -
                             static_cast<long long>(b.second - a.second) * (c.first - b.first);
      EXPECT_LT(turn, 0) << "trial " << trial << ", vertex " << k;
    }
    std::vector<int> X(n + 1, -7), Y(n + 1, -7), Z(n + 1, -7);
    ASSERT_EQ(MergeChainPair(pair.chains, 9, X.data(), Y.data(), Z.data()), static_cast<int>(n));
    Chain merged;
    for (size_t k = 0; k < n; ++k) merged.emplace_back(X[k], Y[k]);
    Chain sorted = ring;
    std::sort(sorted.begin(), sorted.end());
    std::sort(merged.begin(), merged.end());
    EXPECT_EQ(merged, sorted) << "trial " << trial;
  }
}

}  // namespace
