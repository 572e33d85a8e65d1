/*
 * Helpers that run CH3D on a point set and snapshot what it leaves, exact 128-bit reference
 * predicates, a geometric checker for snapshots, and generators of random and degenerate point
 * sets. The usual sequence is Fill to load coordinates, then CH3D or CH3DWith to build the hull,
 * then Capture to copy the counts, the vertex, edge and face lists with their index arrays, and
 * each face's three corners. Compute and ComputeWith run that sequence in a fresh context sized to
 * the set. FirstDifference and CheckGeometry then compare or check the snapshots.
 */
#include "ch3d_support.h"

#include <algorithm>
#include <set>

namespace ch3dtest {

// Writes only the first pts.size() coordinate cells, so the set must fit the context's capacity.
// Cells past the set keep their earlier values.
void Fill(CH3D_Context* ctx, const std::vector<Point>& pts) {
  for (size_t i = 0; i < pts.size(); ++i) {
    ctx->X[i] = pts[i].x;
    ctx->Y[i] = pts[i].y;
    ctx->Z[i] = pts[i].z;
  }
}

// Lists and index arrays are copied at full capacity, padding included, so that CheckGeometry can
// see the -1 fill past the counts. Corners are read through CH3D_f2p for k from 0 to NALLF-1.
HullResult Capture(const CH3D_Context* ctx) {
  HullResult h;
  h.nofv = ctx->NOFV;
  h.nofe = ctx->NOFE;
  h.noff = ctx->NOFF;
  h.nallv = ctx->NALLV;
  h.nalle = ctx->NALLE;
  h.nallf = ctx->NALLF;
  h.vlist.assign(ctx->VLIST, ctx->VLIST + ctx->MAXV);
  h.vindex.assign(ctx->VINDEX, ctx->VINDEX + ctx->MAXV);
  h.elist.assign(ctx->ELIST, ctx->ELIST + ctx->MAXE);
  h.eindex.assign(ctx->EINDEX, ctx->EINDEX + ctx->MAXE);
  h.flist.assign(ctx->FLIST, ctx->FLIST + ctx->MAXF);
  h.findex.assign(ctx->FINDEX, ctx->FINDEX + ctx->MAXF);
  for (uint32_t k = 0; k < ctx->NALLF; ++k) {
    int P[3];
    CH3D_f2p(ctx, static_cast<int>(k), P);
    h.faces.push_back({P[0], P[1], P[2]});
  }
  return h;
}

// The context is sized exactly to the set, gets 0 as CH3D's last argument, and is released after
// the snapshot is taken.
HullResult Compute(const std::vector<Point>& pts) {
  CH3D_Context* ctx = InitCH3D(static_cast<uint32_t>(pts.size()));
  Fill(ctx, pts);
  CH3D(ctx, static_cast<uint32_t>(pts.size()), 0);
  HullResult h = Capture(ctx);
  TermCH3D(ctx);
  return h;
}

// Runs the same sequence as Compute but through CH3DWith with the given arithmetic, so that
// snapshots of one set can be compared with FirstDifference.
HullResult ComputeWith(const std::vector<Point>& pts, ch3d_internal::Arithmetic arithmetic) {
  CH3D_Context* ctx = InitCH3D(static_cast<uint32_t>(pts.size()));
  Fill(ctx, pts);
  ch3d_internal::CH3DWith(ctx, static_cast<uint32_t>(pts.size()), 0, arithmetic);
  HullResult h = Capture(ctx);
  TermCH3D(ctx);
  return h;
}

// Returns the name of the first differing part in the order of this table, counts first, or an
// empty string when everything matches.
std::string FirstDifference(const HullResult& a, const HullResult& b) {
  const std::pair<const char*, bool> parts[] = {
      {"counts", a.nofv != b.nofv || a.nofe != b.nofe || a.noff != b.noff ||
                     a.nallv != b.nallv || a.nalle != b.nalle || a.nallf != b.nallf},
      {"VLIST", a.vlist != b.vlist},   {"VINDEX", a.vindex != b.vindex},
      {"ELIST", a.elist != b.elist},   {"EINDEX", a.eindex != b.eindex},
      {"FLIST", a.flist != b.flist},   {"FINDEX", a.findex != b.findex},
      {"faces", a.faces != b.faces},
  };
  for (const auto& [name, differs] : parts)
    if (differs) return name;
  return "";
}

int Sign(__int128 v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Differences are formed in int64 before widening, so no int32 subtraction can overflow.
int RefOrient3(const Point& q0, const Point& q1, const Point& q2, const Point& q3) {
  const __int128 ax = int64_t{q1.x} - q0.x, ay = int64_t{q1.y} - q0.y, az = int64_t{q1.z} - q0.z;
  const __int128 bx = int64_t{q2.x} - q0.x, by = int64_t{q2.y} - q0.y, bz = int64_t{q2.z} - q0.z;
  const __int128 cx = int64_t{q3.x} - q0.x, cy = int64_t{q3.y} - q0.y, cz = int64_t{q3.z} - q0.z;
  // Each term is below 2^96 in magnitude; the sum of six stays far below 2^127.
  return Sign(ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx));
}

// Sign of the cross product (b-a) x (c-a) in one coordinate plane. For a=(0,0), b=(1,0), c=(0,1)
// it is 1*1 - 0*0 = 1, so counter-clockwise gives 1.
int RefOrient2(int64_t pa, int64_t qa, int64_t pb, int64_t qb, int64_t pc, int64_t qc) {
  return Sign(static_cast<__int128>(pb - pa) * (qc - qa) -
              static_cast<__int128>(qb - qa) * (pc - pa));
}

// Three points are collinear exactly when their xy, zx and yz projections are each collinear, so
// all three exact tests must give zero.
bool Collinear(const Point& a, const Point& b, const Point& c) {
  return RefOrient2(a.x, a.y, b.x, b.y, c.x, c.y) == 0 &&
         RefOrient2(a.z, a.x, b.z, b.x, c.z, c.x) == 0 &&
         RefOrient2(a.y, a.z, b.y, b.z, c.y, c.z) == 0;
}

// Returns the first problem found as text, or an empty string. Every corner must be in range.
// Faces before NOFF must not be collinear and faces after it must be. No point may lie strictly on
// the positive side of a non-degenerate face. The vertex counts must match the distinct corners
// seen.
std::string CheckGeometry(const std::vector<Point>& pts, const HullResult& h) {
  const int n = static_cast<int>(pts.size());
  std::set<int> onArea, onAny;
  for (uint32_t k = 0; k < h.nallf; ++k) {
    const std::vector<int>& f = h.faces[k];
    for (int v : f) {
      if (v < 0 || v >= n) return "face " + std::to_string(k) + " has a bad vertex";
      onAny.insert(v);
      if (k < h.noff) onArea.insert(v);
    }
    const bool flat = Collinear(pts[f[0]], pts[f[1]], pts[f[2]]);
    if (k < h.noff && flat) return "face " + std::to_string(k) + " listed as non-degenerate";
    if (k >= h.noff && !flat) return "face " + std::to_string(k) + " listed as degenerate";
    if (k >= h.noff) continue;
    for (int p = 0; p < n; ++p)
      if (RefOrient3(pts[f[0]], pts[f[1]], pts[f[2]], pts[p]) > 0)
        return "point " + std::to_string(p) + " outside face " + std::to_string(k);
  }
  if (h.nofv != onArea.size()) return "NOFV does not count the corners of non-zero-area faces";
  if (h.nallv != onAny.size()) return "NALLV does not count the corners of the faces";
  for (uint32_t j = 0; j < h.nallv; ++j) {
    const int v = h.vlist[j];
    if (v < 0 || v >= n) return "bad VLIST entry";
    // The first NOFV entries must be exactly the corners of non-zero-area faces. Ascending order
    // is checked only within each class, because j == NOFV starts the second class afresh.
    if ((j < h.nofv) != (onArea.count(v) == 1)) return "VLIST classes out of order";
    if (j > 0 && j != h.nofv && h.vlist[j - 1] >= v) return "VLIST not ascending in its class";
    if (h.vindex[v] != static_cast<int>(j)) return "VINDEX does not invert VLIST";
  }
  for (size_t j = h.nallv; j < h.vlist.size(); ++j)
    if (h.vlist[j] != -1) return "VLIST not padded with -1";
  for (int p = 0; p < n; ++p)
    if (onAny.count(p) == 0 && h.vindex[p] != -1) return "VINDEX set for a non-vertex";
  struct ListCheck {
    const std::vector<int>& list;
    const std::vector<int>& index;
    uint32_t first, all;
  };
  // Edges and faces get the same bookkeeping checks. Each list entry must map back through its
  // index array and ascend within [0, first) and [first, all). Entries past all must be -1, and
  // any cell that is not listed must have index -1. Edges get no geometric check here.
  for (const ListCheck& l : {ListCheck{h.elist, h.eindex, h.nofe, h.nalle},
                             ListCheck{h.flist, h.findex, h.noff, h.nallf}}) {
    for (uint32_t j = 0; j < l.all; ++j) {
      if (l.list[j] < 0 || l.index[l.list[j]] != static_cast<int>(j))
        return "an index array does not invert its list";
      if (j > 0 && j != l.first && l.list[j - 1] >= l.list[j])
        return "a cell list is not ascending in its class";
    }
    for (size_t j = l.all; j < l.list.size(); ++j)
      if (l.list[j] != -1) return "a cell list is not padded with -1";
    std::vector<bool> listed(l.index.size(), false);
    for (uint32_t j = 0; j < l.all; ++j) listed[l.list[j]] = true;
    for (size_t i = 0; i < l.index.size(); ++i)
      if (!listed[i] && l.index[i] != -1) return "an index set for an unlisted cell";
  }
  return "";
}

// Six times the signed volume, summed as tetrahedra from the first point over the non-degenerate
// faces. For a closed surface the apex cancels, so any apex gives the same sum. pts must not be
// empty.
__int128 SixVolume(const std::vector<Point>& pts, const HullResult& h) {
  __int128 sum = 0;
  const Point& o = pts[0];
  for (uint32_t k = 0; k < h.noff; ++k) {
    const Point& a = pts[h.faces[k][0]];
    const Point& b = pts[h.faces[k][1]];
    const Point& c = pts[h.faces[k][2]];
    const __int128 ax = int64_t{a.x} - o.x, ay = int64_t{a.y} - o.y, az = int64_t{a.z} - o.z;
    const __int128 bx = int64_t{b.x} - o.x, by = int64_t{b.y} - o.y, bz = int64_t{b.z} - o.z;
    const __int128 cx = int64_t{c.x} - o.x, cy = int64_t{c.y} - o.y, cz = int64_t{c.z} - o.z;
    sum += ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx);
  }
  return sum;
}

