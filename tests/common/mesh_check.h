// Exact checks of triangle meshes that claim to be the convex hull of a set
// of integer points: closed and consistently oriented, every vertex one of
// the points, every point on or behind every facet.  Together the three
// prove that a mesh is the convex hull of the points.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace meshcheck {

struct P {
  int64_t x, y, z;
};
bool operator==(const P &a, const P &b);
bool operator<(const P &a, const P &b);

using Tri = std::array<P, 3>;  // corners counter-clockwise seen from outside

// Closed and consistently oriented: after every edge is split at the mesh
// vertices that lie on it (dropped zero-area faces leave T-junctions), every
// piece is used exactly once in each direction.  An empty mesh and a
// triangle of zero area fail too.
std::string CheckClosed(const std::vector<Tri> &tris);

// Every point lies on or behind every triangle's plane (exact integer
// arithmetic).
std::string CheckContains(const std::vector<Tri> &tris, const std::vector<P> &points);

// Every mesh vertex is one of the given points.
std::string CheckVerticesAmong(const std::vector<Tri> &tris, const std::vector<P> &points);

// All three checks above in turn; the first violation found, or "".
std::string CheckHullOf(const std::vector<Tri> &tris, const std::vector<P> &points);

// The distinct corners, sorted, of the voxels (x, y, z) of an nx x ny x nz
// box that selected picks; voxel (x, y, z) is the cube [x, x+1] x [y, y+1] x
// [z, z+1].
std::vector<P> VoxelCorners(int nx, int ny, int nz,
                            const std::function<bool(int x, int y, int z)> &selected);

// Six times the volume that a closed, outward-oriented mesh encloses.
int64_t SixVolume(const std::vector<Tri> &tris);

// Twice the area vector of a triangle, (B - A) x (C - A).
P Normal(const Tri &t);

}  // namespace meshcheck
