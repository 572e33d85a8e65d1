// Brute-force references for the single-image hull programs: the convex hull
// of a set of pixel squares, found from all their corners, and random images.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "testcommon.h"

struct Corner {
  int64_t x, y;
};

// The convex hull of the squares of the pixels for which selected() holds,
// counter-clockwise with y taken as pointing up, without collinear vertices.
// Empty when no pixel is selected.
std::vector<Corner> SquareHull(const testcommon::Image &img, const std::function<bool(uint16_t)> &selected);

// Whether the point (x2 / 2, y2 / 2) lies inside the hull or on its boundary.
bool ContainsHalf(const std::vector<Corner> &hull, int64_t x2, int64_t y2);

// A random image of 1 to maxSide pixels a side whose samples are drawn from
// 0 to values - 1, with a random share of 10 to 90 percent of zeros.
testcommon::Image RandomImage(std::mt19937 &rng, int maxSide, int values);

// An 8-bit image drawn as one string of digits per row, each digit a sample.
testcommon::Image Picture(const std::vector<std::string> &lines);
