// pixrim and pixlabel as a user runs them: a TIFF image and a range list in,
// the hull vertex lists out.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "testcommon.h"

namespace {

using testcommon::Image;
using testcommon::MakeImage;

using testcommon::RunResult;
using testcommon::TempDir;

// A filled rectangle of one sample value, with both corners included.
struct Rect {
  int x0, y0, x1, y1;  // inclusive pixel bounds
  uint16_t value;
};

// Paints the rectangles in order onto a w by h 8-bit image; where two overlap, the later one wins.
Image Paint(int w, int h, const std::vector<Rect> &rects) {
  Image img = MakeImage(w, h, 8);
  for (const Rect &r : rects)
    for (int y = r.y0; y <= r.y1; ++y)
      for (int x = r.x0; x <= r.x1; ++x) img.at(x, y) = r.value;
  return img;
}

// pixrim and pixlabel are the expected stdout of each program for the same image and list.
struct Case {
  const char *name;
  Image image;
  const char *list;
  std::string pixrim, pixlabel;
};

TEST(PixrimPixlabel, PrintTheHullVertices) {
  // The hull of the single pixel (3, 2) is its square's four corners. The list starts at the
  // top-left and goes down the left side, so (3, 3) follows (3, 2).
  const std::string pixel = "3\t2\n3\t3\n4\t3\n4\t2\n";
  // pixrim prints one vertex count and then one hull over all selected values, and prints "0" when
  // nothing is selected. pixlabel prints a "value, count" line before each value's own vertices,
  // in ascending value order, and prints nothing when nothing is selected.
  const Case cases[] = {
      {"one pixel", Paint(6, 5, {{3, 2, 3, 2, 9}}), "9", "4\n" + pixel, "9\t4\n" + pixel},
      {"rectangle", Paint(6, 5, {{1, 0, 4, 2, 1}}), "1", "4\n1\t0\n1\t3\n5\t3\n5\t0\n", "1\t4\n1\t0\n1\t3\n5\t3\n5\t0\n"},
      {"nothing selected", Paint(6, 5, {{1, 0, 4, 2, 1}}), "2-", "0\n", ""},
      {"empty list", Paint(6, 5, {{1, 0, 4, 2, 1}}), "", "0\n", ""},
      {"vertical line", Paint(4, 7, {{2, 0, 2, 6, 5}}), "5", "4\n2\t0\n2\t7\n3\t7\n3\t0\n", "5\t4\n2\t0\n2\t7\n3\t7\n3\t0\n"},
      {"one-pixel image", Paint(1, 1, {{0, 0, 0, 0, 1}}), "-", "4\n0\t0\n0\t1\n1\t1\n1\t0\n",
       "1\t4\n0\t0\n0\t1\n1\t1\n1\t0\n"},
      {"two values, smaller first; pixrim takes them together",
       Paint(8, 6, {{5, 0, 6, 1, 200}, {0, 4, 1, 5, 3}}), "1-255",
       "6\n5\t0\n0\t4\n0\t6\n2\t6\n7\t2\n7\t0\n",
       "3\t4\n0\t4\n0\t6\n2\t6\n2\t4\n200\t4\n5\t0\n5\t2\n7\t2\n7\t0\n"},
      {"a value in rows 0 and 5 only", Paint(5, 6, {{1, 0, 1, 0, 4}, {3, 5, 3, 5, 4}}), "4",
       "6\n1\t0\n1\t1\n3\t6\n4\t6\n4\t5\n2\t0\n", "4\t6\n1\t0\n1\t1\n3\t6\n4\t6\n4\t5\n2\t0\n"},
  };
  TempDir dir;
  for (const Case &c : cases) {
    // Each case overwrites the same input file before both programs run on it.
    std::string path = dir / "in.tif";
    testcommon::WriteTiff(path, c.image);
    RunResult rim = testcommon::Run("pixrim", {path, c.list});
    EXPECT_EQ(rim.out, c.pixrim) << c.name;
    EXPECT_EQ(rim.err, "") << c.name;
    EXPECT_EQ(rim.status, 0) << c.name;
    RunResult label = testcommon::Run("pixlabel", {path, c.list});
    EXPECT_EQ(label.out, c.pixlabel) << c.name;
    EXPECT_EQ(label.err, "") << c.name;
    EXPECT_EQ(label.status, 0) << c.name;
  }
}

TEST(PixrimPixlabel, Failures) {
  TempDir dir;
  std::string path = dir / "in.tif";
  testcommon::WriteTiff(path, Paint(3, 3, {{1, 1, 1, 1, 1}}));
  std::string missing = dir / "missing.tif";
  struct Failure {
    std::vector<std::string> args;
    std::string rim, label;
  };
  const Failure failures[] = {
      {{}, "usage : pixrim orgTIFF rangeList\n", "usage : pixlabel TIFF rangeList\n"},
      {{path}, "usage : pixrim orgTIFF rangeList\n", "usage : pixlabel TIFF rangeList\n"},
      {{path, "1", "2"}, "usage : pixrim orgTIFF rangeList\n", "usage : pixlabel TIFF rangeList\n"},
      {{path, "1-2-3"}, "bad range list.\n", "bad range list.\n"},
      // The image is read before the range list is looked at.
      {{missing, "x"}, missing + " : file not found.\n", missing + " : file not found.\n"},
  };
  for (const Failure &f : failures) {
    RunResult rim = testcommon::Run("pixrim", f.args);
    EXPECT_EQ(rim.err, f.rim);
    EXPECT_EQ(rim.out, "");
    EXPECT_EQ(rim.status, 1);
    RunResult label = testcommon::Run("pixlabel", f.args);
    EXPECT_EQ(label.err, f.label);
    EXPECT_EQ(label.out, "");
    EXPECT_EQ(label.status, 1);
  }
}

using Point = std::pair<long long, long long>;  // (x, y)

// Twice the signed area of triangle o, a, b. It is positive for a counter-clockwise turn with y
// taken as up, and zero when the three points are collinear.
long long Cross(const Point &o, const Point &a, const Point &b) {
  return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
}

// The convex hull of the pixel squares by brute force over all their corners,
// without collinear vertices, in the programs' order: from the top-left corner
// of the topmost row down the left side.
std::vector<Point> BruteHull(const Image &img, const std::vector<bool> &selected) {
  // Pixel (x, y) contributes the corners of its unit square, from (x, y) to (x + 1, y + 1).
  std::vector<Point> pts;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (selected[img.at(x, y)])
        for (int dy = 0; dy <= 1; ++dy)
          for (int dx = 0; dx <= 1; ++dx) pts.emplace_back(x + dx, y + dy);
  std::sort(pts.begin(), pts.end());
  // Neighbouring pixels share corners, so the sorted list is deduplicated before the hull is
  // built.
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  if (pts.empty()) return {};
  // Both chains together never hold more than twice the point count.
  std::vector<Point> hull(2 * pts.size());
  size_t k = 0;
  // Lower chain, left to right. Popping on a cross product <= 0 also drops points in the middle of
  // an edge, so no vertex is collinear with its neighbours.
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && Cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  // Upper chain, right to left. t = k + 1 keeps the upper pass from popping points of the finished
  // lower chain.
  for (size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && Cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  // The last point pushed repeats the first and is dropped.
  hull.resize(k - 1);
  // The monotone chain runs counter-clockwise in (x, y) with y up, which is
  // clockwise on the image; the programs go the other way round.
  std::reverse(hull.begin(), hull.end());
  // The start vertex is the one with the least y, and among those the least x, which is the
  // top-left corner of the topmost row.
  auto top = std::min_element(hull.begin(), hull.end(),
                              [](const Point &a, const Point &b) { return std::make_pair(a.second, a.first) < std::make_pair(b.second, b.first); });
  std::rotate(hull.begin(), top, hull.end());
  return hull;
}

std::string Format(const std::vector<Point> &hull) {
  std::string s = std::to_string(hull.size()) + "\n";
  for (const Point &p : hull) s += std::to_string(p.first) + "\t" + std::to_string(p.second) + "\n";
  return s;
}

TEST(PixrimPixlabel, RandomImagesMatchBruteForceHulls) {
  TempDir dir;
  std::mt19937 rng(7);
  for (int trial = 0; trial < 60; ++trial) {
    // Sizes from 1 to 14 on each side, so one-pixel images and single rows occur.
    int w = 1 + static_cast<int>(rng() % 14), h = 1 + static_cast<int>(rng() % 14);
    Image img = MakeImage(w, h, 8);
    int density = static_cast<int>(rng() % 40);
    // Each sample is nonzero with probability density percent, taking a value from 1 to 4.
    for (uint16_t &s : img.samples) s = static_cast<uint16_t>(static_cast<int>(rng() % 100) < density ? 1 + rng() % 4 : 0);
    std::string path = dir / "r.tif";
    testcommon::WriteTiff(path, img);
    // The selection is indexed by sample value, so it covers all 65536 possible 16-bit values.
    std::vector<bool> all(65536, false);
    // Values 1 to 3 are selected and 4 is not, matching the list "1-3".
    for (int v = 1; v <= 3; ++v) all[static_cast<size_t>(v)] = true;
    std::vector<Point> hull = BruteHull(img, all);
    EXPECT_EQ(testcommon::Run("pixrim", {path, "1-3"}).out, hull.empty() ? "0\n" : Format(hull)) << "trial " << trial;
    std::string want;
    // pixlabel's expected output is one block per value in ascending order, skipping values the
    // image lacks.
    for (int v = 1; v <= 3; ++v) {
      std::vector<bool> one(65536, false);
      one[static_cast<size_t>(v)] = true;
      std::vector<Point> hv = BruteHull(img, one);
      if (hv.empty()) continue;
      std::string block = Format(hv);
      want += std::to_string(v) + "\t" + block;
    }
    EXPECT_EQ(testcommon::Run("pixlabel", {path, "1-3"}).out, want) << "trial " << trial;
  }
}

}  // namespace