// Each coordinate is uniform over [lo, hi], both ends included.
std::vector<Point> RandomPoints(std::mt19937& rng, int n, int32_t lo, int32_t hi) {
  std::uniform_int_distribution<int32_t> d(lo, hi);
  std::vector<Point> p(n);
  for (Point& q : p) q = {d(rng), d(rng), d(rng)};
  return p;
}

// Picks a voxel origin in [0, size-1]^3 and adds its corners in the order c = x + 2y + 4z until n
// points exist. For example, c = 5 adds the offset (1,0,1). Coordinates therefore lie in [0,
// size], and voxels that touch repeat corners.
std::vector<Point> VoxelCorners(std::mt19937& rng, int n, int size) {
  std::uniform_int_distribution<int32_t> d(0, size - 1);
  std::vector<Point> p;
  while (static_cast<int>(p.size()) < n) {
    const Point v{d(rng), d(rng), d(rng)};
    for (int c = 0; c < 8 && static_cast<int>(p.size()) < n; ++c)
      p.push_back({v.x + (c & 1), v.y + ((c >> 1) & 1), v.z + ((c >> 2) & 1)});
  }
  return p;
}

// The parameters satisfy (3s - 2t) + 2t - 3s = 0.
std::vector<Point> Coplanar(std::mt19937& rng, int n, int32_t range) {
  // On the plane x + 2y - 3z = 0, in integer parameters.
  std::uniform_int_distribution<int32_t> d(-range, range);
  std::vector<Point> p(n);
  for (Point& q : p) {
    const int32_t s = d(rng), t = d(rng);
    q = {3 * s - 2 * t, t, s};
  }
  return p;
}

