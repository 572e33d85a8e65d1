// Writes the corners of the boundary voxels of a ball, in the point file
// format: the ball holds the voxels of a box of 2r voxels a side whose
// centres lie within r of the box centre, a voxel is on the boundary when
// one of its six face neighbours is not in the ball, and every corner of
// such a voxel is written once (about 0.12 million points for r = 64, 1.9
// million for r = 256), in x-fastest order.  Unlike the thinned sets the
// programs collect, this one is dense: most points are hull-interior or
// lie on many coplanar and collinear runs.
//
// Usage: corner_ball r pointFile
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "point_file.h"

int main(int argc, char **argv) {
  if (argc != 3 || atoi(argv[1]) < 2) {
    fprintf(stderr, "usage: corner_ball r pointFile\n");
    return 2;
  }
  const int r = atoi(argv[1]), n = 2 * r;
  const double R2 = static_cast<double>(r) * r;
  auto in = [&](int x, int y, int z) {
    if (x < 0 || y < 0 || z < 0 || x >= n || y >= n || z >= n) return false;
    const double dx = x + 0.5 - r, dy = y + 0.5 - r, dz = z + 0.5 - r;
    return dx * dx + dy * dy + dz * dz <= R2;
  };
  const size_t m = static_cast<size_t>(n) + 1;
  std::vector<char> corner(m * m * m, 0);
  for (int z = 0; z < n; ++z)
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        if (!in(x, y, z)) continue;
        if (in(x - 1, y, z) && in(x + 1, y, z) && in(x, y - 1, z) && in(x, y + 1, z) &&
            in(x, y, z - 1) && in(x, y, z + 1))
          continue;
        for (int k = 0; k < 8; ++k)
          corner[((z + (k >> 2)) * m + y + (k >> 1 & 1)) * m + x + (k & 1)] = 1;
      }
  std::vector<int> X, Y, Z;
  for (size_t z = 0; z < m; ++z)
    for (size_t y = 0; y < m; ++y)
      for (size_t x = 0; x < m; ++x)
        if (corner[(z * m + y) * m + x]) {
          X.push_back(static_cast<int>(x));
          Y.push_back(static_cast<int>(y));
          Z.push_back(static_cast<int>(z));
        }
  point_file::Write(argv[2], X.size(), X.data(), Y.data(), Z.data());
  return 0;
}
