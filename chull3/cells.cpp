// CHULL3's cell storage (the free lists of face and edge cells; taking and
// giving back a cell is inline in chull3_internal.h), the face query every
// reader of the hull shares, and the base hulls of four and three points
// that the driver merges.
#include "chull3_engine.h"

// ---------------------------------------------------------------------------
// Cell storage and face queries.

void KINIT(const CHULL3_Cells& S) {
  const int maxf = S.IHULL(2), maxe = S.IHULL(3);
  for (int k = 1; k < maxf; ++k) S.FEDGE(k) = k + 1;
  S.FEDGE(maxf) = 0;
  S.IHULL(4) = 1;
  for (int k = 1; k < maxe; ++k) S.V1(k) = k + 1;
  S.V1(maxe) = 0;
  S.IHULL(5) = 1;
}

void VONF3(int f, int P[3], const CHULL3_Cells& S) {
  const int e = S.FEDGE(f);
  int next;
  if (S.F1(e) == f) {
    P[0] = S.V2(e);
    P[1] = S.V1(e);
    next = S.W1(e);
  } else {
    P[0] = S.V1(e);
    P[1] = S.V2(e);
    next = S.W3(e);
  }
  P[2] = S.F1(next) == f ? S.V1(next) : S.V2(next);
}


// ---------------------------------------------------------------------------
// Base hulls.  Each sets VEDGE of its vertices to one of their own edges,
// which every later merge relies on (the band's VEDGE rule, merge.cpp).

void TETRA(const int P[4], const CHULL3_Cells& S) {
  int fa[4], e[6];
  for (int& f : fa) f = KNEWF(S);
  for (int& c : e) c = KNEWE(S);
  for (int k = 0; k < 4; ++k) S.FEDGE(fa[k]) = e[k];
  S.VEDGE(P[0]) = S.VEDGE(P[1]) = e[0];
  S.VEDGE(P[2]) = S.VEDGE(P[3]) = e[4];
  // Per edge: V1, V2 (point indices), F1, F2 (face indices), W1..W4 (edge
  // indices), all 0-based into P, fa and e.
  static const int kWiring[6][8] = {
      {1, 0, 0, 2, 3, 5, 2, 1}, {2, 0, 1, 0, 4, 3, 0, 2},
      {3, 0, 2, 1, 5, 4, 1, 0}, {1, 2, 3, 0, 5, 0, 1, 4},
      {2, 3, 3, 1, 3, 1, 2, 5}, {3, 1, 3, 2, 4, 2, 0, 3}};
  for (int k = 0; k < 6; ++k) {
    const int* w = kWiring[k];
    const int c = e[k];
    S.V1(c) = P[w[0]];
    S.V2(c) = P[w[1]];
    S.F1(c) = fa[w[2]];
    S.F2(c) = fa[w[3]];
    S.W1(c) = e[w[4]];
    S.W2(c) = e[w[5]];
    S.W3(c) = e[w[6]];
    S.W4(c) = e[w[7]];
  }
}

void DIHED(const int P[3], const CHULL3_Cells& S) {
  const int f1 = KNEWF(S);
  const int f2 = KNEWF(S);
  int e[3];
  for (int& c : e) c = KNEWE(S);
  S.FEDGE(f1) = S.FEDGE(f2) = e[0];
  for (int k = 0; k < 3; ++k) {
    const int c = e[k];
    const int next = e[(k + 1) % 3];
    const int prev = e[(k + 2) % 3];
    S.VEDGE(P[k]) = c;
    S.V1(c) = P[k];
    S.V2(c) = P[(k + 1) % 3];
    S.F1(c) = f1;
    S.F2(c) = f2;
    S.W1(c) = S.W2(c) = prev;
    S.W3(c) = S.W4(c) = next;
  }
}

namespace {

// Links the points at sorted positions K..K+n-1 into one ring.
void SortedRing(int K, int n, CHULL3_Vec ORDER, CHULL3_Vec VNEXT,
                CHULL3_Vec VPREV) {
  for (int k = 0; k < n; ++k) {
    const int p = ORDER(K + k);
    const int q = ORDER(K + (k + 1) % n);
    VNEXT(p) = q;
    VPREV(q) = p;
  }
}

}  // namespace

void CH4P(int K, CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z, CHULL3_Vec NAME,
          const CHULL3_Cells& S, CHULL3_Vec ORDER, CHULL3_Vec VNEXT,
          CHULL3_Vec VPREV) {
  const int P[4] = {ORDER(K), ORDER(K + 1), ORDER(K + 2), ORDER(K + 3)};
  SortedRing(K, 4, ORDER, VNEXT, VPREV);
  if (JORSSS(P, X, Y, Z, NAME) == 1) {
    const int Q[4] = {P[0], P[1], P[3], P[2]};
    TETRA(Q, S);
  } else {
    TETRA(P, S);
  }
}

void CH3P(int K, const CHULL3_Cells& S, CHULL3_Vec ORDER, CHULL3_Vec VNEXT,
          CHULL3_Vec VPREV) {
  const int P[3] = {ORDER(K), ORDER(K + 1), ORDER(K + 2)};
  SortedRing(K, 3, ORDER, VNEXT, VPREV);
  DIHED(P, S);
}
