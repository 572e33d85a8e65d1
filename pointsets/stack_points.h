// The point sets the slice-stack programs hand to their engines for the
// stacks of the program benchmarks: the noisy ball of bench/voxmesh (selected values
// 1-200) and the hollow ball of bench/voxhull (selected values 100-255).
// The occupancy replays each generator's random sequence draw for draw, so
// the corners are those of the very stacks the programs read.
#pragma once

#include <cmath>
#include <random>
#include <vector>

#include "pointsets.h"

namespace stackpoints {

inline pointsets::Points NoisyBall(int n) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> inside(1, 200), wobble(-3, 3), speck(0, 99), outside(201, 255);
  const double centre = (n - 1) / 2.0, radius = 0.42 * n;
  std::vector<char> on(static_cast<size_t>(n) * n * n, 0);
  size_t k = 0;
  for (int z = 0; z < n; ++z)
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x, ++k) {
        const double d = std::sqrt((x - centre) * (x - centre) + (y - centre) * (y - centre) +
                                   (z - centre) * (z - centre));
        if (d <= radius + wobble(random)) {
          on[k] = 1;
          inside(random);
        } else if (speck(random) < 3) {
          outside(random);
        }
      }
  return pointsets::GridCorners(n, n, n, on);
}

inline pointsets::Points HollowBall(int size) {
  const double c = size / 2.0, outer = 0.45 * size, inner = 0.25 * size, bubble = 0.05 * size;
  const double bubbles[4][3] = {{c + 0.35 * size, c, c},
                                {c - 0.35 * size, c, c},
                                {c, c + 0.35 * size, c},
                                {c, c, c - 0.35 * size}};
  std::mt19937 rng(7);
  std::vector<char> on(static_cast<size_t>(size) * size * size, 0);
  size_t k = 0;
  for (int z = 0; z < size; ++z)
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x, ++k) {
        const double px = x + 0.5, py = y + 0.5, pz = z + 0.5;
        const double r2 = (px - c) * (px - c) + (py - c) * (py - c) + (pz - c) * (pz - c);
        bool object = r2 < outer * outer && r2 > inner * inner && rng() % 500 != 0;
        for (const auto& b : bubbles)
          if ((px - b[0]) * (px - b[0]) + (py - b[1]) * (py - b[1]) + (pz - b[2]) * (pz - b[2]) <
              bubble * bubble)
            object = false;
        rng();  // the sample value drawn for the voxel
        on[k] = object;
      }
  return pointsets::GridCorners(size, size, size, on);
}

}  // namespace stackpoints
