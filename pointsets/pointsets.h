// Point sets for the 3D hull engines: the voxel-corner sets the slice-stack
// programs hand to an engine, and random points in a cube.  Header-only so
// that tests and benchmarks of both engines can share them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace pointsets {

struct Points {
  std::vector<int> x, y, z;
  int size() const { return static_cast<int>(x.size()); }
  void Add(int px, int py, int pz) {
    x.push_back(px);
    y.push_back(py);
    z.push_back(pz);
  }
};

// Row extent of an object: true when row r of slice s holds object voxels,
// with lo and hi its first and last object columns.
using RowExtent = std::function<bool(int s, int r, int& lo, int& hi)>;

namespace detail {

// One convex side of a plane's 2D hull, kept strictly convex as corners
// are appended in ascending y.
struct Chain {
  std::vector<int64_t> x, y;
  void Push(int64_t px, int64_t py) {
    while (x.size() >= 2) {
      const size_t k = x.size() - 1;
      const int64_t cross = (x[k] - x[k - 1]) * (py - y[k - 1]) -
                            (y[k] - y[k - 1]) * (px - x[k - 1]);
      if (cross < 0) break;
      x.pop_back();
      y.pop_back();
    }
    x.push_back(px);
    y.push_back(py);
  }
};

}  // namespace detail

// The corner points of an object of nz slices and ny rows, plane by plane
// as the slice-stack programs collect them: for plane z (between slices
// z-1 and z) each row contributes the corners of its leftmost and rightmost
// column over both slices.  With convexChains the corners pass through the
// left and right convex chains first (what the programs do), and the
// chains' vertices are merged by ascending y, left first; without it every
// row-end corner is kept, which gives long collinear runs.
inline Points VoxelCorners(int nz, int ny, const RowExtent& extent,
                           bool convexChains = true) {
  Points out;
  for (int z = 0; z <= nz; ++z) {
    detail::Chain left, right;  // right side mirrored: x = -(last column)
    for (int r = 0; r < ny; ++r) {
      int lo = 0, hi = -1, a, b;
      bool any = false;
      for (int s : {z - 1, z}) {
        if (s < 0 || s >= nz || !extent(s, r, a, b)) continue;
        lo = any ? std::min(lo, a) : a;
        hi = any ? std::max(hi, b) : b;
        any = true;
      }
      if (!any) continue;
      if (!convexChains) {
        out.Add(lo, r, z);
        out.Add(lo, r + 1, z);
        out.Add(hi + 1, r, z);
        out.Add(hi + 1, r + 1, z);
        continue;
      }
      left.Push(lo, r);
      left.Push(lo, r + 1);
      right.Push(-hi, r);
      right.Push(-hi, r + 1);
    }
    size_t i = 0, j = 0;
    while (i < left.x.size() || j < right.x.size()) {
      if (j == right.x.size() ||
          (i < left.x.size() && left.y[i] <= right.y[j])) {
        out.Add(static_cast<int>(left.x[i]), static_cast<int>(left.y[i]), z);
        ++i;
      } else {
        out.Add(static_cast<int>(1 - right.x[j]), static_cast<int>(right.y[j]),
                z);
        ++j;
      }
    }
  }
  return out;
}

// A solid ball of voxels of the given radius, centred in a box of 2 x radius
// voxels a side: voxel (c, r, s) is in when its centre lies within radius.
inline Points BallCorners(int radius, bool convexChains = true) {
  const double R = radius;
  RowExtent extent = [R](int s, int r, int& lo, int& hi) {
    const double dy = r + 0.5 - R, dz = s + 0.5 - R;
    const double rest = R * R - dy * dy - dz * dz;
    if (rest < 0) return false;
    const double half = std::sqrt(rest);
    lo = static_cast<int>(std::ceil(R - half - 0.5));
    hi = static_cast<int>(std::floor(R + half - 0.5));
    return lo <= hi;
  };
  return VoxelCorners(2 * radius, 2 * radius, extent, convexChains);
}

// A solid box of nx by ny by nz voxels.
inline Points BoxCorners(int nx, int ny, int nz, bool convexChains = true) {
  RowExtent extent = [nx](int, int, int& lo, int& hi) {
    lo = 0;
    hi = nx - 1;
    return true;
  };
  return VoxelCorners(nz, ny, extent, convexChains);
}

// The corner set of an arbitrary voxel set given as occupancy of an
// nx by ny by nz grid (index (s * ny + r) * nx + c).
inline Points GridCorners(int nx, int ny, int nz, const std::vector<char>& on,
                          bool convexChains = true) {
  RowExtent extent = [&](int s, int r, int& lo, int& hi) {
    const char* row = &on[(static_cast<size_t>(s) * ny + r) * nx];
    lo = 0;
    while (lo < nx && !row[lo]) ++lo;
    if (lo == nx) return false;
    hi = nx - 1;
    while (!row[hi]) --hi;
    return true;
  };
  return VoxelCorners(nz, ny, extent, convexChains);
}

// n points with coordinates uniform in [-half, half].
inline Points RandomCube(int n, int half, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(-half, half);
  Points out;
  for (int k = 0; k < n; ++k) {
    const int a = d(rng), b = d(rng), c = d(rng);
    out.Add(a, b, c);
  }
  return out;
}

}  // namespace pointsets
