/*
 * Checks that a winged-edge hull is a closed, consistently wired convex hull of all its points,
 * and returns the first violation it finds as a message or "" when there is none. CheckHull runs
 * four checks in a fixed order, and each later one relies on the earlier ones having passed.
 * CheckCells checks that every listed index is in range and unique, and fills the edge and face
 * membership tables. CheckFaces walks each face through its wings. CheckVertices walks the edge
 * ring about each vertex and applies Euler's formula. CheckPlanes then tests every point against
 * every face plane in 128-bit integers.
 */
#include "hull_check.h"

#include <cstdio>
#include <set>

namespace hullcheck {
namespace {

using Wide = __int128;

// Formats up to three numbers into a 256-byte buffer, so longer messages are cut short; arguments
// the format does not use default to 0, and int arguments are promoted to long to match %ld.
std::string Say(const char* format, long a, long b = 0, long c = 0) {
  char text[256];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

// Treats an out-of-range k, including the -1 that means "none", as not in the set, so one call
// covers both range and membership.
bool InSet(const std::vector<char>& used, int k) {
  return k >= 0 && k < static_cast<int>(used.size()) && used[k];
}

// The edge after e on face f, and the edge before it.
int NextOnFace(const Edge& c, int f) { return c.f1 == f ? c.w1 : c.w3; }
// The orientation rule: on face f1 the edge runs v2 to v1, with w1 after it and w4 before it; on
// face f2 it runs v1 to v2, with w3 after it and w2 before it.
int PrevOnFace(const Edge& c, int f) { return c.f1 == f ? c.w4 : c.w2; }
// The ends of e in the direction face f runs along it.
int TailOnFace(const Edge& c, int f) { return c.f1 == f ? c.v2 : c.v1; }
int HeadOnFace(const Edge& c, int f) { return c.f1 == f ? c.v1 : c.v2; }

// Must run first, because the later checks index cell, fedge and the coordinate arrays with the
// listed numbers and no bounds checks of their own. It fills edgeUsed and faceUsed with 1 for each
// listed edge and face.
std::string CheckCells(const WingedHull& h, std::vector<char>& edgeUsed,
                       std::vector<char>& faceUsed) {
  const int n = static_cast<int>(h.x.size());
  if (h.y.size() != h.x.size() || h.z.size() != h.x.size())
    return "coordinate arrays differ in length";
  // assign clears any earlier contents and sizes the tables to the cell and fedge arrays, so every
  // later InSet lookup is bounds-checked against them.
  edgeUsed.assign(h.cell.size(), 0);
  faceUsed.assign(h.fedge.size(), 0);
  for (int e : h.edges) {
    if (e < 0 || e >= static_cast<int>(h.cell.size()))
      return Say("edge %ld out of range", e);
    if (edgeUsed[e]) return Say("edge %ld listed twice", e);
    edgeUsed[e] = 1;
  }
  for (int f : h.faces) {
    if (f < 0 || f >= static_cast<int>(h.fedge.size()))
      return Say("face %ld out of range", f);
    if (faceUsed[f]) return Say("face %ld listed twice", f);
    faceUsed[f] = 1;
  }
  // For each listed edge: both ends are distinct valid points, both faces are distinct listed
  // faces, and all four wings are listed edges.
  for (int e : h.edges) {
    const Edge& c = h.cell[e];
    if (c.v1 < 0 || c.v1 >= n || c.v2 < 0 || c.v2 >= n || c.v1 == c.v2)
      return Say("edge %ld has bad ends %ld, %ld", e, c.v1, c.v2);
    if (!InSet(faceUsed, c.f1) || !InSet(faceUsed, c.f2) || c.f1 == c.f2)
      return Say("edge %ld has bad faces %ld, %ld", e, c.f1, c.f2);
    for (int w : {c.w1, c.w2, c.w3, c.w4})
      if (!InSet(edgeUsed, w)) return Say("edge %ld has bad wing %ld", e, w);
  }
  for (int f : h.faces) {
    const int e = h.fedge[f];
    if (!InSet(edgeUsed, e)) return Say("face %ld has bad FEDGE %ld", f, e);
    // FEDGE must lie on its face; otherwise the walk in CheckFaces and in FaceVertices would start
    // off the face.
    if (h.cell[e].f1 != f && h.cell[e].f2 != f)
      return Say("face %ld is not a face of its FEDGE %ld", f, e);
  }
  return "";
}

// Every face is a triangle whose boundary runs through its edges and wings
// consistently, and every side of every edge belongs to exactly one face.
std::string CheckFaces(const WingedHull& h) {
  // sides[e] collects bit 1 when a face walk crosses the F1 side of e and bit 2 for the F2 side; a
  // side seen twice means two faces claim it.
  std::vector<char> sides(h.cell.size(), 0);  // bit 1: F1 side, bit 2: F2 side
  for (int f : h.faces) {
    int e = h.fedge[f];
    std::set<int> corners;
    // A triangle's walk takes exactly three steps, so after the loop e must be back at FEDGE.
    for (int k = 0; k < 3; ++k) {
      const Edge& c = h.cell[e];
      if (c.f1 != f && c.f2 != f)
        return Say("face %ld reaches edge %ld that does not border it", f, e);
      const int bit = c.f1 == f ? 1 : 2;
      if (sides[e] & bit) return Say("edge %ld side used twice (face %ld)", e, f);
      sides[e] |= bit;
      const int next = NextOnFace(c, f);
      const Edge& d = h.cell[next];
      if (d.f1 != f && d.f2 != f)
        return Say("wing %ld after edge %ld is not on face %ld", next, e, f);
      // The head of this edge must be the tail of the next one, so the boundary is a continuous
      // path around f.
      if (HeadOnFace(c, f) != TailOnFace(d, f))
        return Say("face %ld: edges %ld and %ld do not join", f, e, next);
      // The back link must agree with the forward link, so the wings on face f form a doubly
      // linked cycle.
      if (PrevOnFace(d, f) != e)
        return Say("face %ld: edge %ld is not the wing before %ld", f, e, next);
      corners.insert(TailOnFace(c, f));
      e = next;
    }
    // For a quadrilateral face, three steps reach the fourth edge instead of FEDGE, so this test
    // fails.
    if (e != h.fedge[f]) return Say("face %ld is not a triangle", f);
    // A three-step walk can close on itself while repeating a vertex; the set of tails catches
    // that case.
    if (corners.size() != 3) return Say("face %ld has a repeated corner", f);
  }
  for (int e : h.edges)
    if (sides[e] != 3) return Say("edge %ld does not border two faces", e);
  return "";
}

// The vertices are exactly the ends of the edges, each VEDGE is an edge of
// its vertex, and the edges about every vertex form one cycle.
std::string CheckVertices(const WingedHull& h) {
  const int n = static_cast<int>(h.x.size());
  // degree[v] counts how many edge ends land on point v; the indexing is safe because CheckCells
  // has already validated every end.
  std::vector<int> degree(n, 0);
  for (int e : h.edges) {
    ++degree[h.cell[e].v1];
    ++degree[h.cell[e].v2];
  }
  std::vector<char> listed(n, 0);
  for (int v : h.vertices) {
    if (v < 0 || v >= n) return Say("vertex %ld out of range", v);
    if (listed[v]) return Say("vertex %ld listed twice", v);
    listed[v] = 1;
  }
  for (int v = 0; v < n; ++v) {
    // A point must be listed exactly when it has at least one edge; either mismatch is reported
    // with its own message.
    if (listed[v] != (degree[v] > 0))
      return listed[v] ? Say("vertex %ld has no edge", v)
                       : Say("point %ld is an edge end but no listed vertex", v);
  }
  // VEDGE is indexed by point number, so it must cover every point, not only the listed vertices.
  if (h.vedge.size() < static_cast<size_t>(n)) return "VEDGE is too short";
  std::vector<char> edgeUsed(h.cell.size(), 0);
  for (int e : h.edges) edgeUsed[e] = 1;
  for (int v : h.vertices) {
    const int start = h.vedge[v];
    if (!InSet(edgeUsed, start) ||
        (h.cell[start].v1 != v && h.cell[start].v2 != v))
      return Say("VEDGE of vertex %ld is edge %ld, not at the vertex", v, start);
    int e = start, steps = 0;
    do {
      const Edge& c = h.cell[e];
      if (c.v1 != v && c.v2 != v)
        return Say("walk about vertex %ld leaves it at edge %ld", v, e);
      // Rotates about v to the next edge: take w2 when v is v1, and w4 when v is v2. More steps
      // than the degree means the walk never returns to start.
      e = c.v1 == v ? c.w2 : c.w4;
      if (++steps > degree[v])
        return Say("edges about vertex %ld do not close in %ld steps", v,
                   degree[v]);
    } while (e != start);
    // Too few steps means the ring closed before it visited every edge at v, for example when the
    // edges at v form two separate fans.
    if (steps != degree[v])
      return Say("vertex %ld: cycle of %ld edges, degree %ld", v, steps,
                 degree[v]);
  }
  const long V = static_cast<long>(h.vertices.size());
  const long E = static_cast<long>(h.edges.size());
  const long F = static_cast<long>(h.faces.size());
  // A closed surface without holes satisfies V - E + F = 2; for a tetrahedron that is 4 - 6 + 4.
  if (V - E + F != 2) return Say("Euler: V %ld - E %ld + F %ld != 2", V, E, F);
  return "";
}

// Every point lies on or behind the plane of every face.
std::string CheckPlanes(const WingedHull& h) {
  const int n = static_cast<int>(h.x.size());
  for (int f : h.faces) {
    int q[3];
    FaceVertices(h, f, q);
    // Coordinates are widened to 128 bits before the differences, cross product and dot product
    // are taken, so the plane test stays exact where 64-bit products would overflow.
    const Wide ax = h.x[q[0]], ay = h.y[q[0]], az = h.z[q[0]];
    const Wide ux = h.x[q[1]] - ax, uy = h.y[q[1]] - ay, uz = h.z[q[1]] - az;
    const Wide vx = h.x[q[2]] - ax, vy = h.y[q[2]] - ay, vz = h.z[q[2]] - az;
    const Wide nx = uy * vz - uz * vy;
    const Wide ny = uz * vx - ux * vz;
    const Wide nz = ux * vy - uy * vx;
    // Collinear corners give a zero normal and no plane, so that face is skipped here.
    if (nx == 0 && ny == 0 && nz == 0) continue;
    for (int p = 0; p < n; ++p) {
      // Counter-clockwise corners seen from outside make the normal point outward, so d > 0 means
      // p is in front of the face; a point on the plane (d == 0) is accepted.
      const Wide d = nx * (h.x[p] - ax) + ny * (h.y[p] - ay) + nz * (h.z[p] - az);
      if (d > 0) return Say("point %ld lies outside face %ld", p, f);
    }
  }
  return "";
}

}  // namespace

// Relies on valid cells: out[0] and out[1] are the tail and head of FEDGE on f, and out[2] is the
// head of the edge after it.
void FaceVertices(const WingedHull& h, int f, int out[3]) {
  const Edge& c = h.cell[h.fedge[f]];
  out[0] = TailOnFace(c, f);
  out[1] = HeadOnFace(c, f);
  const Edge& d = h.cell[NextOnFace(c, f)];
  out[2] = HeadOnFace(d, f);
}

// Runs the checks in order and stops at the first message, so no check runs on cells that an
// earlier check rejected.
std::string CheckHull(const WingedHull& h) {
  std::vector<char> edgeUsed, faceUsed;
  std::string r = CheckCells(h, edgeUsed, faceUsed);
  if (r.empty()) r = CheckFaces(h);
  if (r.empty()) r = CheckVertices(h);
  if (r.empty()) r = CheckPlanes(h);
  return r;
}

}  // namespace hullcheck
