// What the driver (ch3d.cpp) and the merge (ch3d_merge.cpp) share: the
// engine's error routine, the free lists, the walks about a vertex and
// round a face, the marks a hull keeps between merges, and the merge.
#ifndef CH3D_INTERNAL_CH3D_HULL_H
#define CH3D_INTERNAL_CH3D_HULL_H

#include <cstdint>

#include "ch3d.h"
#include "ch3d_predicates.h"

namespace ch3d_internal {

// Writes the message and a newline to standard error and ends the process
// with status 1.  Every failure of the engine goes through it.
[[noreturn]] void Error(const char* message);

// ---------------------------------------------------------------------------
// Free lists: faces chained through FEDGE, edges through V1; cells are
// taken from the head.

inline int TakeFace(CH3D_Context& c) {
  const int f = c.IFFREE;
  if (f < 0) Error("too many faces.");
  c.IFFREE = c.FEDGE[f];
  return f;
}

inline int TakeEdge(CH3D_Context& c) {
  const int e = c.IEFREE;
  if (e < 0) Error("too many edges.");
  c.IEFREE = c.V1[e];
  return e;
}

// ---------------------------------------------------------------------------
// About a vertex v, for an edge e incident to it, seen from outside.

inline int Other(const CH3D_Context& c, int e, int v) {
  return c.V1[e] == v ? c.V2[e] : c.V1[e];
}
inline int CcwNext(const CH3D_Context& c, int e, int v) {
  return c.V1[e] == v ? c.W2[e] : c.W4[e];
}
inline int CwNext(const CH3D_Context& c, int e, int v) {
  return c.V1[e] == v ? c.W1[e] : c.W3[e];
}
// The face between e and its counter-clockwise successor about v.
inline int FaceAfter(const CH3D_Context& c, int e, int v) {
  return c.V1[e] == v ? c.F2[e] : c.F1[e];
}
// The face between e and its clockwise successor about v.
inline int FaceBefore(const CH3D_Context& c, int e, int v) {
  return c.V1[e] == v ? c.F1[e] : c.F2[e];
}

// The vertices of face f, counter-clockwise seen from outside.
inline void FaceVertices(const CH3D_Context& c, int f, int P[3]) {
  const int e = c.FEDGE[f];
  int next;
  if (c.F1[e] == f) {
    P[0] = c.V2[e];
    P[1] = c.V1[e];
    next = c.W1[e];
  } else {
    P[0] = c.V1[e];
    P[1] = c.V2[e];
    next = c.W3[e];
  }
  P[2] = c.F1[next] == f ? c.V1[next] : c.V2[next];
}

// The edges of face f in boundary order, starting with FEDGE[f].
inline void FaceEdges(const CH3D_Context& c, int f, int E[3]) {
  E[0] = c.FEDGE[f];
  for (int i = 1; i < 3; ++i)
    E[i] = c.F1[E[i - 1]] == f ? c.W1[E[i - 1]] : c.W3[E[i - 1]];
}

template <class A>
int Orientation(const CH3D_Context& c, int p0, int p1, int p2, int p3) {
  const int q[4] = {p0, p1, p2, p3};
  return A::Orient3(q, c.X, c.Y, c.Z, c.NAME);
}

// ---------------------------------------------------------------------------
// Marks.  During a merge an edge is an old hull's edge not decided yet, a
// band edge, a seam edge (an old edge that stays and borders the band) or
// deleted; a face is deleted, or a living face whose upward answer (the
// perturbed XY orientation of its corners) is not asked yet or is kept in
// its mark.  The deletion's flood crosses only edges marked kEdgeOld and
// stops at faces marked kFaceDeleted, which no living face carries.
constexpr int32_t kEdgeOld = 0;
constexpr int32_t kEdgeBand = 1;
constexpr int32_t kEdgeDeleted = 2;
constexpr int32_t kEdgeSeam = 3;

constexpr int32_t kFaceUnasked = 0;
constexpr int32_t kFaceDeleted = 2;
constexpr int32_t kFaceUpward = 3;
constexpr int32_t kFaceDownward = 4;

// A hull at rest, between merges, is what a merge starts from instead of
// clearing both hulls' marks: every edge is marked kEdgeOld; every face is
// marked kFaceUnasked, or kFaceUpward / kFaceDownward with its true upward
// answer (a face's corners never change while it lives); and VEDGE of
// every vertex on the ring is an edge of the hull at that vertex.  The
// writes it relies on: Set (base hulls), the band's faces as they are
// taken, UpwardKept, and the seam repair, which re-points VEDGE of every
// band vertex and gives the band and seam edges kEdgeOld again.  Cells
// taken from the free lists get their marks anew.  HullAtRest in
// ch3d_merge.cpp checks it (in assertions).

// Merges the hull whose first vertex is a with the hull whose first vertex
// is b; every point of a's hull precedes every point of b's in sort order.
// Both hulls are at rest, and so is the merged one, whose ring holds a.
// Defined in ch3d_merge.cpp for the arithmetics the driver builds with.
template <class A>
void MERGCH(CH3D_Context& c, int a, int b);

}  // namespace ch3d_internal

#endif
