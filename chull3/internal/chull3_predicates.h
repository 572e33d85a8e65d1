// The exact orientation of four points in the form the merge's loops
// inline: the narrow 64-bit expansion, its leading perturbation term, and
// the calls out to the wide and the fully perturbed cases (predicates.cpp).
#pragma once

#include <cassert>
#include <cstdint>

#include "chull3_internal.h"

namespace chull3_internal {

// The narrow bound.  Coordinate differences of at most this magnitude keep
// every 3 x 3 determinant exact in 64 bits: each 2 x 2 minor is at most
// 2 x 2^40, each of the three products of a minor and a difference at most
// 2^61, and every partial sum of them at most 4 x 2^60 < 2^63, the largest
// determinant of differences in [-2^20, 2^20].  The first magnitude at which
// a determinant can leave 64 bits is 1321123 (4 x 1321123^3 > 2^63 - 1), so
// the bound cannot grow to 2^21.  Voxel-corner points lie far inside it.
constexpr int kNarrowDiff = 1 << 20;

inline bool WithinNarrow(int d) { return d >= -kNarrowDiff && d <= kNarrowDiff; }

inline int SignOf(int64_t v) { return (v > 0) - (v < 0); }

// Sign of the 2 x 2 orientation (pj - pi) x (qk - qi) - (qj - qi) x (pk - pi),
// exact for any coordinates the engine accepts (below 2^59).
inline int Orient2(int pi, int pj, int pk, int qi, int qj, int qk) {
  const int64_t t = int64_t{pj - pi} * (qk - qi) - int64_t{pk - pi} * (qj - qi);
  return (t > 0) - (t < 0);
}

// The orientation determinant of narrow differences from IP[0] with its
// expansion along x: det = x1 m1 + x2 m2 + x3 m3, the m the y-z minors.
struct NarrowDet {
  int64_t m1, m2, m3, det;
};

// The narrow expansion; every difference must be within kNarrowDiff.
inline NarrowDet Expand(int x1, int x2, int x3, int y1, int y2, int y3, int z1,
                        int z2, int z3) {
  assert(WithinNarrow(x1) && WithinNarrow(x2) && WithinNarrow(x3) &&
         WithinNarrow(y1) && WithinNarrow(y2) && WithinNarrow(y3) &&
         WithinNarrow(z1) && WithinNarrow(z2) && WithinNarrow(z3));
  NarrowDet d;
  d.m1 = int64_t{y2} * z3 - int64_t{y3} * z2;
  d.m2 = int64_t{y3} * z1 - int64_t{y1} * z3;
  d.m3 = int64_t{y1} * z2 - int64_t{y2} * z1;
  d.det = d.m1 * x1 + d.m2 * x2 + d.m3 * x3;
  return d;
}

// The nine differences of IP[1..3] from IP[0], expanded when narrow.
// Without check the caller vouches that they are narrow, and narrow is set
// true.  With check, narrow tells whether the bitwise OR of the nine
// magnitudes is within kNarrowDiff.  The OR is at least each magnitude, so
// that proves every difference narrow; as the bound is a power of two it
// turns away only differences of exactly the bound beside other non-zero
// ones, which the wide path decides as exactly.  Wide differences are not
// expanded and give a zero record.
inline NarrowDet NarrowExpand(const int IP[4], CHULL3_Vec X, CHULL3_Vec Y,
                              CHULL3_Vec Z, bool check, bool& narrow) {
  const int a = IP[0], b = IP[1], c = IP[2], d = IP[3];
  const int xa = X(a), ya = Y(a), za = Z(a);
  const int x1 = X(b) - xa, x2 = X(c) - xa, x3 = X(d) - xa;
  const int y1 = Y(b) - ya, y2 = Y(c) - ya, y3 = Y(d) - ya;
  const int z1 = Z(b) - za, z2 = Z(c) - za, z3 = Z(d) - za;
  narrow = true;
  if (check) {
    auto mag = [](int v) { return static_cast<unsigned>(v < 0 ? -v : v); };
    const unsigned widest = mag(x1) | mag(x2) | mag(x3) | mag(y1) | mag(y2) |
                            mag(y3) | mag(z1) | mag(z2) | mag(z3);
    narrow = widest <= unsigned{kNarrowDiff};
    if (!narrow) return NarrowDet{0, 0, 0, 0};
  }
  return Expand(x1, x2, x3, y1, y2, y3, z1, z2, z3);
}

// The leading coefficient of the perturbation of a zero determinant is the
// y-z orientation of the three points after the one with the smallest key
// (the first of them when keys are equal, as the stable sort keeps it).
// Sorting those three flips that orientation and the sort's parity alike,
// so only moving the smallest, at m, to the front counts: m exchanges.  In
// the original order the orientation without point m is m1 + m2 + m3, m1,
// -m2 or m3, so the signed coefficient is one of -(m1 + m2 + m3), m1, m2,
// m3.  0 when it does not decide.
inline int LeadingTerm(const int key[4], const NarrowDet& d) {
  int m = 0, least = key[0];
  for (int k = 1; k < 4; ++k) {
    m = key[k] < least ? k : m;
    least = key[k] < least ? key[k] : least;
  }
  const int64_t term[4] = {-(d.m1 + d.m2 + d.m3), d.m1, d.m2, d.m3};
  return SignOf(term[m]);
}

// The orientation of the points sorted by key when neither the unsorted
// narrow determinant nor the leading term decided it; narrow says whether
// the differences were found narrow.  Out of line: rarely reached.
int Resolve(const int IP[4], CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z,
            CHULL3_Vec NAME, bool narrow);

// The orientation of IP from its narrow expansion d and the points' keys.
// The determinant changes sign with every exchange of two points, so unless
// it is zero its sign in the given order is the sorted sign times the
// parity of the sort, and the points need no sorting.
[[gnu::always_inline]] inline int Decided(const int IP[4], const NarrowDet& d,
                                          const int key[4], CHULL3_Vec X,
                                          CHULL3_Vec Y, CHULL3_Vec Z,
                                          CHULL3_Vec NAME) {
  if (d.det != 0) return SignOf(d.det);
  const int t = LeadingTerm(key, d);
  return t != 0 ? t : Resolve(IP, X, Y, Z, NAME, true);
}

// The orientation of IP.  check: whether the differences may be wide; a
// caller that knows them narrow skips the test.
template <bool check>
[[gnu::always_inline]] inline int Oriented(const int IP[4], CHULL3_Vec X,
                                           CHULL3_Vec Y, CHULL3_Vec Z,
                                           CHULL3_Vec NAME) {
  bool narrow;
  const NarrowDet d = NarrowExpand(IP, X, Y, Z, check, narrow);
  if (!narrow) return Resolve(IP, X, Y, Z, NAME, false);
  const int key[4] = {NAME(IP[0]), NAME(IP[1]), NAME(IP[2]), NAME(IP[3])};
  return Decided(IP, d, key, X, Y, Z, NAME);
}

// JORSSS, for differences of any width.  Out of line, so that the loops
// that inline the narrow case stay small.
int Orientation(const int IP[4], CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z,
                CHULL3_Vec NAME);

// Orientation, inlined into the loops of a caller that knows whether every
// coordinate difference is narrow, so that they keep what one test shares
// with the next.
[[gnu::always_inline]] inline int Orient(bool narrow, const int IP[4],
                                         CHULL3_Vec X, CHULL3_Vec Y,
                                         CHULL3_Vec Z, CHULL3_Vec NAME) {
  return narrow ? Oriented<false>(IP, X, Y, Z, NAME) : Orientation(IP, X, Y, Z, NAME);
}

}  // namespace chull3_internal
