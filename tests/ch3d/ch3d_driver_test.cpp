// The driver's sort by x: its counting path against the order it must give
// (x ascending, equal x by key descending), on sets it counts and on sets
// it declines, with the keys CH3D sets itself and with a caller's keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "ch3d.h"
#include "ch3d_internal.h"

namespace {

struct SortCase {
  const char* what;
  int n;
  int64_t lo, span;  // x in lo..lo+span, both ends present
  bool named;        // a caller's keys, else NAME[i] = i
  bool counted;
};

TEST(Ch3dDriver, CountingSortsByXAsTheComparisonDoes) {
  const SortCase cases[] = {
      {"one x", 40, 0, 0, false, true},
      {"voxel corners", 300, 5, 30, false, true},
      {"the largest counted span", 50, -7, 199, false, true},
      {"one past it", 50, -7, 200, false, false},
      {"a caller's keys", 300, 100, 60, true, true},
      {"a caller's keys, one place per point", 64, INT32_MIN, 63, true, true},
      {"at the top of the int32 range", 80, INT32_MAX - 10, 10, true, true},
      {"a wide span", 200, INT32_MIN, int64_t{INT32_MAX} - INT32_MIN, false, false},
      {"a wide span, a caller's keys", 200, -1000000, 2000000, true, false},
  };
  std::mt19937 rng(7);
  for (const SortCase& k : cases) {
    const uint32_t n = static_cast<uint32_t>(k.n);
    CH3D_Context* ctx = InitCH3D(n);
    CH3D_Context& c = *ctx;
    std::uniform_int_distribution<int64_t> x(k.lo, k.lo + k.span);
    for (uint32_t i = 0; i < n; ++i) c.X[i] = static_cast<int32_t>(x(rng));
    c.X[n / 3] = static_cast<int32_t>(k.lo);
    c.X[n / 2] = static_cast<int32_t>(k.lo + k.span);
    std::vector<uint32_t> keys(n);
    if (k.named) {
      for (uint32_t i = 0; i < n; ++i) keys[i] = 2654435761u * (i + 1);  // distinct
    } else {
      std::iota(keys.begin(), keys.end(), 0u);
    }
    std::copy(keys.begin(), keys.end(), c.NAME);
    // ORDER in ascending key order, as CH3D leaves it before the sort.
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int p, int q) { return keys[p] < keys[q]; });
    std::copy(order.begin(), order.end(), c.ORDER);

    std::vector<int> want = order;
    std::sort(want.begin(), want.end(), [&](int p, int q) {
      return c.X[p] != c.X[q] ? c.X[p] < c.X[q] : keys[p] > keys[q];
    });
    EXPECT_EQ(ch3d_internal::CountSort_X(c, 0, n), k.counted) << k.what;
    EXPECT_EQ(std::vector<int>(c.ORDER, c.ORDER + n), k.counted ? want : order) << k.what;
    TermCH3D(ctx);
  }
}

TEST(Ch3dDriver, CountingSortsAnyRangeOfOrder) {
  // A range inside ORDER: the rest stays as it is.
  std::mt19937 rng(9);
  const uint32_t n = 90, lo = 17, hi = 71;
  CH3D_Context* ctx = InitCH3D(n);
  CH3D_Context& c = *ctx;
  for (uint32_t i = 0; i < n; ++i) {
    c.X[i] = static_cast<int32_t>(rng() % 9) - 4;
    c.NAME[i] = i;
    c.ORDER[i] = static_cast<int32_t>(i);
  }
  std::vector<int> want(c.ORDER, c.ORDER + n);
  std::sort(want.begin() + lo, want.begin() + hi, [&c](int p, int q) {
    return c.X[p] != c.X[q] ? c.X[p] < c.X[q] : p > q;
  });
  EXPECT_TRUE(ch3d_internal::CountSort_X(c, lo, hi));
  EXPECT_EQ(std::vector<int>(c.ORDER, c.ORDER + n), want);
  TermCH3D(ctx);
}

}  // namespace