// Points lie on the line through (1, 0, -7) with direction (2, -3, 5), with t in [-range, range].
std::vector<Point> Collinear(std::mt19937& rng, int n, int32_t range) {
  std::uniform_int_distribution<int32_t> d(-range, range);
  std::vector<Point> p(n);
  for (Point& q : p) {
    const int32_t t = d(rng);
    q = {2 * t + 1, -3 * t, 5 * t - 7};
  }
  return p;
}

// Only `distinct` base points exist, so whenever n > distinct some points must repeat.
std::vector<Point> Repeated(std::mt19937& rng, int n, int distinct, int32_t range) {
  std::vector<Point> base = RandomPoints(rng, distinct, -range, range);
  std::uniform_int_distribution<int> pick(0, distinct - 1);
  std::vector<Point> p(n);
  for (Point& q : p) q = base[pick(rng)];
  return p;
}

// Each coordinate lies independently within spread of INT32_MAX or of INT32_MIN, so differences
// between points come close to 2^32.
std::vector<Point> NearLimits(std::mt19937& rng, int n, int32_t spread) {
  std::uniform_int_distribution<int32_t> d(0, spread);
  std::uniform_int_distribution<int> side(0, 1);
  auto coord = [&]() {
    return side(rng) ? INT32_MAX - d(rng) : INT32_MIN + d(rng);
  };
  std::vector<Point> p(n);
  for (Point& q : p) q = {coord(), coord(), coord()};
  return p;
}

// A degenerate cluster of voxel corners in the box from `at` to at + 4,
// `at` itself among them, with a few points `far` away along each axis (and
// one along all three): every axis spans exactly `far`.
std::vector<Point> ClusterWithFarPoints(std::mt19937& rng, int n, Point at, int64_t far) {
  std::vector<Point> p = VoxelCorners(rng, n, 4);
  for (Point& q : p) q = {q.x + at.x, q.y + at.y, q.z + at.z};
  // The sum is formed in int64 and then narrowed to int32.
  auto off = [&](int32_t c) { return static_cast<int32_t>(c + far); };
  // The insert positions come from the original n, but each insertion lengthens the vector first.
  // The result holds n + 5 points.
  p.insert(p.begin() + n / 4, at);
  p.insert(p.begin() + n / 3, {off(at.x), at.y + 1, at.z + 2});
  p.insert(p.begin() + n / 2, {at.x + 2, off(at.y), at.z});
  p.push_back({at.x, at.y + 3, off(at.z)});
  p.push_back({off(at.x), off(at.y), off(at.z)});
  return p;
}

}  // namespace ch3dtest
