// A brute-force reference for voxhull_f: the classes and counts of a small
// stack found from first principles, with nothing of the program's method.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "stack.h"
#include "testcommon.h"

using stackfixture::Stack;

struct Classification {
  std::vector<testcommon::Image> classes;  // one frame-sized 2-bit image per slice
  uint64_t open = 0, cavityVoxels = 0, cavities = 0, objects = 0;
};

// A voxel is inside the hull when its centre lies inside or on the convex
// hull of the selected cubes (exact integer tests).  Background is
// 6-connected; background reached from outside the box is open, every other
// background component is one cavity.
Classification Classify(const Stack &stack, const std::function<bool(uint16_t)> &selected);

// A random stack of 1 to maxSide voxels a side with samples 0 to values - 1,
// some slices smaller than the frame.
Stack RandomStack(std::mt19937 &rng, int maxSide, int values);

// A stack drawn as one picture per slice, each a list of rows of digits.
Stack Drawn(const std::vector<std::vector<std::string>> &pictures);
