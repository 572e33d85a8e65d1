#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "imaging.h"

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

}  // namespace
