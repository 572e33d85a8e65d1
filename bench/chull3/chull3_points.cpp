// Writes a benchmark point set as "3", the point count and one "x y z" line
// per point, the input that qconvex reads, so that chull3's time on a set
// can be set beside qconvex's own on the same points.
// Usage: chull3_points set file, with set one of noisy256, noisy512,
// hollow512, corners128 (every row-end corner of a ball of radius 128).
#include <cstdio>
#include <cstring>

#include "pointsets.h"
#include "stack_points.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: chull3_points noisy256|noisy512|hollow512|corners128 file\n");
    return 2;
  }
  const char* set = argv[1];
  pointsets::Points p;
  if (std::strcmp(set, "noisy256") == 0)
    p = stackpoints::NoisyBall(256);
  else if (std::strcmp(set, "noisy512") == 0)
    p = stackpoints::NoisyBall(512);
  else if (std::strcmp(set, "hollow512") == 0)
    p = stackpoints::HollowBall(512);
  else if (std::strcmp(set, "corners128") == 0)
    p = pointsets::BallCorners(128, false);
  else {
    std::fprintf(stderr, "unknown set %s\n", set);
    return 2;
  }
  std::FILE* f = std::fopen(argv[2], "w");
  if (f == nullptr) return 1;
  std::fprintf(f, "3\n%d\n", p.size());
  for (int k = 0; k < p.size(); ++k) std::fprintf(f, "%d %d %d\n", p.x[k], p.y[k], p.z[k]);
  return std::fclose(f) == 0 ? 0 : 1;
}
