// CHULL3's merge of two hulls.  The silhouettes of both hulls in the
// projection on the XY plane give the bridge, their upper common tangent;
// a band of triangles is wrapped around both hulls from the bridge; what
// the band hides is deleted; the seam is wired to the band; the two vertex
// rings become one.  The driver merges with the fast paths its MergeMode
// allows; the step-by-step MERGCH is the same code with none of them.
#include <cassert>
#include <initializer_list>

#include "chull3_engine.h"
#include "chull3_predicates.h"

namespace chull3_internal {
namespace {

// The orientation of face f's plane against point p (+1: p outside).
inline int FaceSide(int f, int p, CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z,
                    CHULL3_Vec NAME, const CHULL3_Cells& S) {
  int q[4];
  VONF3(f, q, S);
  q[3] = p;
  return Orientation(q, X, Y, Z, NAME);
}

// Whether the arrays meet what mode promises for the hulls of I and J
// (MergeMode); every vertex of each hull is on its ring.
[[maybe_unused]] bool ModeHolds(int I, int J, CHULL3_Vec X, CHULL3_Vec Y,
                                CHULL3_Vec Z, CHULL3_Vec NAME,
                                const CHULL3_Cells& S, const CHULL3_Work& W,
                                MergeMode mode) {
  const int n = S.IHULL(7);
  int lo[3] = {X(I), Y(I), Z(I)}, hi[3] = {X(I), Y(I), Z(I)};
  for (int ring : {I, J}) {
    int v = ring;
    do {
      const int c[3] = {X(v), Y(v), Z(v)};
      for (int k = 0; k < 3; ++k) {
        lo[k] = c[k] < lo[k] ? c[k] : lo[k];
        hi[k] = c[k] > hi[k] ? c[k] : hi[k];
      }
      if (mode.plainKeys && NAME(v) > n) return false;
      if (mode.marksClear) {
        if (W.ORDER(v) != 0) return false;
        const int start = S.VEDGE(v);
        int h = start;
        do {
          const int mark = W.FMARK(FaceAfter(v, h, S));
          if (W.EMARK(h) != 0 || mark < 0 || mark > 2) return false;
          h = CcwNext(v, h, S);
        } while (h != start);
      }
      v = W.VNEXT(v);
    } while (v != ring);
  }
  for (int k = 0; k < 3; ++k)
    if (mode.narrow && int64_t{hi[k]} - lo[k] > kNarrowDiff) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Silhouettes and the bridge.

// The upward test of the face (v, a, b) about v (counter-clockwise from
// outside), through the virtual point top.
inline int Upward(int v, int a, int b, int top, CHULL3_Vec X, CHULL3_Vec Y,
                  CHULL3_Vec ORDER, CHULL3_Vec NAME, bool narrow) {
  const int q[4] = {v, a, b, top};
  return Orient(narrow, q, X, Y, ORDER, NAME);
}

// The silhouette ring of IV's hull: from each silhouette vertex v the edge
// whose face before it (walking counter-clockwise about v) is upward and
// whose face after it is downward leads to the next.  upward(f, v, ea, eb)
// is the upward test (+1 or -1) of face f, which lies between the edges ea
// and eb, counter-clockwise about v.
template <typename UpwardTest>
void Silhouette(int IV, CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec NAME, int& IVMAX,
                const CHULL3_Cells& S, CHULL3_Vec ORDER, CHULL3_Vec SNEXT,
                CHULL3_Vec SPREV, const UpwardTest& upward) {
  const int top = S.IHULL(7) + 1;
  IVMAX = IV;
  int v = IV;
  for (;;) {
    X(top) = X(v);
    Y(top) = Y(v);
    ORDER(top) = kVirtualHeight;
    NAME(top) = top;
    const int iestar = S.VEDGE(v);
    int h = iestar;
    // Walking counter-clockwise, the face after h lies between h and the
    // next edge, and the face before iestar is the face after its
    // clockwise successor.
    int prev = upward(FaceBefore(v, h, S), v, CwNext(v, h, S), h);
    for (;;) {
      const int next = CcwNext(v, h, S);
      const int cur = upward(FaceAfter(v, h, S), v, h, next);
      if (prev == 1 && cur == -1) break;
      h = next;
      if (h == iestar) {
        const int values[2] = {v, iestar};
        FailNumbers("Error in SHADOW: No silhouette edge.", "IVERT,IESTAR =",
                    10, values, 2);
      }
      prev = cur;
    }
    const int w = OtherEnd(v, h, S);
    SNEXT(v) = w;
    SPREV(w) = v;
    if (LARGER(w, IVMAX, X, NAME)) IVMAX = w;
    if (w == IV) return;
    v = w;
  }
}

}  // namespace

// The virtual point above the vertex decides, through the orientation of a
// face against it, whether the face looks up (+1) or down (-1) in the
// projection on the XY plane (ORDER serves as a zero z coordinate).
void Shadow(int IV, CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec NAME, int& IVMAX,
            const CHULL3_Cells& S, CHULL3_Vec ORDER, CHULL3_Vec SNEXT,
            CHULL3_Vec SPREV, CHULL3_Vec FMARK, MergeMode mode) {
  const int top = S.IHULL(7) + 1;
  if (mode.plainKeys) {
    // The face (v, far end of ea, far end of eb), with its answer kept in
    // FMARK; the far ends are read only when the answer is not known yet.
    auto test = [&](int v, int ea, int eb) {
      return Upward(v, OtherEnd(v, ea, S), OtherEnd(v, eb, S), top, X, Y,
                    ORDER, NAME, mode.narrow);
    };
    auto kept = [&](int f, int v, int ea, int eb) {
      const int known = FMARK(f);
      // A kept answer is the one the test would give now.
      assert(known == 0 || known == (test(v, ea, eb) == 1 ? 1 : 2));
      if (known == 1 || known == 2) return known == 1 ? 1 : -1;
      const int r = test(v, ea, eb);
      FMARK(f) = r == 1 ? 1 : 2;
      return r;
    };
    Silhouette(IV, X, Y, NAME, IVMAX, S, ORDER, SNEXT, SPREV, kept);
  } else {
    auto byCell = [&](int f, int, int, int) {
      return FaceSide(f, top, X, Y, ORDER, NAME, S);
    };
    Silhouette(IV, X, Y, NAME, IVMAX, S, ORDER, SNEXT, SPREV, byCell);
  }
}

}  // namespace chull3_internal

void COMTAN(CHULL3_Vec SNEXT, CHULL3_Vec SPREV, int IL, int JR, CHULL3_Vec X,
            CHULL3_Vec Y, CHULL3_Vec NAME, int& IOUT, int& JOUT) {
  int i = IL, j = JR;
  for (;;) {
    bool moved = false;
    while (!ITLEFT(j, i, SPREV(i), X, Y, NAME)) {
      i = SPREV(i);
      moved = true;
    }
    while (ITLEFT(i, j, SNEXT(j), X, Y, NAME)) {
      j = SNEXT(j);
      moved = true;
    }
    if (!moved) break;
  }
  IOUT = i;
  JOUT = j;
}

namespace chull3_internal {
namespace {

// ---------------------------------------------------------------------------
// Horizons: the edges at which the band leaves each hull.

// The face tests of a horizon search about v as seen from p.  Far(h) reads
// what a test needs of the far end of edge h; Visible(h, fh, c, fc) tells
// whether the face between edge h and the next edge c of the turn is
// visible from p.  The old hulls do not change while the band is built, so
// a face's answer is the same whenever it is asked.

// By cell: the face's vertices through VONF3, for any keys.
template <bool clockwise>
struct CellTest {
  struct End {};
  int v, p;
  CHULL3_Vec X, Y, Z, NAME;
  const CHULL3_Cells& S;
  End Far(int) const { return End{}; }
  bool Visible(int h, End, int, End) const {
    const int f = clockwise ? FaceBefore(v, h, S) : FaceAfter(v, h, S);
    return FaceSide(f, p, X, Y, Z, NAME, S) == 1;
  }
};

// By the face's corners about v, (v, the far ends of its two edges), which
// needs distinct keys (MergeMode::plainKeys).  What a test reads of v and
// of p stays for the whole search, and each step reads one new point.
template <bool clockwise>
struct PlainTest {
  struct End {
    int i, x, y, z, key;
  };
  int v, p;
  CHULL3_Vec X, Y, Z, NAME;
  const CHULL3_Cells& S;
  bool narrow;
  End pv, pp;
  PlainTest(int v_, int p_, CHULL3_Vec X_, CHULL3_Vec Y_, CHULL3_Vec Z_,
            CHULL3_Vec NAME_, const CHULL3_Cells& S_, bool narrow_)
      : v(v_), p(p_), X(X_), Y(Y_), Z(Z_), NAME(NAME_), S(S_), narrow(narrow_),
        pv(Load(v_)), pp(Load(p_)) {}
  End Load(int i) const { return End{i, X(i), Y(i), Z(i), NAME(i)}; }
  End Far(int h) const { return Load(OtherEnd(v, h, S)); }
  bool Visible(int, const End& fh, int, const End& fc) const {
    const End& p1 = clockwise ? fc : fh;
    const End& p2 = clockwise ? fh : fc;
    const int q[4] = {v, p1.i, p2.i, p};
    if (!narrow) return Orientation(q, X, Y, Z, NAME) == 1;
    const NarrowDet d = Expand(p1.x - pv.x, p2.x - pv.x, pp.x - pv.x,
                               p1.y - pv.y, p2.y - pv.y, pp.y - pv.y,
                               p1.z - pv.z, p2.z - pv.z, pp.z - pv.z);
    const int key[4] = {pv.key, p1.key, p2.key, pp.key};
    return Decided(q, d, key, X, Y, Z, NAME) == 1;
  }
};

// One horizon search.  Turning about v from e, clockwise or
// counter-clockwise, it returns the edge whose trailing face (between it and
// the edge before it on the turn) is visible and whose leading face is not.
// Each step tests one new face, since the leading face of one edge is the
// trailing face of the next.  trailHidden says the search follows an
// advance along e, so both faces of e are known: the trailing one hidden,
// the leading one visible.  what names v and the start in the failure.
template <bool clockwise, typename Test>
int Horizon(int v, int e, bool trailHidden, const char* what,
            const CHULL3_Cells& S, const Test& test) {
  auto turn = [&](int h) { return clockwise ? CwNext(v, h, S) : CcwNext(v, h, S); };
  const int estar = e;
  // Steps on to edge h, the next one on the turn.
  auto stepTo = [&](int h) {
    e = h;
    if (e == estar) {
      const int values[2] = {v, estar};
      FailNumbers("Error in GCYLIN: no silhouette edge is found", what, 8,
                  values, 2);
    }
  };
  bool trail;
  if (trailHidden) {
    // After an advance along e the face after e on the turn is the one the
    // last step found visible about e's other end: step past it untested.
    stepTo(turn(e));
    trail = true;
  } else {
    const int back = clockwise ? CcwNext(v, e, S) : CwNext(v, e, S);
    trail = test.Visible(back, test.Far(back), e, test.Far(e));
  }
  auto fe = test.Far(e);
  for (;;) {
    const int c = turn(e);
    const auto fc = test.Far(c);
    const bool lead = test.Visible(e, fe, c, fc);
    if (trail && !lead) return e;
    stepTo(c);
    fe = fc;
    trail = lead;
  }
}

// Both horizon edges of a band step: on the left turning clockwise about
// iv as seen from jv, on the right counter-clockwise about jv as seen from
// iv.  After an advance the first trailing face on that side is the face
// the previous step found hidden.
void Horizons(int iv, int jv, int& ie, int& je, bool knownLeft,
              bool knownRight, CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z,
              CHULL3_Vec NAME, const CHULL3_Cells& S, MergeMode mode) {
  const char* const left = "IVNOW,IESTAR =";
  const char* const right = "JVNOW,JESTAR =";
  if (mode.plainKeys) {
    ie = Horizon<true>(iv, ie, knownLeft, left, S,
                       PlainTest<true>(iv, jv, X, Y, Z, NAME, S, mode.narrow));
    je = Horizon<false>(jv, je, knownRight, right, S,
                        PlainTest<false>(jv, iv, X, Y, Z, NAME, S, mode.narrow));
  } else {
    ie = Horizon<true>(iv, ie, knownLeft, left, S,
                       CellTest<true>{iv, jv, X, Y, Z, NAME, S});
    je = Horizon<false>(jv, je, knownRight, right, S,
                        CellTest<false>{jv, iv, X, Y, Z, NAME, S});
  }
}

// ---------------------------------------------------------------------------
// The band.
//
// The band's VEDGE rule: while the band is built, with marksClear, VEDGE of
// every vertex the band reaches, but IB and JB, is the band's first edge e0
// (the bridge); every other vertex of both hulls keeps a VEDGE that is one
// of its own edges (the base hulls and every seam leave it so).  The
// deletion without a vertex list (DeleteUnlisted) tells by it which
// vertices go; BandRuleHolds checks it.

[[maybe_unused]] bool BandRuleHolds(int e0, int IB, int JB,
                                    const CHULL3_Work& W,
                                    const CHULL3_Cells& S) {
  int D = e0;
  for (;;) {
    for (int v : {S.V1(D), S.V2(D)})
      if (v != IB && v != JB && S.VEDGE(v) != e0) return false;
    const int next = W.EMARK(S.W1(D)) == 3 ? S.W1(D) : S.W4(D);
    if (next == e0) return true;
    D = next;
  }
}

// Gives edge E face t on its F1 side (onF1) or its F2 side, with the edges
// that follow it there (W1 or W3) and precede it (W4 or W2).
inline void JoinFace(int E, bool onF1, int t, int after, int before,
                     const CHULL3_Cells& S) {
  if (onF1) {
    S.W1(E) = after;
    S.W4(E) = before;
    S.F1(E) = t;
  } else {
    S.W3(E) = after;
    S.W2(E) = before;
    S.F2(E) = t;
  }
}

// Wraps the band of triangles around both hulls from the bridge (IB, JB)
// and returns its first edge e0.  Band edges are marked 3, the seam edges
// they pass 2, the band's triangles 3.
int Band(int IB, int JB, CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z,
         CHULL3_Vec NAME, const CHULL3_Cells& S, const CHULL3_Work& W,
         MergeMode mode) {
  const int e0 = KNEWE(S);
  S.V1(e0) = IB;
  S.V2(e0) = JB;
  W.EMARK(e0) = 3;
  int iv = IB, jv = JB, eprev = e0;
  int ie = S.VEDGE(IB), je = S.VEDGE(JB);
  // After a left advance the face after IE about the new IV is the face
  // before IE about the old one, already found hidden from JV; the same
  // holds on the right.
  bool knownLeft = false, knownRight = false;
  for (;;) {
    Horizons(iv, jv, ie, je, knownLeft, knownRight, X, Y, Z, NAME, S, mode);
    const int iw = OtherEnd(iv, ie, S);
    const int jw = OtherEnd(jv, je, S);
    const int q[4] = {jv, iv, jw, iw};
    const bool left = Orient(mode.narrow, q, X, Y, Z, NAME) == 1;
    // The band's VEDGE rule is set here, at each vertex the band reaches.
    if (left) {
      W.EMARK(ie) = 2;
      iv = iw;
      if (mode.marksClear && iv != IB) S.VEDGE(iv) = e0;
    } else {
      W.EMARK(je) = 2;
      jv = jw;
      if (mode.marksClear && jv != JB) S.VEDGE(jv) = e0;
    }
    knownLeft = left;
    knownRight = !left;
    const int f = KNEWF(S);
    W.FMARK(f) = 3;
    const bool closed = iv == IB && jv == JB;
    int enew = e0;
    if (!closed) {
      enew = KNEWE(S);
      W.EMARK(enew) = 3;
    }
    S.FEDGE(f) = enew;
    S.V1(enew) = iv;
    S.V2(enew) = jv;
    // The triangle f runs enew, eprev, ie after a left advance and eprev,
    // enew, je after a right one.
    if (left) {
      JoinFace(enew, false, f, eprev, ie, S);
      JoinFace(eprev, true, f, ie, enew, S);
    } else {
      JoinFace(enew, false, f, je, eprev, S);
      JoinFace(eprev, true, f, enew, je, S);
    }
    if (closed) return e0;
    eprev = enew;
  }
}

// ---------------------------------------------------------------------------
// Removal of what the band hides.

// DELETE without a vertex list and without the walk of the whole ring,
// relying on the band's VEDGE rule.  A vertex that goes has all its edges
// deleted, VEDGE among them, so each is found once, from the stacked edge
// that is its VEDGE.  Conversely a vertex with a deleted edge keeps an edge
// only through a seam edge, as the fill crosses every unmarked edge of a
// deleted face; the seam's vertices are the band's, whose VEDGE is e0 but
// at IB and JB, so a deleted VEDGE of any other vertex tells that the
// vertex goes.  The ring is then left exactly as DELETE leaves it,
// unlinking the vertices one by one in ring order from u: a run of vanished
// vertices between the remaining p and q is skipped by p and q; each vertex
// of the run keeps its VNEXT and has p as VPREV, except that from u on a
// run's vertices have u's old VPREV, and the vertex before u then has q as
// VNEXT.
void DeleteUnlisted(int IF, int IB, int JB, [[maybe_unused]] int e0, const CHULL3_Work& W,
                    const CHULL3_Cells& S) {
  assert(BandRuleHolds(e0, IB, JB, W, S));
  int ietop, iftop;
  DeleteRegion(IF, W, S, ietop, iftop);
  const int u = S.V1(S.FEDGE(IF));
  // VEDGE of a vanished vertex is negated while the runs are found, and
  // given back as the run is unlinked, so the rule holds again afterwards.
  for (int k = 1; k <= ietop; ++k) {
    const int e = W.ESTACK(k);
    for (int v : {S.V1(e), S.V2(e)})
      if (S.VEDGE(v) == e && v != IB && v != JB) S.VEDGE(v) = -e;
  }
  for (int k = 1; k <= ietop; ++k) {
    const int e = W.ESTACK(k);
    for (int g : {S.V1(e), S.V2(e)}) {
      if (S.VEDGE(g) != -e || S.VEDGE(W.VPREV(g)) < 0) continue;
      // g starts a run.
      const int p = W.VPREV(g);
      int v = g, before = p, beforeU = 0;
      while (S.VEDGE(v) < 0) {
        S.VEDGE(v) = -S.VEDGE(v);
        if (v == u) {
          beforeU = before;
        } else {
          W.VPREV(v) = beforeU != 0 ? beforeU : p;
        }
        before = v;
        v = W.VNEXT(v);
      }
      W.VNEXT(p) = v;
      W.VPREV(v) = p;
      if (beforeU != 0 && beforeU != p) W.VNEXT(beforeU) = v;
    }
  }
  ReleaseRegion(CHULL3_Vec{nullptr}, 0, ietop, iftop, W, S);
}

// DELALL without a vertex list: unlinking IV's ring after IV in ring order
// leaves every vertex its VNEXT and IV as VPREV, and IV alone.
void DelallUnlisted(int IV, int IF, const CHULL3_Work& W, const CHULL3_Cells& S) {
  int ietop, iftop;
  DeleteRegion(IF, W, S, ietop, iftop);
  for (int v = W.VNEXT(IV); v != IV; v = W.VNEXT(v)) W.VPREV(v) = IV;
  W.VNEXT(IV) = IV;
  W.VPREV(IV) = IV;
  ReleaseRegion(CHULL3_Vec{nullptr}, 0, ietop, iftop, W, S);
}

// Deletes what the band from e0 hides, on the left and then on the right:
// from the hidden face at the first seam edge about IB (JB), or, when the
// hull gave no seam edge, everything of it but IB (JB).  The driver's merges
// leave ORDER, the list DELETE writes, untouched.
void RemoveHidden(int e0, int IB, int JB, const CHULL3_Work& W,
                  const CHULL3_Cells& S, bool marksClear) {
  auto remove = [&](int hidden) {
    if (marksClear)
      DeleteUnlisted(hidden, IB, JB, e0, W, S);
    else
      DELETE(hidden, W.ORDER, W, S);
  };
  auto removeAll = [&](int v) {
    if (marksClear)
      DelallUnlisted(v, S.F1(S.VEDGE(v)), W, S);
    else
      DELALL(v, S.F1(S.VEDGE(v)), W.ORDER, W, S);
  };
  int e = S.W1(e0);
  while (e != e0 && W.EMARK(e) != 2) e = S.W1(e);
  if (e != e0)
    remove(S.V1(e) == IB ? S.F2(e) : S.F1(e));
  else
    removeAll(IB);
  e = S.W4(e0);
  while (e != e0 && W.EMARK(e) != 2) e = S.W4(e);
  if (e != e0)
    remove(S.V1(e) == JB ? S.F1(e) : S.F2(e));
  else
    removeAll(JB);
}

// ---------------------------------------------------------------------------
// The seam and the rings.

// Wires the seam edges to the band's triangles in the order of
// construction.  Every band vertex gets a band edge as VEDGE here, which
// ends the band's VEDGE rule and leaves each vertex one of its own edges,
// as the next merge's rule needs.  With marksClear the band's cells and the
// seam edges go back to mark 0.
void WireSeam(int e0, const CHULL3_Work& W, const CHULL3_Cells& S,
              bool marksClear) {
  int D = e0;
  for (;;) {
    S.VEDGE(S.V1(D)) = D;
    S.VEDGE(S.V2(D)) = D;
    const int t = S.F1(D);
    // t came from a right advance when the next band edge is W1(D): the
    // seam edge is then W4(D), the edge before D on t, so that on t D
    // follows the seam edge and the next band edge precedes it.  After a
    // left advance the seam edge is W1(D), the edge after D, and the two
    // swap.
    int seam, next;
    if (W.EMARK(S.W1(D)) == 3) {
      next = S.W1(D);
      seam = S.W4(D);
      JoinFace(seam, S.V1(seam) == S.V2(D), t, D, next, S);
    } else {
      next = S.W4(D);
      seam = S.W1(D);
      JoinFace(seam, S.V1(seam) != S.V1(D), t, next, D, S);
    }
    if (marksClear) {
      // e0 keeps its mark until the last triangle has read it.
      W.EMARK(seam) = 0;
      W.FMARK(t) = 0;
      if (D != e0) W.EMARK(D) = 0;
    }
    if (next == e0) break;
    D = next;
  }
  if (marksClear) W.EMARK(e0) = 0;
}

// One ring for the merged hull.
void SpliceRings(int IB, int JB, const CHULL3_Work& W) {
  const int ni = W.VNEXT(IB), nj = W.VNEXT(JB);
  W.VNEXT(IB) = nj;
  W.VNEXT(JB) = ni;
  W.VPREV(ni) = JB;
  W.VPREV(nj) = IB;
}

}  // namespace

// ---------------------------------------------------------------------------
// The deletion's fill, shared with DELETE and DELALL.

void DeleteRegion(int IF, const CHULL3_Work& W, const CHULL3_Cells& S,
                  int& ietop, int& iftop) {
  const int maxe = S.IHULL(3), maxf = S.IHULL(2);
  ietop = 0;
  W.FMARK(IF) = -1;
  W.FSTACK(1) = IF;
  iftop = 1;
  for (int k = 1; k <= iftop; ++k) {
    const int f = W.FSTACK(k);
    int E[3];
    EONF3(f, E, S);
    for (int e : E) {
      if (W.EMARK(e) != 0) continue;
      if (ietop + 1 > maxe) {
        const int value = ietop + 1;
        FailNumbers("Error in DELETE: Edge stack overflows.", "IETOP =", 10,
                    &value, 1);
      }
      W.ESTACK(++ietop) = e;
      W.EMARK(e) = -1;
      const int g = S.F1(e) == f ? S.F2(e) : S.F1(e);
      if (W.FMARK(g) == -1) continue;
      W.FMARK(g) = -1;
      if (iftop + 1 > maxf) {
        const int value = iftop + 1;
        FailNumbers("Error in DELETE: Face stack overflows.", "IFTOP =", 10,
                    &value, 1);
      }
      W.FSTACK(++iftop) = g;
    }
  }
}

void ReleaseRegion(CHULL3_Vec LIST, int nlist, int ietop, int iftop,
                   const CHULL3_Work& W, const CHULL3_Cells& S) {
  for (int k = 1; k <= iftop; ++k) KFBACK(W.FSTACK(k), S);
  for (int k = 1; k <= ietop; ++k) KEBACK(W.ESTACK(k), S);
  for (int k = 1; k <= nlist; ++k) {
    const int v = LIST(k);
    W.VNEXT(W.VPREV(v)) = W.VNEXT(v);
    W.VPREV(W.VNEXT(v)) = W.VPREV(v);
  }
}

// ---------------------------------------------------------------------------
// The merge's phases.

// GCYLIN.  With marksClear the caller guarantees that every edge and face of
// both hulls carries mark 0 already, and the band hands its cells back with
// mark 0 once the seam is wired, so the merged hull keeps that guarantee for
// the next merge: the driver then never walks whole hulls to clear them.
void Cylinder(int IB, int JB, CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z,
              CHULL3_Vec NAME, const CHULL3_Cells& S, const CHULL3_Work& W,
              MergeMode mode) {
  if (!mode.marksClear) {
    CCLEAR(IB, W.VNEXT, W.EMARK, W.FMARK, S);
    CCLEAR(JB, W.VNEXT, W.EMARK, W.FMARK, S);
  }
  const int e0 = Band(IB, JB, X, Y, Z, NAME, S, W, mode);
  RemoveHidden(e0, IB, JB, W, S, mode.marksClear);
  WireSeam(e0, W, S, mode.marksClear);
  SpliceRings(IB, JB, W);
}

void Merge(int I, int J, CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z,
           CHULL3_Vec NAME, const CHULL3_Cells& S, const CHULL3_Work& W,
           MergeMode mode) {
  // ORDER is the zero third coordinate of the projection.  Only the
  // vertices of the two hulls are read through it, so only their entries
  // are cleared: clearing all N entries in every merge would make the
  // whole run quadratic in the point count.  The driver clears them once.
  if (!mode.marksClear) {
    for (int ring : {I, J}) {
      int v = ring;
      do {
        W.ORDER(v) = 0;
        v = W.VNEXT(v);
      } while (v != ring);
    }
  }
  assert(ModeHolds(I, J, X, Y, Z, NAME, S, W, mode));
  int il, unused, ib, jb;
  Shadow(I, X, Y, NAME, il, S, W.ORDER, W.SNEXT, W.SPREV, W.FMARK, mode);
  Shadow(J, X, Y, NAME, unused, S, W.ORDER, W.SNEXT, W.SPREV, W.FMARK, mode);
  COMTAN(W.SNEXT, W.SPREV, il, J, X, Y, NAME, ib, jb);
  Cylinder(ib, jb, X, Y, Z, NAME, S, W, mode);
}

}  // namespace chull3_internal
