// CHULL3: exact 3D convex hull by divide and conquer.  The points are sorted
// by x, split into groups of four and three, and the partial hulls are
// merged pairwise by wrapping a band of triangles around each pair.  Every
// orientation is decided exactly and ties are broken by a fixed symbolic
// perturbation ordered by the points' keys, so no case is ever degenerate.
// This is the driver: the argument checks, the keys, the sort, the groups,
// the choice of the merges' fast paths, and the in-use flags.
#include <algorithm>
#include <cassert>
#include <cstdio>

#include "chull3_engine.h"
#include "chull3_predicates.h"

using namespace chull3_internal;

namespace {

bool OutOfRange(int c) { return c > CHULL3_MAX_COORD || c < -CHULL3_MAX_COORD; }

// With keys true, the n keys are lo .. lo + n - 1 and FSTACK(k) holds the
// point whose key is lo + k - 1.
struct KeyTable {
  bool keys;
  int lo;
};

// The perturbation needs distinct keys: equal ones are replaced by the point
// numbers.  Keys that span n values are distinct when no two fall on one
// entry of a table of the span (in FSTACK); others are sorted, as any sort
// serves for finding equal keys.  Replaced keys fill the table at once.
KeyTable DistinctKeys(int n, int lo, int hi, CHULL3_Vec NAME, const CHULL3_Work& W) {
  const CHULL3_Vec byKey = W.FSTACK;
  bool equal = false;
  const bool dense = int64_t{hi} - lo == n - 1;
  if (dense) {
    for (int k = 1; k <= n; ++k) byKey(k) = 0;
    for (int i = 1; i <= n && !equal; ++i) {
      const int k = NAME(i) - lo + 1;
      equal = byKey(k) != 0;
      byKey(k) = i;
    }
  } else {
    int* const order = &W.ORDER(1);
    for (int k = 0; k < n; ++k) order[k] = k + 1;
    std::sort(order, order + n, [&](int i, int j) { return NAME(i) < NAME(j); });
    for (int k = 1; k < n && !equal; ++k) equal = NAME(W.ORDER(k)) == NAME(W.ORDER(k + 1));
  }
  if (!equal) return KeyTable{dense, lo};
  for (int i = 1; i <= n; ++i) NAME(i) = byKey(i) = i;
  return KeyTable{true, 1};
}

// ORDER = the points by X, the larger key first among equal X.  With
// distinct keys that order is unique, so any sort gives exactly the heap
// sort's permutation: a count of each X (in ESTACK) over the points taken
// by descending key when the key table and the span of X allow, a library
// sort otherwise.
// Whether ORDER(1..n) runs strictly by X, the larger key first among equal
// X: the unique order, whatever sort made it, once the keys are distinct.
[[maybe_unused]] bool StrictlyByX(int n, CHULL3_Vec X, CHULL3_Vec NAME, CHULL3_Vec ORDER) {
  for (int k = 1; k < n; ++k) {
    const int i = ORDER(k), j = ORDER(k + 1);
    if (!(X(i) < X(j) || (X(i) == X(j) && NAME(i) > NAME(j)))) return false;
  }
  return true;
}

void SortByX(int n, int lo, int hi, KeyTable table, CHULL3_Vec X,
             CHULL3_Vec NAME, const CHULL3_Work& W, int maxe) {
  const int64_t span = int64_t{hi} - lo + 1;
  if (!table.keys || span >= maxe) {
    int* const order = &W.ORDER(1);
    for (int k = 0; k < n; ++k) order[k] = k + 1;
    std::sort(order, order + n, [&](int i, int j) {
      return X(i) < X(j) || (X(i) == X(j) && NAME(i) > NAME(j));
    });
    return;
  }
  // start(c) = how many points lie left of X = lo + c - 1.
  const CHULL3_Vec start = W.ESTACK;
  const int cells = static_cast<int>(span);
  for (int c = 1; c <= cells + 1; ++c) start(c) = 0;
  for (int i = 1; i <= n; ++i) ++start(X(i) - lo + 2);
  for (int c = 2; c <= cells + 1; ++c) start(c) += start(c - 1);
  for (int k = n; k >= 1; --k) {
    const int i = W.FSTACK(k);
    W.ORDER(++start(X(i) - lo + 1)) = i;
  }
}

// The merges' fast paths for points 1..n whose coordinates span lo[k] ..
// hi[k] (MergeMode states what each needs).  The driver keeps every partial
// hull's marks and ORDER entries clear, so marksClear always holds; the
// others hold for the points at hand, narrow when every span is within
// kNarrowDiff unless the arithmetic is forced.
MergeMode DriverMode(int n, CHULL3_Vec NAME, const int lo[3], const int hi[3],
                     Arithmetic arithmetic) {
  MergeMode mode{true, true, true};
  for (int i = 1; i <= n; ++i) mode.plainKeys = mode.plainKeys && NAME(i) <= n;
  // The virtual point of a projection takes a point's x and y and a height
  // of kVirtualHeight over the points' zero heights.
  static_assert(kVirtualHeight <= kNarrowDiff, "the projections' heights are narrow");
  for (int k = 0; k < 3; ++k) mode.narrow = mode.narrow && hi[k] - lo[k] <= kNarrowDiff;
  assert(arithmetic != Arithmetic::Narrow || mode.narrow);
  if (arithmetic == Arithmetic::Wide) mode.narrow = false;
  return mode;
}

void Run(const CHULL3_Args& a, Arithmetic arithmetic) {
  const CHULL3_Cells S{{a.IHULL}, {a.VEDGE}, {a.FEDGE}, {a.V1}, {a.V2}, {a.F1},
                       {a.F2},    {a.W1},    {a.W2},    {a.W3}, {a.W4}};
  const CHULL3_Work W{{a.ORDER}, {a.VNEXT}, {a.VPREV},  {a.SNEXT}, {a.SPREV},
                      {a.EMARK}, {a.ESTACK}, {a.FMARK}, {a.FSTACK}};
  const CHULL3_Vec x{a.X}, y{a.Y}, z{a.Z}, name{a.NAME}, group{a.GROUP};
  const int n = *a.NOFP;
  const int maxv = S.IHULL(1);
  // Wrapping arithmetic keeps an absurd capacity from being undefined
  // behaviour; such a capacity cannot be allocated anyway.
  S.IHULL(2) = static_cast<int>(unsigned{CHULL3_FACES_PER_V} * static_cast<unsigned>(maxv));
  S.IHULL(3) = static_cast<int>(unsigned{CHULL3_EDGES_PER_V} * static_cast<unsigned>(maxv));
  S.IHULL(7) = n;

  if (n <= 5) {
    FailNumbers("NOFP should be greater than 5.", "presenet NOFP is ", 3, &n, 1);
  }
  if (maxv < n + 1) {
    std::fputs("NOFP should not be greater than", stderr);
    PutField(maxv - 1, 8);
    FailNumbers("", "presenet NOFP is ", 8, &n, 1);
  }
  for (int ip = 1; ip <= n; ++ip) {
    if (OutOfRange(x(ip)) || OutOfRange(y(ip)) || OutOfRange(z(ip))) {
      std::fputs("Error: coordinate must be smaller than", stderr);
      PutField(CHULL3_MAX_COORD, 12);
      const int values[4] = {ip, x(ip), y(ip), z(ip)};
      FailNumbers("", "IP,IX,IY,IZ=", 12, values, 4);
    }
  }

  // The spans of the coordinates and the keys.
  int lo[4] = {x(1), y(1), z(1), name(1)}, hi[4] = {x(1), y(1), z(1), name(1)};
  for (int i = 1; i <= n; ++i) {
    const int c[4] = {x(i), y(i), z(i), name(i)};
    for (int k = 0; k < 4; ++k) {
      lo[k] = std::min(lo[k], c[k]);
      hi[k] = std::max(hi[k], c[k]);
    }
  }
  const KeyTable table = DistinctKeys(n, lo[3], hi[3], name, W);
  SortByX(n, lo[0], hi[0], table, x, name, W, S.IHULL(3));
  assert(StrictlyByX(n, x, name, W.ORDER));
  KINIT(S);

  const int g3 = 3 - (n - 1) % 4;
  const int g4 = (n - 3 * g3) / 4;
  for (int j = 1; j <= g4; ++j) {
    CH4P(4 * j - 3, x, y, z, name, S, W.ORDER, W.VNEXT, W.VPREV);
    group(j) = W.ORDER(4 * j - 3);
  }
  for (int j = 1; j <= g3; ++j) {
    const int k = 4 * g4 + 3 * j - 2;
    CH3P(k, S, W.ORDER, W.VNEXT, W.VPREV);
    group(g4 + j) = W.ORDER(k);
  }

  const MergeMode mode = DriverMode(n, name, lo, hi, arithmetic);
  // The base hulls hold the first cells of the free lists; with their marks
  // cleared here, every merge finds its two hulls cleared.  The merges
  // write ORDER only as the virtual point's height, so its entries of the
  // points stay the zero heights the projections read.  So marksClear holds
  // for every merge.
  for (int e = 1; e <= 6 * g4 + 3 * g3; ++e) W.EMARK(e) = 0;
  for (int f = 1; f <= 4 * g4 + 2 * g3; ++f) W.FMARK(f) = 0;
  for (int k = 1; k <= n; ++k) W.ORDER(k) = 0;
  for (int m = g4 + g3; m > 1; m = (m + 1) / 2) {
    for (int i = 1; i <= m / 2; ++i) {
      Merge(group(2 * i - 1), group(2 * i), x, y, z, name, S, W, mode);
      group(i) = group(2 * i - 1);
    }
    if (m % 2 != 0) group((m + 1) / 2) = group(m);
  }
  S.IHULL(9) = group(1);

  // In-use flags.
  const int maxf = S.IHULL(2), maxe = S.IHULL(3);
  for (int v = 1; v <= maxv; ++v) W.SNEXT(v) = 0;
  int v = S.IHULL(9);
  do {
    W.SNEXT(v) = 1;
    v = W.VNEXT(v);
  } while (v != S.IHULL(9));
  for (int e = 1; e <= maxe; ++e) W.EMARK(e) = 1;
  for (int e = S.IHULL(5); e != 0; e = S.V1(e)) W.EMARK(e) = 0;
  for (int f = 1; f <= maxf; ++f) W.FMARK(f) = 1;
  for (int f = S.IHULL(4); f != 0; f = S.FEDGE(f)) W.FMARK(f) = 0;
}

}  // namespace

void chull3(int& NOFP, int* X, int* Y, int* Z, int* NAME, int* IHULL,
            int* VEDGE, int* FEDGE, int* V1, int* V2, int* F1, int* F2,
            int* W1, int* W2, int* W3, int* W4, int* GROUP, int* ORDER,
            int* VNEXT, int* VPREV, int* SNEXT, int* SPREV, int* EMARK,
            int* ESTACK, int* FMARK, int* FSTACK) {
  const CHULL3_Args a{&NOFP, X,  Y,  Z,  NAME,  IHULL, VEDGE, FEDGE, V1,
                      V2,    F1, F2, W1, W2,    W3,    W4,    GROUP, ORDER,
                      VNEXT, VPREV, SNEXT, SPREV, EMARK, ESTACK, FMARK, FSTACK};
  Run(a, Arithmetic::Automatic);
}

void chull3(const CHULL3_Args& a) { Run(a, Arithmetic::Automatic); }

void chull3_internal::CHULL3With(const CHULL3_Args& a, Arithmetic arithmetic) {
  Run(a, arithmetic);
}
