// The merge of two hulls: the silhouettes of both in the XY projection and
// their bridge, the band of triangles wrapped around both hulls from the
// bridge edge, the removal of what the band hides, the seam between the
// band and what remains, and the splice of the two vertex rings.
#include <cassert>
#include <cstdint>
#include <initializer_list>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ch3d_hull.h"
#include "ch3d_internal.h"

namespace ch3d_internal {
namespace {

// ---------------------------------------------------------------------------
// Walks about a vertex.

// The answer of sign (see TurnToSign) for the face behind `start` in a
// walk about v: the face between start and the edge before it.
template <bool kClockwise, class FaceSign>
int SignBehind(const CH3D_Context& c, int v, int start, FaceSign sign) {
  return sign(kClockwise ? FaceAfter(c, start, v) : FaceBefore(c, start, v),
              kClockwise ? CcwNext(c, start, v) : CwNext(c, start, v), start);
}

// Walks about v from the edge `start`, clockwise or counter-clockwise, to
// the first edge whose face behind it in the walk answers +1 and whose face
// ahead of it answers -1.  sign(f, e, n) answers for the face f between
// the edge e and the next edge n of the walk, whose corners are v and the
// far ends of e and n.  `behind` is the answer for the face behind start
// when the caller knows it, else 0 (SignBehind asks it).  Fails with
// `failure` after a whole turn without such an edge.
template <bool kClockwise, class FaceSign>
int TurnToSign(const CH3D_Context& c, int v, int start, int behind,
               FaceSign sign, const char* failure) {
  if (behind == 0) behind = SignBehind<kClockwise>(c, v, start, sign);
  int e = start;
  for (;;) {
    const int n = kClockwise ? CwNext(c, e, v) : CcwNext(c, e, v);
    const int ahead =
        sign(kClockwise ? FaceBefore(c, e, v) : FaceAfter(c, e, v), e, n);
    if (behind == 1 && ahead == -1) return e;
    e = n;
    if (e == start) Error(failure);
    behind = ahead;
  }
}

// ---------------------------------------------------------------------------
// Silhouettes and their bridge.

// +1 when the outward normal of a face points towards larger z
// (perturbed): corners(P) writes its corners counter-clockwise seen from
// outside, starting anywhere (a rotation changes no orientation sign).
template <class A, class Corners>
int UpwardOf(const CH3D_Context& c, Corners corners) {
  int P[3];
  corners(P);
  return A::Orient2(P[0], P[1], P[2], c.X, c.Y, c.NAME);
}

// UpwardOf face f, with the answer kept in FMARK (kFaceUpward,
// kFaceDownward), which is right while the hull is at rest (see
// ch3d_hull.h); only an answer not kept yet needs the corners.

template <class A, class Corners>
int UpwardKept(CH3D_Context& c, int f, Corners corners) {
  const int32_t m = c.FMARK[f];
  if (m == kFaceUpward) {
    assert(UpwardOf<A>(c, corners) == 1);
    return 1;
  }
  if (m == kFaceDownward) {
    assert(UpwardOf<A>(c, corners) == -1);
    return -1;
  }
  assert(m == kFaceUnasked);
  const int u = UpwardOf<A>(c, corners);
  c.FMARK[f] = u == 1 ? kFaceUpward : kFaceDownward;
  return u;
}

// Traces the silhouette of the hull in the XY projection from `start`,
// writing SNEXT (clockwise) and SPREV, and returns the silhouette vertex of
// largest x (of equal x, the smaller key).  The silhouette edge leaving v
// has an upward face before it and a downward one after it.
template <class A>
int SHADOW(CH3D_Context& c, int start) {
  int v = start;
  int best = start;
  for (;;) {
    const int e = TurnToSign<false>(
        c, v, c.VEDGE[v], 0,
        [&c, &v](int f, int e, int n) {
          return UpwardKept<A>(c, f, [&c, &v, e, n](int P[3]) {
            P[0] = v;
            P[1] = Other(c, e, v);
            P[2] = Other(c, n, v);
          });
        },
        "no silhouette edge in SHADOW.");
    const int w = Other(c, e, v);
    c.SNEXT[v] = w;
    c.SPREV[w] = v;
    if (c.X[w] > c.X[best] || (c.X[w] == c.X[best] && c.NAME[w] < c.NAME[best]))
      best = w;
    if (w == start) return best;
    v = w;
  }
}

struct Bridge {
  int L0, R0;
};

// The bridge from the hull of a to the hull of b: the common tangent of
// their XY silhouettes on the side of larger y.
template <class A>
Bridge FindBridge(CH3D_Context& c, int a, int b) {
  const int32_t* X = c.X;
  const int32_t* Y = c.Y;
  const uint32_t* NAME = c.NAME;
  int L = SHADOW<A>(c, a);
  SHADOW<A>(c, b);
  int R = b;
  for (bool moved = true; moved;) {
    moved = false;
    while (A::Orient2(R, L, c.SPREV[L], X, Y, NAME) == -1) {
      L = c.SPREV[L];
      moved = true;
    }
    while (A::Orient2(L, R, c.SNEXT[R], X, Y, NAME) == 1) {
      R = c.SNEXT[R];
      moved = true;
    }
  }
  return {L, R};
}

// ---------------------------------------------------------------------------
// The band.

// The face a band walk found ahead of its result, which is not visible
// from the point it was seen from.  After an advance on this side the next
// walk starts at that edge about its other end, where that face lies
// behind it: with the same point seen from, the answer is known.  (The old
// hulls' faces do not change while the band is built.)
struct LastInvisible {
  int face = -1, from = -1;
};

// The seam candidate about v as seen from the point `from`: walking from
// `start` clockwise (left hull) or counter-clockwise (right hull), the
// first edge whose face behind it in the walk is visible from `from` and
// whose face ahead of it is not.
template <class A, bool kClockwise>
int HorizonEdge(const CH3D_Context& c, int start, int v, int from,
                LastInvisible& last) {
  // About v, the face between two neighbouring edges has v and their far
  // ends as its corners, so the walk never reads a face's own corners.
  auto visible = [&c, v, from](int, int e, int n) {
    const int o = Other(c, e, v), on = Other(c, n, v);
    return kClockwise ? Orientation<A>(c, v, on, o, from)
                      : Orientation<A>(c, v, o, on, from);
  };
  const int behindFace =
      kClockwise ? FaceAfter(c, start, v) : FaceBefore(c, start, v);
  int behind = 0;
  if (behindFace == last.face && from == last.from) {
    behind = -1;
    assert(SignBehind<kClockwise>(c, v, start, visible) == behind);
  }
  const int e = TurnToSign<kClockwise>(
      c, v, start, behind, visible,
      kClockwise ? "no silhouette edge on left hull."
                 : "no silhouette edge on right hull.");
  last = {kClockwise ? FaceBefore(c, e, v) : FaceAfter(c, e, v), from};
  return e;
}

// Wraps the band of triangles around both hulls by gift wrapping from the
// bridge edge L0 -> R0, and returns that edge.  Each step joins the band
// edge to the next vertex of one hull, marks the old edge it wraps over as
// seam and writes the triangle's band edges; the old hulls' wiring is left
// as it is.
template <class A>
int WrapBand(CH3D_Context& c, int L0, int R0) {
  const int bridge = TakeEdge(c);
  c.EMARK[bridge] = kEdgeBand;
  c.V1[bridge] = L0;
  c.V2[bridge] = R0;
  int L = L0, R = R0;
  int p = bridge;
  int sL = c.VEDGE[L0];
  int sR = c.VEDGE[R0];
  LastInvisible lastLeft, lastRight;
  for (;;) {
    const int eL = HorizonEdge<A, true>(c, sL, L, R, lastLeft);
    const int eR = HorizonEdge<A, false>(c, sR, R, L, lastRight);
    const int Lp = Other(c, eL, L);
    const int Rp = Other(c, eR, R);
    const bool left = Orientation<A>(c, R, L, Rp, Lp) == 1;
    if (left) {
      c.EMARK[eL] = kEdgeSeam;
      L = Lp;
    } else {
      c.EMARK[eR] = kEdgeSeam;
      R = Rp;
    }
    const int f = TakeFace(c);
    c.FMARK[f] = kFaceUnasked;  // a hull at rest has every face's mark set
    int n;
    if (L == L0 && R == R0) {
      n = bridge;
    } else {
      n = TakeEdge(c);
      c.EMARK[n] = kEdgeBand;
    }
    c.F1[p] = f;
    c.F2[n] = f;
    c.FEDGE[f] = n;
    c.V1[n] = L;
    c.V2[n] = R;
    if (left) {
      c.W1[p] = eL;
      c.W4[p] = n;
      c.W2[n] = eL;
      c.W3[n] = p;
    } else {
      c.W1[p] = n;
      c.W4[p] = eR;
      c.W2[n] = p;
      c.W3[n] = eR;
    }
    if (n == bridge) return bridge;
    p = n;
    sL = eL;
    sR = eR;
  }
}

// ---------------------------------------------------------------------------
// Removal of the hidden part.

// True when every edge about u has been deleted.
bool Isolated(const CH3D_Context& c, int u) {
  const int s = c.VEDGE[u];
  int e = s;
  do {
    if (c.EMARK[e] != kEdgeDeleted) return false;
    e = CcwNext(c, e, u);
  } while (e != s);
  return true;
}

#ifndef NDEBUG
// The reference of the ring rebuild: the links of the ring read from u0
// after its vertices without edges are unlinked one by one in ring order,
// by vertex, those of the unlinked ones included.
std::unordered_map<int, std::pair<int, int>> UnlinkedOneByOne(
    const CH3D_Context& c, int u0) {
  std::unordered_map<int, std::pair<int, int>> links;  // next, prev
  std::vector<int> remove;
  int u = u0;
  do {
    links[u] = {c.VNEXT[u], c.VPREV[u]};
    if (Isolated(c, u)) remove.push_back(u);
    u = c.VNEXT[u];
  } while (u != u0);
  for (const int w : remove) {
    links[links[w].second].first = links[w].first;
    links[links[w].first].second = links[w].second;
  }
  return links;
}

bool HasLinks(const CH3D_Context& c,
              const std::unordered_map<int, std::pair<int, int>>& links) {
  for (const auto& [u, l] : links)
    if (c.VNEXT[u] != l.first || c.VPREV[u] != l.second) return false;
  return true;
}
#endif

// Removes the region of an old hull that contains face f0 and lies behind
// the band (it is bounded by seam edges), the vertices left without edges
// (with v not -1: every vertex of v's ring but v), and gives the cells back
// to the free lists.
void Delete(CH3D_Context& c, int f0, int v) {
  int iftop = 0, ietop = 0;
  c.FSTACK[iftop++] = f0;
  c.FMARK[f0] = kFaceDeleted;
  for (int k = 0; k < iftop; ++k) {
    const int f = c.FSTACK[k];
    int E[3];
    FaceEdges(c, f, E);
    for (int i = 0; i < 3; ++i) {
      const int e = E[i];
      if (c.EMARK[e] != kEdgeOld) continue;
      if (static_cast<uint32_t>(ietop) >= c.MAXE) Error("edge stack overflow.");
      c.ESTACK[ietop++] = e;
      c.EMARK[e] = kEdgeDeleted;
      const int h = c.F1[e] == f ? c.F2[e] : c.F1[e];
      if (c.FMARK[h] != kFaceDeleted) {
        if (static_cast<uint32_t>(iftop) >= c.MAXF) Error("face stack overflow.");
        c.FSTACK[iftop++] = h;
        c.FMARK[h] = kFaceDeleted;
      }
    }
  }

  if (v != -1) {
    int nremove = 0;
    for (int u = c.VNEXT[v]; u != v; u = c.VNEXT[u]) c.ORDER[nremove++] = u;
    for (int k = 0; k < nremove; ++k) {
      const int w = c.ORDER[k];
      c.VNEXT[c.VPREV[w]] = c.VNEXT[w];
      c.VPREV[c.VNEXT[w]] = c.VPREV[w];
    }
  } else {
    UnlinkIsolated(c, ietop, c.V1[c.FEDGE[f0]]);
  }

  for (int k = 0; k < iftop; ++k) {
    const int f = c.FSTACK[k];
    c.FEDGE[f] = c.IFFREE;
    c.IFFREE = f;
  }
  for (int k = 0; k < ietop; ++k) {
    const int e = c.ESTACK[k];
    c.V1[e] = c.IEFREE;
    c.IEFREE = e;
  }
}

// Deletes what the band hides on both hulls.  The walks have left the old
// hulls' wiring untouched.  With no advance on a side, its bridge vertex is
// all that remains of that hull; otherwise the face beyond the seam edge of
// the first advance there was seen from the other side.
void RemoveHidden(CH3D_Context& c, int bridge, int L0, int R0) {
  int P = c.W1[bridge];
  while (P != bridge && c.EMARK[P] != kEdgeSeam) P = c.W1[P];
  if (P == bridge)
    Delete(c, c.F1[c.VEDGE[L0]], L0);
  else
    Delete(c, FaceAfter(c, P, L0), -1);
  P = c.W4[bridge];
  while (P != bridge && c.EMARK[P] != kEdgeSeam) P = c.W4[P];
  if (P == bridge)
    Delete(c, c.F1[c.VEDGE[R0]], R0);
  else
    Delete(c, FaceBefore(c, P, R0), -1);
}

// ---------------------------------------------------------------------------
// The seam.

// Seam edge s takes the band face f in place of its deleted face, on its
// F1 side (next becomes W1, the edge after s on f, and other W4) or on its
// F2 side (next W3, other W2).
void TakeBandFace(CH3D_Context& c, int s, bool onF1, int next, int other,
                  int f) {
  if (onF1) {
    c.W1[s] = next;
    c.W4[s] = other;
    c.F1[s] = f;
  } else {
    c.W3[s] = next;
    c.W2[s] = other;
    c.F2[s] = f;
  }
}

// Each seam edge takes the band triangle in place of its deleted face, and
// every band vertex takes a band edge as its VEDGE (its old one may be
// gone).  The band and seam edges leave with kEdgeOld, so that the merged
// hull is at rest; the bridge keeps its band mark until the last step has
// tested it.
void RepairSeam(CH3D_Context& c, int bridge) {
  int e = bridge;
  do {
    c.VEDGE[c.V2[e]] = e;
    c.VEDGE[c.V1[e]] = e;
    const int f = c.F1[e];
    int n, s;
    if (c.EMARK[c.W1[e]] == kEdgeBand) {
      // The step of f advanced on the right: s is the right hull's edge.
      n = c.W1[e];
      s = c.W4[e];
      TakeBandFace(c, s, c.V1[s] == c.V2[e], e, n, f);
    } else {
      s = c.W1[e];
      n = c.W4[e];
      TakeBandFace(c, s, c.V1[s] != c.V1[e], n, e, f);
    }
    c.EMARK[s] = kEdgeOld;
    if (e != bridge) c.EMARK[e] = kEdgeOld;
    e = n;
  } while (e != bridge);
  c.EMARK[bridge] = kEdgeOld;
}

// One ring from the two: from L0 through the right ring to R0, then
// through the rest of the left ring back to L0.
void SpliceRings(CH3D_Context& c, int L0, int R0) {
  const int x = c.VNEXT[L0], y = c.VNEXT[R0];
  c.VNEXT[L0] = y;
  c.VPREV[y] = L0;
  c.VNEXT[R0] = x;
  c.VPREV[x] = R0;
}

#ifndef NDEBUG
// Whether the hull whose ring holds v is at rest (see ch3d_hull.h).
template <class A>
bool HullAtRest(const CH3D_Context& c, int v) {
  int u = v;
  do {
    const int s = c.VEDGE[u];
    if (c.V1[s] != u && c.V2[s] != u) return false;
    int e = s;
    do {
      if (c.EMARK[e] != kEdgeOld) return false;
      const int f = FaceAfter(c, e, u);
      const int32_t m = c.FMARK[f];
      if (m != kFaceUnasked) {
        if (m != kFaceUpward && m != kFaceDownward) return false;
        int P[3];
        FaceVertices(c, f, P);
        const int up = A::Orient2(P[0], P[1], P[2], c.X, c.Y, c.NAME);
        if (up != (m == kFaceUpward ? 1 : -1)) return false;
      }
      e = CcwNext(c, e, u);
    } while (e != s);
    u = c.VNEXT[u];
  } while (u != v);
  return true;
}
#endif

}  // namespace

// Takes the vanished vertices out of the ring as unlinking them one by one
// would (see ch3d_internal.h).  Unlinking a run of neighbours in ring order
// leaves each of them with the vertex before the run as its VPREV and its
// own VNEXT.  Only a run that u0 cuts (u0 and the vertex before it both go)
// is unlinked in two parts: u0 and those after it first, each keeping the
// vertex before u0 as its VPREV, the rest last, that vertex then keeping
// the vertex after the run.  Until its run is unlinked, a gone vertex
// carries its VEDGE complemented.
void UnlinkIsolated(CH3D_Context& c, int ietop, int u0) {
#ifndef NDEBUG
  const auto reference = UnlinkedOneByOne(c, u0);
#endif
  int ngone = 0;
  for (int k = 0; k < ietop; ++k) {
    const int e = c.ESTACK[k];
    for (const int u : {c.V1[e], c.V2[e]})
      if (c.VEDGE[u] == e && Isolated(c, u)) c.ORDER[ngone++] = u;
  }
  for (int k = 0; k < ngone; ++k) c.VEDGE[c.ORDER[k]] = ~c.VEDGE[c.ORDER[k]];
  auto gone = [&c](int u) { return c.VEDGE[u] < 0; };
  // Run starts, a gone vertex whose VPREV stays, replace the list; the
  // links change only after all of them are known.  Each run's walk gives
  // back its vertices' VEDGE.
  int nstart = 0;
  for (int k = 0; k < ngone; ++k)
    if (!gone(c.VPREV[c.ORDER[k]])) c.ORDER[nstart++] = c.ORDER[k];
  const int beforeU0 = c.VPREV[u0];
  const bool cut = gone(u0) && gone(beforeU0);
  for (int k = 0; k < nstart; ++k) {
    const int first = c.ORDER[k];
    const int p = c.VPREV[first];
    int q = first;
    bool hasU0 = false;
    while (gone(q)) {
      hasU0 = hasU0 || q == u0;
      q = c.VNEXT[q];
    }
    int keep = p;
    for (int x = first; x != q; x = c.VNEXT[x]) {
      if (x == u0 && cut) keep = beforeU0;
      c.VPREV[x] = keep;
      c.VEDGE[x] = ~c.VEDGE[x];
    }
    if (hasU0 && cut) c.VNEXT[beforeU0] = q;
    c.VNEXT[p] = q;
    c.VPREV[q] = p;
  }
  assert(HasLinks(c, reference));
}

// The merge's steps, on two hulls at rest: the bridge, the band, the
// removal of what it hides, the seam, one ring.
template <class A>
void MERGCH(CH3D_Context& c, int a, int b) {
  assert(HullAtRest<A>(c, a) && HullAtRest<A>(c, b));
  const Bridge bridge = FindBridge<A>(c, a, b);
  const int edge = WrapBand<A>(c, bridge.L0, bridge.R0);
  RemoveHidden(c, edge, bridge.L0, bridge.R0);
  RepairSeam(c, edge);
  SpliceRings(c, bridge.L0, bridge.R0);
}

// The arithmetics the driver builds with (BuildHull, BuildHullKeyed).
template void MERGCH<BytesArithmetic>(CH3D_Context&, int, int);
template void MERGCH<NarrowArithmetic<IndexKeys>>(CH3D_Context&, int, int);
template void MERGCH<NarrowArithmetic<NamedKeys>>(CH3D_Context&, int, int);
template void MERGCH<WideArithmetic<IndexKeys>>(CH3D_Context&, int, int);
template void MERGCH<WideArithmetic<NamedKeys>>(CH3D_Context&, int, int);

}  // namespace ch3d_internal
