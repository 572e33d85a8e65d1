/*
 * Brute-force 2D references for hull tests. SquareHull gathers the four corners of every selected
 * pixel, sorts and deduplicates them, and runs Andrew's monotone chain. ContainsHalf tests
 * half-pixel points by doubling the hull's coordinates. RandomImage and Picture build 8-bit test
 * images.
 */
#include "square_hull.h"

#include <algorithm>

namespace {

// The cross product of o→a and o→b: positive for a counter-clockwise turn, zero when the three
// points are collinear.
int64_t Turn(const Corner &o, const Corner &a, const Corner &b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

}  // namespace

std::vector<Corner> SquareHull(const testcommon::Image &img, const std::function<bool(uint16_t)> &selected) {
  std::vector<Corner> points;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (selected(img.at(x, y)))
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) points.push_back({x + dx, y + dy});
  std::sort(points.begin(), points.end(),
            [](const Corner &a, const Corner &b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  points.erase(std::unique(points.begin(), points.end(),
                           [](const Corner &a, const Corner &b) { return a.x == b.x && a.y == b.y; }),
               points.end());
  // Each selected pixel adds four distinct corners, so this early return is reached only when
  // nothing is selected and the list is empty.
  if (points.size() < 3) return points;
  // Andrew's monotone chain, dropping collinear points.
  std::vector<Corner> hull(2 * points.size());
  size_t k = 0;
  for (const Corner &p : points) {
    while (k >= 2 && Turn(hull[k - 2], hull[k - 1], p) <= 0) --k;
    hull[k++] = p;
  }
  // Builds the upper chain from right to left. lower = k + 1 keeps it from popping the points of
  // the lower chain.
  for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && Turn(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  // Both chains end at the first point, so the last entry is a duplicate and is dropped.
  hull.resize(k - 1);
  return hull;
}

bool ContainsHalf(const std::vector<Corner> &hull, int64_t x2, int64_t y2) {
  if (hull.empty()) return false;
  Corner p{x2, y2};
  for (size_t i = 0; i < hull.size(); ++i) {
    const Corner &a = hull[i], &b = hull[(i + 1) % hull.size()];
    // Doubling the hull makes half-integer points exact. A negative Turn means p is right of edge
    // ab, which is outside a counter-clockwise hull; zero, on the boundary, is accepted. For pixel
    // (0,0), the centre (1, 1) in halves lies inside the doubled square (0,0)–(2,2).
    if (Turn({2 * a.x, 2 * a.y}, {2 * b.x, 2 * b.y}, p) < 0) return false;
  }
  return true;
}

testcommon::Image RandomImage(std::mt19937 &rng, int maxSide, int values) {
  // Nonzero samples are drawn from 1 to values − 1, so values must be at least 2.
  std::uniform_int_distribution<int> side(1, maxSide), value(1, values - 1);
  // The share of zeros is drawn once per image, so different images range from sparse to dense.
  std::bernoulli_distribution empty(std::uniform_real_distribution<double>(0.1, 0.9)(rng));
  testcommon::Image img = testcommon::MakeImage(side(rng), side(rng), 8);
  for (uint16_t &s : img.samples) s = empty(rng) ? 0 : static_cast<uint16_t>(value(rng));
  return img;
}

testcommon::Image Picture(const std::vector<std::string> &lines) {
  testcommon::Image img =
      testcommon::MakeImage(static_cast<int>(lines[0].size()), static_cast<int>(lines.size()), 8);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) img.at(x, y) = static_cast<uint16_t>(lines[y][x] - '0');
  return img;
}
