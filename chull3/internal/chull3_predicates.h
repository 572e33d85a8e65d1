// The exact orientation of four points (JORSSS) in the form the merge's
// loops use: the narrow 64-bit expansion and its leading perturbation term
// inline, the wide and the fully perturbed cases out of line.  All of it is
// local to each source that includes it, so that the compiler knows at the
// merge's calls what the out-of-line cases clobber, as in one source.
#pragma once

#include <cassert>
#include <cstdint>

#include "chull3_internal.h"

namespace chull3_internal {
namespace {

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

// SORTBN of four points, with the same six exchanges of neighbours in the
// same order, so the same order and parity (equal keys are never
// exchanged), but free of branches and with each key loaded once.
inline int SortFour(const int IP[4], CHULL3_Vec NAME, int s[4]) {
  int p[4] = {IP[0], IP[1], IP[2], IP[3]};
  int k[4] = {NAME(p[0]), NAME(p[1]), NAME(p[2]), NAME(p[3])};
  unsigned odd = 0;
  auto exchange = [&](int i) {
    const bool swap = k[i] > k[i + 1];
    const int p0 = swap ? p[i + 1] : p[i], p1 = swap ? p[i] : p[i + 1];
    const int k0 = swap ? k[i + 1] : k[i], k1 = swap ? k[i] : k[i + 1];
    p[i] = p0;
    p[i + 1] = p1;
    k[i] = k0;
    k[i + 1] = k1;
    odd ^= swap;
  };
  exchange(0);
  exchange(1);
  exchange(2);
  exchange(0);
  exchange(1);
  exchange(0);
  for (int i = 0; i < 4; ++i) s[i] = p[i];
  return odd ? -1 : 1;
}

// The perturbation of four points in ascending key order whose determinant
// is zero: the coefficients of the perturbed determinant, in decreasing
// order of their infinitesimal weight; the first non-zero one decides.
// Each is a 2 x 2 orientation (JSD1SS) or a difference (JSD1S) of the
// coordinates.
inline int Perturbed(const int s[4], CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z) {
  const int a = s[0], b = s[1], c = s[2], d = s[3];
  const int xa = X(a), xb = X(b), xc = X(c), xd = X(d);
  const int ya = Y(a), yb = Y(b), yc = Y(c), yd = Y(d);
  const int za = Z(a), zb = Z(b), zc = Z(c), zd = Z(d);
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  int r;
  if ((r = -Orient2(yb, yc, yd, zb, zc, zd)) != 0) return r;
  if ((r = Orient2(ya, yc, yd, za, zc, zd)) != 0) return r;
  if ((r = -Orient2(ya, yb, yd, za, zb, zd)) != 0) return r;
  if ((r = Orient2(xb, xc, xd, zb, zc, zd)) != 0) return r;
  if ((r = -sign(zd - zc)) != 0) return r;
  if ((r = sign(zd - zb)) != 0) return r;
  if ((r = -Orient2(xa, xc, xd, za, zc, zd)) != 0) return r;
  if ((r = -sign(zd - za)) != 0) return r;
  if ((r = Orient2(xa, xb, xd, za, zb, zd)) != 0) return r;
  if ((r = -Orient2(xb, xc, xd, yb, yc, yd)) != 0) return r;
  if ((r = sign(yd - yc)) != 0) return r;
  if ((r = -sign(yd - yb)) != 0) return r;
  if ((r = -sign(xd - xc)) != 0) return r;
  return 1;
}

// The orientation of the points sorted by key when neither the unsorted
// narrow determinant nor the leading term decided it; narrow says whether
// the differences were found narrow.  Out of line: rarely reached.
[[gnu::noinline]] inline int Resolve(const int IP[4], CHULL3_Vec X,
                                     CHULL3_Vec Y, CHULL3_Vec Z,
                                     CHULL3_Vec NAME, bool narrow) {
  int s[4];
  const int parity = SortFour(IP, NAME, s);
  if (!narrow) {
    // Wide differences: the floating filter, then the exact sign.
    int w;
    SFILT(s, X, Y, Z, w);
    if (w == 0) w = JD1SSS(s, X, Y, Z);
    if (w != 0) return parity * w;
  }
  return parity * Perturbed(s, X, Y, Z);
}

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
[[gnu::noinline]] inline int Orientation(const int IP[4], CHULL3_Vec X,
                                         CHULL3_Vec Y, CHULL3_Vec Z,
                                         CHULL3_Vec NAME) {
  return Oriented<true>(IP, X, Y, Z, NAME);
}

// Orientation, inlined into the loops of a caller that knows whether every
// coordinate difference is narrow, so that they keep what one test shares
// with the next.
[[gnu::always_inline]] inline int Orient(bool narrow, const int IP[4],
                                         CHULL3_Vec X, CHULL3_Vec Y,
                                         CHULL3_Vec Z, CHULL3_Vec NAME) {
  return narrow ? Oriented<false>(IP, X, Y, Z, NAME) : Orientation(IP, X, Y, Z, NAME);
}

}  // namespace
}  // namespace chull3_internal
