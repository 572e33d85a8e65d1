// The engine's orientation signs: the exact byte-integer reference, the
// native-integer signs it decides with, and the arithmetic records the
// driver and the merge are built on.  The signs the merge calls in its
// loops are defined here, inline, so that they stay inlined there; the
// byte integers and the reference signs are in ch3d_predicates.cpp.
#ifndef CH3D_INTERNAL_CH3D_PREDICATES_H
#define CH3D_INTERNAL_CH3D_PREDICATES_H

#include <cassert>
#include <cstdint>
#include <initializer_list>

namespace ch3d_internal {

// ---------------------------------------------------------------------------
// Byte integers: two's complement, least significant byte first, formed
// with 32-bit intermediate sums only.  out = a x b (8 bytes), a x b x c
// (12 bytes), and the determinant of the rows (X, Y, Z) of the points i, j,
// k (13 bytes).  Exact for every int32 input.
void Mul_2(int32_t a, int32_t b, unsigned char out[8]);
void Mul_3(int32_t a, int32_t b, int32_t c, unsigned char out[12]);
void Det(int i, int j, int k, const int32_t* X, const int32_t* Y,
         const int32_t* Z, unsigned char out[13]);

// Exact signs from the byte integers: det[q1-q0; q2-q0; q3-q0] and the 2D
// orientation of a, b, c in (P, Q); -1, 0 or +1.
int JD1SSS(const int q[4], const int32_t* X, const int32_t* Y,
           const int32_t* Z);
int JSD1SS(int a, int b, int c, const int32_t* P, const int32_t* Q);

// The perturbed signs (never 0) on the byte integers, with the extended
// precision filter in front of the exact 3D sign.
int ITLEFT(int a, int b, int c, const int32_t* P, const int32_t* Q,
           const uint32_t* NAME);
int JORSSS(const int q[4], const int32_t* X, const int32_t* Y,
           const int32_t* Z, const uint32_t* NAME);

// ---------------------------------------------------------------------------
// The narrow bound.  With d the difference of two coordinates of one axis
// and |d| <= D, a 2D orientation is a difference of two products of such
// differences, at most 2 D^2 in magnitude, and the 3D determinant expanded
// along its first column is a sum of three terms d x m, each minor m a
// difference of two products, so at most 3 x D x 2 D^2 = 6 D^3.
// - Narrow, D = kNarrowSpan = 2^20: differences fit in 21 bits, products in
//   41, minors in 42, terms in 62 and the determinant at most 6 x 2^60 <
//   2^63, every partial sum included: int64 holds it all exactly.
// - Wide, any int32 input, D = 2^32 - 1: differences fit in int64 (33
//   bits), products in 65 bits, minors in 66, terms in 98 and the
//   determinant below 2^101: __int128 holds it all exactly.
// Both give the exact sign, the same as the byte integers give.  The sum of
// three minors that Orient3Minors forms is at most 6 D^2, far inside both.
//
// The narrow signs' precondition is that every difference they form meets
// NarrowDifference.  FitsNarrow tells a point set all of whose differences
// do; the driver's ChooseArithmetic is the one place that picks the narrow
// signs, and only for such a set.
constexpr int64_t kNarrowSpan = int64_t{1} << 20;

constexpr bool NarrowDifference(int64_t d) {
  return d >= -kNarrowSpan && d <= kNarrowSpan;
}

// True when points 0..n-1 fit the narrow signs: on every axis the largest
// coordinate minus the smallest is at most kNarrowSpan.
bool FitsNarrow(const int32_t* X, const int32_t* Y, const int32_t* Z,
                uint32_t n);

// ---------------------------------------------------------------------------
// Pieces of the signs.

template <typename T>
int SignOf(T v) {
  return (v > 0) - (v < 0);
}

// +1 / -1 / 0 as u is greater than, smaller than or equal to v.
inline int Compare(int32_t u, int32_t v) { return u > v ? 1 : (u < v ? -1 : 0); }

// Keys reads a point's key: NamedKeys from NAME, IndexKeys the point number
// itself, which spares the reads of NAME.  IndexKeys is right only while
// NAME[i] = i for every point, which CH3D writes when NAMED is 0 and which
// is the only case the driver builds with it (BuildHullKeyed).
struct NamedKeys {
  static uint32_t Of(const uint32_t* NAME, int i) { return NAME[i]; }
};
struct IndexKeys {
  static uint32_t Of([[maybe_unused]] const uint32_t* NAME, int i) {
    assert(NAME[i] == static_cast<uint32_t>(i));
    return static_cast<uint32_t>(i);
  }
};

// Puts the N points of p in ascending key order, keeping equal keys in
// their order, and returns the parity of the permutation: +1 even, -1 odd.
// Each pair is compared once: a pair out of order is one inversion (the
// parity counts them) and moves the earlier point one place up; the place
// of a point is the number of points that end up before it.
template <int N, class Keys = NamedKeys>
int SortByKey(int p[N], const uint32_t* NAME) {
  int rank[N] = {};
  int inversions = 0;
  for (int i = 0; i < N; ++i)
    for (int j = i + 1; j < N; ++j) {
      const int out = Keys::Of(NAME, p[i]) > Keys::Of(NAME, p[j]);
      inversions += out;
      rank[i] += out;
      rank[j] += 1 - out;
    }
  int sorted[N];
  for (int i = 0; i < N; ++i) sorted[rank[i]] = p[i];
  for (int i = 0; i < N; ++i) p[i] = sorted[i];
  return (inversions & 1) ? -1 : 1;
}

// The leading non-zero term of the perturbation of a zero 2D orientation
// of the key-sorted points s0, s1, s2 in (P, Q).
inline int Perturbed2Tail(int s0, int s1, int s2, const int32_t* P,
                          const int32_t* Q) {
  if (Q[s1] > Q[s2]) return 1;
  if (Q[s1] < Q[s2]) return -1;
  if (Q[s2] > Q[s0]) return 1;
  if (Q[s2] < Q[s0]) return -1;
  return P[s1] < P[s2] ? 1 : -1;
}

// The leading non-zero term of the perturbation of a zero 3D orientation
// of the key-sorted points a, b, c, d, with the exact 2D sign Orient2; the
// terms that the ones before them force to zero are left out.
template <int (*Orient2)(int, int, int, const int32_t*, const int32_t*)>
int Perturbed3Tail(int a, int b, int c, int d, const int32_t* X,
                   const int32_t* Y, const int32_t* Z) {
  int t;
  if ((t = -Orient2(b, c, d, Y, Z)) != 0) return t;
  if ((t = Orient2(a, c, d, Y, Z)) != 0) return t;
  if ((t = -Orient2(a, b, d, Y, Z)) != 0) return t;
  if ((t = Orient2(b, c, d, X, Z)) != 0) return t;
  if ((t = Compare(Z[c], Z[d])) != 0) return t;
  if ((t = Compare(Z[d], Z[b])) != 0) return t;
  if ((t = -Orient2(a, c, d, X, Z)) != 0) return t;
  if ((t = Compare(Z[a], Z[d])) != 0) return t;
  if ((t = Orient2(a, b, d, X, Z)) != 0) return t;
  if ((t = -Orient2(b, c, d, X, Y)) != 0) return t;
  if ((t = Compare(Y[d], Y[c])) != 0) return t;
  if ((t = Compare(Y[b], Y[d])) != 0) return t;
  return X[c] >= X[d] ? 1 : -1;
}

// The exact sign of det[b-a; c-a; d-a] in the native type T (int64_t only
// under the narrow precondition), expanded along the x column.  When it is
// 0, yz[i] is the sign of the (Y, Z) orientation of the three points other
// than the i-th of a, b, c, d, in the order given: the minors of the
// expansion are three of them, and the four alternate to zero.
template <typename T>
int Orient3Minors(int a, int b, int c, int d, const int32_t* X,
                  const int32_t* Y, const int32_t* Z, int yz[4]) {
  const int64_t x0 = X[a], y0 = Y[a], z0 = Z[a];
  const int64_t dx1 = X[b] - x0, dy1 = Y[b] - y0, dz1 = Z[b] - z0;
  const int64_t dx2 = X[c] - x0, dy2 = Y[c] - y0, dz2 = Z[c] - z0;
  const int64_t dx3 = X[d] - x0, dy3 = Y[d] - y0, dz3 = Z[d] - z0;
#ifndef NDEBUG
  if constexpr (sizeof(T) == sizeof(int64_t))
    for (const int64_t diff : {dx1, dy1, dz1, dx2, dy2, dz2, dx3, dy3, dz3})
      assert(NarrowDifference(diff));
#endif
  const T m1 = T{dy2} * dz3 - T{dy3} * dz2;
  const T m2 = T{dy1} * dz3 - T{dy3} * dz1;
  const T m3 = T{dy1} * dz2 - T{dy2} * dz1;
  const T det = m1 * dx1 - m2 * dx2 + m3 * dx3;
  if (det != 0) return SignOf(det);
  yz[0] = SignOf(m1 - m2 + m3);
  yz[1] = SignOf(m1);
  yz[2] = SignOf(m2);
  yz[3] = SignOf(m3);
  return 0;
}

// ---------------------------------------------------------------------------
// The native-integer signs.  Orient3 is the sign of det[q1-q0; q2-q0;
// q3-q0], Orient2 the 2D orientation of a, b, c in (P, Q).  Narrow: int64,
// under the narrow precondition.  Wide: __int128, for every int32 input.

inline int NarrowOrient3(int a, int b, int c, int d, const int32_t* X,
                         const int32_t* Y, const int32_t* Z) {
  int yz[4];
  return Orient3Minors<int64_t>(a, b, c, d, X, Y, Z, yz);
}

inline int NarrowOrient2(int a, int b, int c, const int32_t* P,
                         const int32_t* Q) {
  const int64_t p0 = P[a], q0 = Q[a];
  const int64_t pb = P[b] - p0, qc = Q[c] - q0, qb = Q[b] - q0, pc = P[c] - p0;
  assert(NarrowDifference(pb) && NarrowDifference(qc) &&
         NarrowDifference(qb) && NarrowDifference(pc));
  return SignOf(pb * qc - qb * pc);
}

inline int WideOrient3(int a, int b, int c, int d, const int32_t* X,
                       const int32_t* Y, const int32_t* Z) {
  int yz[4];
  return Orient3Minors<__int128>(a, b, c, d, X, Y, Z, yz);
}

inline int WideOrient2(int a, int b, int c, const int32_t* P,
                       const int32_t* Q) {
  typedef __int128 W;
  const int64_t p0 = P[a], q0 = Q[a];
  const W t = W{P[b] - p0} * (Q[c] - q0) - W{Q[b] - q0} * (P[c] - p0);
  return SignOf(t);
}

// ---------------------------------------------------------------------------
// The arithmetics the engine is built with: the perturbed 3D and 2D signs
// and the exact 2D sign.

struct BytesArithmetic {
  static int Orient3(const int q[4], const int32_t* X, const int32_t* Y,
                     const int32_t* Z, const uint32_t* NAME) {
    return JORSSS(q, X, Y, Z, NAME);
  }
  static int Orient2(int a, int b, int c, const int32_t* P, const int32_t* Q,
                     const uint32_t* NAME) {
    return ITLEFT(a, b, c, P, Q, NAME);
  }
  static int Exact2(int a, int b, int c, const int32_t* P, const int32_t* Q) {
    return JSD1SS(a, b, c, P, Q);
  }
};

// A native arithmetic: the exact sign first, on the points as given (the
// sign of a determinant changes with the parity of its rows, so sorting
// first and multiplying by the parity gives the same); only a zero one
// needs the key order and the perturbation, read through Keys.
//
// The first three terms of the 3D perturbation are the (Y, Z) orientations
// of the key-sorted points without a, b and c, each with its cofactor sign.
// The parity times such a cofactor of the sorted points is the same
// cofactor of the points as given, (-1)^i times the orientation without
// the i-th point, i its place among them.  So the first non-zero term is
// that of the point of smallest key whose orientation is not 0 (when the
// three are 0 the fourth is too), and only when all are 0 do the points
// get sorted for the later terms.
template <typename T,
          int (*Exact2D)(int, int, int, const int32_t*, const int32_t*),
          class Keys>
struct NativeArithmetic {
  static int Orient3(const int q[4], const int32_t* X, const int32_t* Y,
                     const int32_t* Z, const uint32_t* NAME) {
    int yz[4] = {0, 0, 0, 0};
    const int v = Orient3Minors<T>(q[0], q[1], q[2], q[3], X, Y, Z, yz);
    if (v != 0) return v;
    int first = -1;
    for (int i = 0; i < 4; ++i)
      if (yz[i] != 0 &&
          (first < 0 || Keys::Of(NAME, q[i]) < Keys::Of(NAME, q[first])))
        first = i;
    if (first >= 0) return (first & 1) ? yz[first] : -yz[first];
    int p[4] = {q[0], q[1], q[2], q[3]};
    const int sign = SortByKey<4, Keys>(p, NAME);
    return sign * Perturbed3Tail<Exact2D>(p[0], p[1], p[2], p[3], X, Y, Z);
  }
  static int Orient2(int a, int b, int c, const int32_t* P, const int32_t* Q,
                     const uint32_t* NAME) {
    const int t = Exact2D(a, b, c, P, Q);
    if (t != 0) return t;
    int s[3] = {a, b, c};
    const int sign = SortByKey<3, Keys>(s, NAME);
    return sign * Perturbed2Tail(s[0], s[1], s[2], P, Q);
  }
  static int Exact2(int a, int b, int c, const int32_t* P, const int32_t* Q) {
    return Exact2D(a, b, c, P, Q);
  }
};

template <class Keys>
using NarrowArithmetic = NativeArithmetic<int64_t, NarrowOrient2, Keys>;
template <class Keys>
using WideArithmetic = NativeArithmetic<__int128, WideOrient2, Keys>;

}  // namespace ch3d_internal

#endif
