/*
 * Checks exactly that an integer triangle mesh is the convex hull of a point set. The
 * lexicographic order on P drives the sorting, the sets and the maps used throughout. CheckClosed
 * splits each triangle edge at any mesh vertices lying strictly inside it and counts the directed
 * pieces. CheckVerticesAmong and CheckContains test membership and the half-spaces. CheckHullOf
 * chains the three checks, while VoxelCorners and SixVolume supply inputs and an independent
 * volume test.
 */
#include "mesh_check.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <utility>

namespace meshcheck {

bool operator==(const P &a, const P &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
// Orders by x, then y, then z, so in a sorted vertex list all vertices with the same x form one
// contiguous run.
bool operator<(const P &a, const P &b) {
  return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
}

namespace {

using Wide = __int128;

std::string Str(const P &p) {
  std::ostringstream s;
  s << "(" << p.x << ", " << p.y << ", " << p.z << ")";
  return s.str();
}

std::string Str(const Tri &t) { return Str(t[0]) + " " + Str(t[1]) + " " + Str(t[2]); }

P Sub(const P &a, const P &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

bool IsZero(const P &p) { return p.x == 0 && p.y == 0 && p.z == 0; }

P Cross(const P &u, const P &w) {
  return {u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
}

Wide Dot(const P &u, const P &w) {
  return Wide(u.x) * w.x + Wide(u.y) * w.y + Wide(u.z) * w.z;
}

// True when v lies strictly between a and b on the segment ab.
bool Inside(const P &a, const P &b, const P &v) {
  const P d = Sub(b, a), u = Sub(v, a);
  if (!IsZero(Cross(d, u))) return false;
  const Wide t = Dot(u, d);
  return t > 0 && t < Dot(d, d);
}

// The distinct mesh vertices, sorted with operator<.
std::vector<P> Vertices(const std::vector<Tri> &tris) {
  std::vector<P> v;
  for (const Tri &t : tris) v.insert(v.end(), t.begin(), t.end());
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

}  // namespace

P Normal(const Tri &t) { return Cross(Sub(t[1], t[0]), Sub(t[2], t[0])); }

std::string CheckClosed(const std::vector<Tri> &tris) {
  if (tris.empty()) return "the mesh has no triangle";
  for (const Tri &t : tris)
    if (IsZero(Normal(t))) return "triangle of zero area: " + Str(t);
  // Vertices sorted by x, so that the candidates of an edge are one run.
  const std::vector<P> verts = Vertices(tris);
  std::map<std::pair<P, P>, int> pieces;
  for (const Tri &t : tris) {
    for (int k = 0; k < 3; ++k) {
      const P a = t[k], b = t[(k + 1) % 3];
      // lo sorts before every vertex with x = min(a.x, b.x), and hi sorts after every vertex with
      // x = max(a.x, b.x), so the loop scans only the vertices whose x lies between the two ends.
      const P lo{std::min(a.x, b.x), INT64_MIN, INT64_MIN};
      const P hi{std::max(a.x, b.x), INT64_MAX, INT64_MAX};
      std::vector<std::pair<Wide, P>> on;
      for (auto it = std::lower_bound(verts.begin(), verts.end(), lo);
           it != verts.end() && !(hi < *it); ++it)
        if (Inside(a, b, *it)) on.push_back({Dot(Sub(*it, a), Sub(b, a)), *it});
      std::sort(on.begin(), on.end(),
                [](const std::pair<Wide, P> &l, const std::pair<Wide, P> &r) {
                  return l.first < r.first;
                });
      P from = a;
      for (const auto &o : on) {
        // Counts each directed piece (from, to); consecutive pieces chain from a through the split
        // points to b.
        ++pieces[{from, o.second}];
        from = o.second;
      }
      ++pieces[{from, b}];
    }
  }
  for (const auto &piece : pieces) {
    const P &u = piece.first.first, &v = piece.first.second;
    // Each directed piece must be used exactly once, and its reverse must exist. A flipped
    // triangle uses an edge in the same direction as its neighbour does, so that piece counts 2.
    if (piece.second != 1)
      return "edge piece " + Str(u) + " -> " + Str(v) + " used " + std::to_string(piece.second) +
             " times";
    if (pieces.find({v, u}) == pieces.end())
      return "edge piece " + Str(u) + " -> " + Str(v) + " has no opposite";
  }
  return "";
}

std::string CheckContains(const std::vector<Tri> &tris, const std::vector<P> &points) {
  for (const Tri &t : tris) {
    const P n = Normal(t);
    // A point p is outside when n·p exceeds n·t[0]; points on the plane give equality and pass.
    const Wide level = Dot(n, t[0]);
    for (const P &p : points)
      if (Dot(n, p) > level) return "point " + Str(p) + " outside triangle " + Str(t);
  }
  return "";
}

std::string CheckVerticesAmong(const std::vector<Tri> &tris, const std::vector<P> &points) {
  const std::set<P> allowed(points.begin(), points.end());
  for (const Tri &t : tris)
    for (const P &p : t)
      if (allowed.count(p) == 0) return "vertex " + Str(p) + " is none of the points";
  return "";
}

std::string CheckHullOf(const std::vector<Tri> &tris, const std::vector<P> &points) {
  std::string why = CheckClosed(tris);
  if (why.empty()) why = CheckVerticesAmong(tris, points);
  if (why.empty()) why = CheckContains(tris, points);
  return why;
}

// The bits of k pick the corner offsets: k = 5 (binary 101) gives (x+1, y, z+1). The sort and
// unique steps merge corners that neighbouring voxels share.
std::vector<P> VoxelCorners(int nx, int ny, int nz,
                            const std::function<bool(int x, int y, int z)> &selected) {
  std::vector<P> corners;
  for (int z = 0; z < nz; ++z)
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x)
        if (selected(x, y, z))
          for (int k = 0; k < 8; ++k) corners.push_back({x + (k & 1), y + (k >> 1 & 1), z + (k >> 2)});
  std::sort(corners.begin(), corners.end());
  corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
  return corners;
}

int64_t SixVolume(const std::vector<Tri> &tris) {
  Wide sum = 0;
  // For a closed, outward-oriented mesh, the sum of t0·(t1×t2) over the triangles is six times the
  // enclosed volume; the 2-cube in the tests gives 6 × 8 = 48.
  for (const Tri &t : tris) sum += Dot(t[0], Cross(t[1], t[2]));
  return static_cast<int64_t>(sum);
}

}  // namespace meshcheck
