// The plane scan of a stack: on random stacks every plane's chains are
// those of the union of the slices on either side, the first and the last
// plane from one slice alone; and its row steps against plain loops: the
// span pre-test and block selection must select exactly what the range
// table does, on rows of every length around the block size, and the union
// extent must find the same first and last column as a byte-by-byte search.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "imaging.h"
#include "plane_scan.h"
#include "sample_span.h"
#include "stack.h"
#include "testcommon.h"

namespace {

std::vector<unsigned char> Table(const char *range) {
  std::vector<unsigned char> t(65536);
  RangeList(range, 65535, t.data());
  return t;
}

struct SpanCase {
  const char *range;
  int lo, width;
  bool dense;
};

TEST(SampleSpan, OfRangeTables) {
  const SpanCase cases[] = {
      {"", 65535, 0, false},       {"0", 0, 0, true},           {"65535", 65535, 0, true},
      {"1-200", 1, 199, true},     {"0-", 0, 65535, true},      {"3,7", 3, 4, false},
      {"5,6-9", 5, 4, true},       {"0,65535", 0, 65535, false}, {"256", 256, 0, true},
  };
  for (const SpanCase &c : cases) {
    const SampleSpan s = SelectedSpan(Table(c.range).data());
    EXPECT_EQ(s.lo, c.lo) << c.range;
    EXPECT_EQ(s.width, c.width) << c.range;
    EXPECT_EQ(s.dense, c.dense) << c.range;
  }
}

// Rows of lengths 1 to 3 blocks and a bit, with samples drawn from the
// values next to the span's ends, the ends of the sample range and a few
// others, and long stretches of background so that whole blocks are empty.
TEST(SampleSpan, SelectRowMatchesTheTable) {
  const char *ranges[] = {"", "0", "65535", "1-200", "0-", "3,7", "200-65535", "1-1", "100,300-301"};
  std::mt19937 rng(5);
  for (const char *range : ranges) {
    const std::vector<unsigned char> table = Table(range);
    const SampleSpan span = SelectedSpan(table.data());
    const uint16_t lo = span.lo, hi = static_cast<uint16_t>(span.lo + span.width);
    const uint16_t values[] = {0, 1, 2, 3, 7, 100, 199, 200, 201, 255, 256, 299, 300, 301, 32767, 32768,
                               65534, 65535, lo, static_cast<uint16_t>(lo - 1), hi,
                               static_cast<uint16_t>(hi + 1)};
    std::uniform_int_distribution<int> pick(0, sizeof values / sizeof *values - 1), odds(0, 9);
    for (int nx = 1; nx <= 3 * kSpanBlock + 3; ++nx) {
      for (int round = 0; round < 20; ++round) {
        std::vector<uint16_t> row(nx);
        const int density = round % 3;  // none, few or many samples off the background
        for (uint16_t &v : row) v = odds(rng) < 3 * density ? values[pick(rng)] : 0;
        std::vector<unsigned char> out(nx + 1, 7);
        SelectRow(row.data(), nx, table.data(), span, out.data());
        for (int c = 0; c < nx; ++c)
          ASSERT_EQ(out[c], table[row[c]] != 0) << range << ", width " << nx << ", column " << c << ", sample " << row[c];
        ASSERT_EQ(out[nx], 7) << "nothing written past the row";
      }
    }
  }
}

TEST(SampleSpan, RowUnionExtentMatchesAByteSearch) {
  std::mt19937 rng(9);
  for (int nx = 1; nx <= 40; ++nx) {
    for (int round = 0; round < 200; ++round) {
      std::vector<unsigned char> a(nx, 0), b(nx, 0);
      // At most two ones in either row, anywhere, so that every word
      // boundary meets a first or last one sooner or later.
      std::uniform_int_distribution<int> at(0, nx - 1), count(0, 2);
      for (std::vector<unsigned char> *r : {&a, &b})
        for (int k = count(rng); k > 0; --k) (*r)[at(rng)] = 1;
      int first = -1, last = -1;
      for (int c = 0; c < nx; ++c)
        if (a[c] | b[c]) {
          if (first < 0) first = c;
          last = c;
        }
      int x0 = -5, x1 = -5;
      const bool found = RowUnionExtent(a.data(), b.data(), nx, x0, x1);
      ASSERT_EQ(found, first >= 0) << "width " << nx;
      if (found) {
        ASSERT_EQ(x0, first) << "width " << nx;
        ASSERT_EQ(x1, last) << "width " << nx;
      }
    }
  }
}

using Ring = std::vector<std::pair<int, int>>;

Ring RingOf(const CornerChainPair &chains) {
  Ring ring;
  ForEachRingVertex(chains, [&ring](int x, int y) { ring.emplace_back(x, y); });
  return ring;
}

// Plane s of a volume by brute force: the rows' first and last columns where
// slice s-1 or slice s (those of them that exist) selects a sample.
Ring PlaneRing(const stackfixture::Volume &v, const std::vector<unsigned char> &table, int s) {
  const int h = v.ny;
  std::vector<int> LX(h + 1), LY(h + 1), RX(h + 1), RY(h + 1);
  CornerChainPair chains{LX.data(), LY.data(), RX.data(), RY.data(), -1, -1};
  for (int r = 0; r < v.ny; ++r) {
    int first = -1, last = -1;
    for (int c = 0; c < v.nx; ++c) {
      bool in = false;
      for (int z : {s - 1, s})
        if (z >= 0 && z < v.nz && table[v.at(c, r, z)]) in = true;
      if (!in) continue;
      if (first < 0) first = c;
      last = c;
    }
    if (first >= 0) AddChainRow(chains, r, first, last);
  }
  return RingOf(chains);
}

TEST(StackScan, EveryPlaneIsTheUnionOfItsTwoSlices) {
  std::mt19937 rng(17);
  const char *ranges[] = {"1", "1-2", "2,4", "0", ""};
  for (int trial = 0; trial < 60; ++trial) {
    // Widths across the 8-byte words and 16-sample blocks of the row steps.
    const int nx = std::uniform_int_distribution<int>(1, 40)(rng);
    const int ny = std::uniform_int_distribution<int>(1, 6)(rng);
    const int nz = std::uniform_int_distribution<int>(1, 4)(rng);
    stackfixture::Volume v(nx, ny, nz);
    std::uniform_int_distribution<int> value(0, 4), odds(0, 9);
    const int density = trial % 3;  // sparse, some, dense
    for (uint16_t &sample : v.samples) sample = odds(rng) < 1 + 4 * density ? value(rng) : 0;
    testcommon::TempDir dir;
    const std::string names = stackfixture::WriteStack(dir, v);
    const char *range = ranges[trial % 5];
    const std::vector<unsigned char> table = Table(range);
    int fx, fy, N;
    char **paths = CheckSliceImages(dir.path().c_str(), names.c_str(), &fx, &fy, &N, nullptr);
    ASSERT_EQ(N, nz);
    StackScan scan;
    StartStackScan(scan, paths, fx, fy, N, table.data(), "no memory.");
    for (int s = 0; s <= N; ++s) {
      const CornerChainPair &chains = ScanStackPlane(scan, s);
      ASSERT_EQ(RingOf(chains), PlaneRing(v, table, s))
          << "trial " << trial << ", range \"" << range << "\", plane " << s << " of " << N;
      EXPECT_EQ(chains.lastL < 0, chains.lastR < 0);
    }
    EndStackScan(scan);
    for (int s = 0; s < N; ++s) free(paths[s]);
    free(paths);
  }
}

}  // namespace
