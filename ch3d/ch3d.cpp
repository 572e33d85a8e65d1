// CH3D: exact 3D convex hull in an engine-owned context.
//
// Method: sort the points by x, cut them into groups of four and three,
// write each group as a tetrahedron or a two-sided triangle from a constant
// winged-edge table, and merge neighbouring hulls pairwise by wrapping a
// band of triangles around them.  Five points are decided directly from
// five orientation tests and a table per visibility mask.  Every geometric
// decision is an exact orientation sign; ties are broken by a symbolic
// perturbation ordered by NAME.
//
// The signs exist in three arithmetics that always agree: fixed-width byte
// integers (the reference, exact for any int32 input without a wider type),
// int64 (exact when the points span little, as voxel corners do) and
// __int128 (exact for any int32 input).  A hull is built with int64 when
// its points allow it and with __int128 otherwise; the choice is made once
// per CH3D call and changes no result, only the time.
#include "ch3d.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "ch3d_internal.h"

namespace {

[[noreturn]] void Error(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::exit(1);
}

// ---------------------------------------------------------------------------
// Byte integers: two's complement, least significant byte first.  Every
// width is chosen so that no sum of products of int32 inputs can overflow
// it; only 32-bit intermediate sums are used.

// acc (n bytes) += src (m <= n bytes, sign-extended), or -= when subtract.
void AddBytes(unsigned char* acc, int n, const unsigned char* src, int m,
              bool subtract) {
  const unsigned char fill = (src[m - 1] & 0x80) ? 0xFF : 0x00;
  const unsigned flip = subtract ? 0xFFu : 0x00u;
  uint32_t carry = subtract ? 1 : 0;
  for (int i = 0; i < n; ++i) {
    const uint32_t b = ((i < m ? src[i] : fill) ^ flip) & 0xFFu;
    const uint32_t t = acc[i] + b + carry;
    acc[i] = static_cast<unsigned char>(t & 0xFFu);
    carry = t >> 8;
  }
}

// Subtracts the m unsigned bytes of src from the top bytes of acc, starting
// at byte `at`; the borrow out of the top byte is dropped.
void SubBytesAt(unsigned char* acc, int n, int at, const unsigned char* src,
                int m) {
  uint32_t carry = 1;
  for (int i = at; i < n; ++i) {
    const uint32_t b = (i - at < m ? src[i - at] : 0u) ^ 0xFFu;
    const uint32_t t = acc[i] + b + carry;
    acc[i] = static_cast<unsigned char>(t & 0xFFu);
    carry = t >> 8;
  }
}

// out (na + nb bytes) = the unsigned product of the patterns a and b.
void MulUnsigned(const unsigned char* a, int na, const unsigned char* b,
                 int nb, unsigned char* out) {
  std::memset(out, 0, static_cast<size_t>(na + nb));
  for (int j = 0; j < nb; ++j) {
    uint32_t carry = 0;
    for (int i = 0; i < na; ++i) {
      const uint32_t t = out[i + j] + static_cast<uint32_t>(a[i]) * b[j] + carry;
      out[i + j] = static_cast<unsigned char>(t & 0xFFu);
      carry = t >> 8;
    }
    out[j + na] = static_cast<unsigned char>(carry);
  }
}

void ToBytes(int32_t v, unsigned char out[4]) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(u >> (8 * i));
}

int SignOf(const unsigned char* v, int n) {
  if (v[n - 1] & 0x80) return -1;
  for (int i = 0; i < n; ++i)
    if (v[i] != 0) return 1;
  return 0;
}

template <typename T>
int SignOf(T v) {
  return (v > 0) - (v < 0);
}

// +1 / -1 / 0 as u is greater than, smaller than or equal to v.
int Compare(int32_t u, int32_t v) { return u > v ? 1 : (u < v ? -1 : 0); }

// Puts the N points of p in ascending key order, keeping equal keys in
// their order, and returns the parity of the permutation: +1 even, -1 odd.
// Each pair is compared once: a pair out of order is one inversion (the
// parity counts them) and moves the earlier point one place up; the place
// of a point is the number of points that end up before it.
//
// Keys reads a point's key: NamedKeys from NAME, IndexKeys the point number
// itself, which is the key CH3D gives every point when NAMED is 0 and spares
// the reads of NAME.
struct NamedKeys {
  static uint32_t Of(const uint32_t* NAME, int i) { return NAME[i]; }
};
struct IndexKeys {
  static uint32_t Of(const uint32_t*, int i) { return static_cast<uint32_t>(i); }
};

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
int Perturbed2Tail(int s0, int s1, int s2, const int32_t* P, const int32_t* Q) {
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

// The exact sign of det[b-a; c-a; d-a] in the native type T (see the
// bounds at the native signs), expanded along the x column.  When
// it is 0, yz[i] is the sign of the (Y, Z) orientation of the three points
// other than the i-th of a, b, c, d, in the order given: the minors of the
// expansion are three of them, and the four alternate to zero.
template <typename T>
int Orient3Minors(int a, int b, int c, int d, const int32_t* X,
                  const int32_t* Y, const int32_t* Z, int yz[4]) {
  const int64_t x0 = X[a], y0 = Y[a], z0 = Z[a];
  const int64_t dx1 = X[b] - x0, dy1 = Y[b] - y0, dz1 = Z[b] - z0;
  const int64_t dx2 = X[c] - x0, dy2 = Y[c] - y0, dz2 = Z[c] - z0;
  const int64_t dx3 = X[d] - x0, dy3 = Y[d] - y0, dz3 = Z[d] - z0;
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

}  // namespace

namespace ch3d_internal {

// out = a x b, 8 bytes.
void Mul_2(int32_t a, int32_t b, unsigned char out[8]) {
  unsigned char A[4], B[4];
  ToBytes(a, A);
  ToBytes(b, B);
  MulUnsigned(A, 4, B, 4, out);
  // The unsigned pattern of a negative value is the value plus 2^32.
  if (a < 0) SubBytesAt(out, 8, 4, B, 4);
  if (b < 0) SubBytesAt(out, 8, 4, A, 4);
}

// out = a x b x c, 12 bytes.
void Mul_3(int32_t a, int32_t b, int32_t c, unsigned char out[12]) {
  unsigned char T[8], C[4];
  Mul_2(a, b, T);
  ToBytes(c, C);
  MulUnsigned(T, 8, C, 4, out);
  if (c < 0) SubBytesAt(out, 12, 4, T, 8);
  if (T[7] & 0x80) SubBytesAt(out, 12, 8, C, 4);
}

// out = det of the rows (X, Y, Z) of points i, j, k, 13 bytes.
void Det(int i, int j, int k, const int32_t* X, const int32_t* Y,
         const int32_t* Z, unsigned char out[13]) {
  unsigned char t[12];
  std::memset(out, 0, 13);
  Mul_3(X[i], Y[j], Z[k], t); AddBytes(out, 13, t, 12, false);
  Mul_3(X[j], Y[k], Z[i], t); AddBytes(out, 13, t, 12, false);
  Mul_3(X[k], Y[i], Z[j], t); AddBytes(out, 13, t, 12, false);
  Mul_3(X[i], Y[k], Z[j], t); AddBytes(out, 13, t, 12, true);
  Mul_3(X[j], Y[i], Z[k], t); AddBytes(out, 13, t, 12, true);
  Mul_3(X[k], Y[j], Z[i], t); AddBytes(out, 13, t, 12, true);
}

// Exact sign of det[q1-q0; q2-q0; q3-q0], from the 4 x 4 determinant with a
// column of ones, so that no coordinate difference (33 bits) is formed.
int JD1SSS(const int q[4], const int32_t* X, const int32_t* Y,
           const int32_t* Z) {
  unsigned char r[13], d[13];
  std::memset(r, 0, 13);
  Det(q[1], q[2], q[3], X, Y, Z, d); AddBytes(r, 13, d, 13, false);
  Det(q[0], q[2], q[3], X, Y, Z, d); AddBytes(r, 13, d, 13, true);
  Det(q[0], q[1], q[3], X, Y, Z, d); AddBytes(r, 13, d, 13, false);
  Det(q[0], q[1], q[2], X, Y, Z, d); AddBytes(r, 13, d, 13, true);
  return SignOf(r, 13);
}

// Exact 2D orientation of a, b, c in (P, Q).
int JSD1SS(int a, int b, int c, const int32_t* P, const int32_t* Q) {
  unsigned char r[9], t[8];
  std::memset(r, 0, 9);
  Mul_2(P[a], Q[b], t); AddBytes(r, 9, t, 8, false);
  Mul_2(P[b], Q[c], t); AddBytes(r, 9, t, 8, false);
  Mul_2(P[c], Q[a], t); AddBytes(r, 9, t, 8, false);
  Mul_2(P[a], Q[c], t); AddBytes(r, 9, t, 8, true);
  Mul_2(P[b], Q[a], t); AddBytes(r, 9, t, 8, true);
  Mul_2(P[c], Q[b], t); AddBytes(r, 9, t, 8, true);
  return SignOf(r, 9);
}

// Perturbed 2D orientation: never 0.  The points are put in key order
// (tracking the parity), and a zero determinant is resolved by the leading
// terms of the perturbation in which a smaller key weighs more.
int ITLEFT(int a, int b, int c, const int32_t* P, const int32_t* Q,
           const uint32_t* NAME) {
  int s[3] = {a, b, c};
  const int sign = SortByKey<3>(s, NAME);
  const int t = JSD1SS(s[0], s[1], s[2], P, Q);
  if (t != 0) return sign * t;
  return sign * Perturbed2Tail(s[0], s[1], s[2], P, Q);
}

// Perturbed 3D orientation: never 0.
int JORSSS(const int q[4], const int32_t* X, const int32_t* Y,
           const int32_t* Z, const uint32_t* NAME) {
  int p[4] = {q[0], q[1], q[2], q[3]};
  const int sign = SortByKey<4>(p, NAME);
  const int a = p[0], b = p[1], c = p[2], d = p[3];

  // Floating filter in extended precision.  The differences are exact; the
  // bound is far above the rounding error of S for any int32 input, so the
  // filter never contradicts the exact sign.
  typedef long double LD;
  const LD dx1 = static_cast<LD>(X[b]) - X[a], dy1 = static_cast<LD>(Y[b]) - Y[a],
           dz1 = static_cast<LD>(Z[b]) - Z[a];
  const LD dx2 = static_cast<LD>(X[c]) - X[a], dy2 = static_cast<LD>(Y[c]) - Y[a],
           dz2 = static_cast<LD>(Z[c]) - Z[a];
  const LD dx3 = static_cast<LD>(X[d]) - X[a], dy3 = static_cast<LD>(Y[d]) - Y[a],
           dz3 = static_cast<LD>(Z[d]) - Z[a];
  const LD T1 = (dx1 * dy2) * dz3, T2 = (dx2 * dy3) * dz1,
           T3 = (dx3 * dy1) * dz2, T4 = (dy2 * dx3) * dz1,
           T5 = (dx2 * dy1) * dz3, T6 = (dx1 * dy3) * dz2;
  const LD S = T1 + T2 + T3 - T4 - T5 - T6;
  LD m = 1;
  for (LD t : {T1, T2, T3, T4, T5, T6}) m = std::max(m, t < 0 ? -t : t);
  const LD B = m * static_cast<LD>(1e-13);
  if (S < -B) return -sign;
  if (S > B) return sign;

  const int sorted[4] = {a, b, c, d};
  const int v = JD1SSS(sorted, X, Y, Z);
  if (v != 0) return sign * v;
  return sign * Perturbed3Tail<JSD1SS>(a, b, c, d, X, Y, Z);
}

// Native signs.  With d the difference of two coordinates of one axis and
// |d| <= D, a 2D orientation is a difference of two products of such
// differences, at most 2 D^2 in magnitude, and the 3D determinant expanded
// along its first column is a sum of three terms d x m, each minor m a
// difference of two products, so at most 3 x D x 2 D^2 = 6 D^3.
// - Narrow, D = kNarrowSpan = 2^20: differences fit in 21 bits, products in
//   41, minors in 42, terms in 62 and the determinant below 6 x 2^60 <
//   2^63, every partial sum included: int64 holds it all exactly.
// - Wide, any int32 input, D = 2^32 - 1: differences fit in int64 (33
//   bits), products in 65 bits, minors in 66, terms in 98 and the
//   determinant below 2^101: __int128 holds it all exactly.
// Both give the exact sign, the same as the byte integers give.  The sum of
// three minors that Orient3Minors forms is at most 6 D^2, far inside both.

int NarrowOrient3(int a, int b, int c, int d, const int32_t* X,
                  const int32_t* Y, const int32_t* Z) {
  int yz[4];
  return Orient3Minors<int64_t>(a, b, c, d, X, Y, Z, yz);
}

int NarrowOrient2(int a, int b, int c, const int32_t* P, const int32_t* Q) {
  const int64_t p0 = P[a], q0 = Q[a];
  const int64_t t = (P[b] - p0) * (Q[c] - q0) - (Q[b] - q0) * (P[c] - p0);
  return SignOf(t);
}

int WideOrient3(int a, int b, int c, int d, const int32_t* X,
                const int32_t* Y, const int32_t* Z) {
  int yz[4];
  return Orient3Minors<__int128>(a, b, c, d, X, Y, Z, yz);
}

int WideOrient2(int a, int b, int c, const int32_t* P, const int32_t* Q) {
  typedef __int128 W;
  const int64_t p0 = P[a], q0 = Q[a];
  const W t = W{P[b] - p0} * (Q[c] - q0) - W{Q[b] - q0} * (P[c] - p0);
  return SignOf(t);
}

bool FitsNarrow(const int32_t* X, const int32_t* Y, const int32_t* Z,
                uint32_t n) {
  for (const int32_t* A : {X, Y, Z}) {
    const auto mm = std::minmax_element(A, A + n);
    if (int64_t{*mm.second} - *mm.first > kNarrowSpan) return false;
  }
  return true;
}

}  // namespace ch3d_internal

namespace {

using ch3d_internal::ITLEFT;
using ch3d_internal::JORSSS;
using ch3d_internal::JSD1SS;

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
using NarrowArithmetic =
    NativeArithmetic<int64_t, ch3d_internal::NarrowOrient2, Keys>;
template <class Keys>
using WideArithmetic =
    NativeArithmetic<__int128, ch3d_internal::WideOrient2, Keys>;

// ---------------------------------------------------------------------------
// Winged-edge tables.  A row is one edge: V1, V2 index the vertex list given
// to Set, F1, F2 the faces just taken, W1..W4 the edges just taken.

struct Row {
  int v1, v2, f1, f2, w1, w2, w3, w4;
};

// Two-sided triangle: face 0 bounded by 0, 1, 2 and face 1 by 0, 2, 1.
const Row DIHED[3] = {
    {0, 1, 1, 0, 2, 2, 1, 1},
    {1, 2, 1, 0, 0, 0, 2, 2},
    {2, 0, 1, 0, 1, 1, 0, 0},
};

// The faces of a tetrahedron 0..3; face t leaves out vertex 3, 2, 0, 1.
const int CW_V_T[4][3] = {{0, 2, 1}, {1, 3, 0}, {2, 3, 1}, {0, 3, 2}};

// Tetrahedron of positive orientation: face t bounded by CW_V_T row t.
const Row R_0[6] = {
    {0, 1, 0, 1, 2, 3, 4, 1},
    {1, 2, 0, 2, 0, 4, 5, 2},
    {2, 0, 0, 3, 1, 5, 3, 0},
    {0, 3, 1, 3, 0, 2, 5, 4},
    {3, 1, 1, 2, 3, 5, 1, 0},
    {3, 2, 2, 3, 4, 3, 2, 1},
};

// Its mirror image (negative orientation).  Every L_ table is its R_ twin
// with F1/F2, W1/W2 and W3/W4 exchanged in each row.
const Row L_0[6] = {
    {0, 1, 1, 0, 3, 2, 1, 4},
    {1, 2, 2, 0, 4, 0, 2, 5},
    {2, 0, 3, 0, 5, 1, 0, 3},
    {0, 3, 3, 1, 2, 0, 4, 5},
    {3, 1, 2, 1, 5, 3, 0, 1},
    {3, 2, 3, 2, 3, 4, 1, 2},
};

// Bipyramids of the five-point case, named by the mask of the faces of the
// tetrahedron 0..3 that vertex 4 sees; those faces are replaced by the
// triangles that join their outer edges to vertex 4.
const Row R_2[9] = {
    {0, 1, 0, 1, 2, 6, 7, 1},
    {1, 2, 0, 2, 0, 4, 5, 2},
    {2, 0, 0, 3, 1, 5, 3, 0},
    {0, 3, 4, 3, 6, 2, 5, 8},
    {3, 1, 5, 2, 8, 5, 1, 7},
    {3, 2, 2, 3, 4, 3, 2, 1},
    {0, 4, 1, 4, 0, 3, 8, 7},
    {4, 1, 1, 5, 6, 8, 4, 0},
    {3, 4, 4, 5, 3, 4, 7, 6},
};
const Row R_4[9] = {
    {0, 1, 0, 1, 2, 3, 4, 1},
    {1, 2, 0, 2, 0, 6, 7, 2},
    {2, 0, 0, 3, 1, 5, 3, 0},
    {0, 3, 1, 3, 0, 2, 5, 4},
    {3, 1, 1, 4, 3, 8, 6, 0},
    {3, 2, 5, 3, 8, 3, 2, 7},
    {1, 4, 2, 4, 1, 4, 8, 7},
    {4, 2, 2, 5, 6, 8, 5, 1},
    {3, 4, 4, 5, 4, 5, 7, 6},
};
const Row R_5[9] = {
    {0, 1, 0, 1, 6, 3, 4, 1},
    {1, 4, 0, 2, 0, 4, 7, 6},
    {2, 0, 5, 3, 8, 5, 3, 6},
    {0, 3, 1, 3, 0, 2, 5, 4},
    {3, 1, 1, 2, 3, 7, 1, 0},
    {3, 2, 4, 3, 7, 3, 2, 8},
    {4, 0, 0, 5, 1, 8, 2, 0},
    {3, 4, 2, 4, 4, 5, 8, 1},
    {2, 4, 4, 5, 5, 2, 6, 7},
};
const Row R_6[9] = {
    {0, 1, 0, 5, 2, 6, 8, 1},
    {1, 2, 0, 4, 0, 8, 7, 2},
    {2, 0, 0, 3, 1, 5, 3, 0},
    {0, 3, 1, 3, 6, 2, 5, 4},
    {3, 4, 1, 2, 3, 5, 7, 6},
    {3, 2, 2, 3, 4, 3, 2, 7},
    {4, 0, 1, 5, 4, 8, 0, 3},
    {2, 4, 2, 4, 5, 1, 8, 4},
    {1, 4, 4, 5, 1, 0, 6, 7},
};
const Row R_8[9] = {
    {0, 1, 0, 1, 2, 3, 4, 1},
    {1, 2, 0, 2, 0, 4, 5, 2},
    {2, 0, 0, 3, 1, 6, 7, 0},
    {0, 3, 1, 5, 0, 7, 8, 4},
    {3, 1, 1, 2, 3, 5, 1, 0},
    {3, 2, 2, 4, 4, 8, 6, 1},
    {2, 4, 3, 4, 2, 5, 8, 7},
    {4, 0, 3, 5, 6, 8, 3, 2},
    {3, 4, 4, 5, 5, 3, 7, 6},
};
const Row R_9[9] = {
    {0, 1, 5, 1, 8, 3, 4, 6},
    {1, 2, 0, 2, 6, 4, 5, 2},
    {2, 4, 0, 3, 1, 5, 7, 6},
    {0, 3, 1, 4, 0, 8, 7, 4},
    {3, 1, 1, 2, 3, 5, 1, 0},
    {3, 2, 2, 3, 4, 7, 2, 1},
    {4, 1, 0, 5, 2, 8, 0, 1},
    {3, 4, 3, 4, 5, 3, 8, 2},
    {0, 4, 4, 5, 3, 0, 6, 7},
};
const Row R_a[9] = {
    {0, 1, 0, 1, 2, 3, 6, 1},
    {1, 2, 0, 2, 0, 4, 5, 2},
    {2, 0, 0, 3, 1, 7, 3, 0},
    {0, 4, 1, 3, 0, 2, 7, 6},
    {3, 1, 5, 2, 8, 5, 1, 6},
    {3, 2, 2, 4, 4, 8, 7, 1},
    {4, 1, 1, 5, 3, 8, 4, 0},
    {2, 4, 3, 4, 2, 5, 8, 3},
    {3, 4, 4, 5, 5, 4, 6, 7},
};
const Row R_c[9] = {
    {0, 1, 0, 1, 2, 3, 4, 1},
    {1, 2, 0, 5, 0, 6, 8, 2},
    {2, 0, 0, 4, 1, 8, 7, 0},
    {0, 3, 1, 3, 0, 7, 5, 4},
    {3, 1, 1, 2, 3, 5, 6, 0},
    {3, 4, 2, 3, 4, 3, 7, 6},
    {4, 1, 2, 5, 5, 8, 1, 4},
    {0, 4, 3, 4, 3, 2, 8, 5},
    {2, 4, 4, 5, 2, 1, 6, 7},
};
const Row L_2[9] = {
    {0, 1, 1, 0, 6, 2, 1, 7},
    {1, 2, 2, 0, 4, 0, 2, 5},
    {2, 0, 3, 0, 5, 1, 0, 3},
    {0, 3, 3, 4, 2, 6, 8, 5},
    {3, 1, 2, 5, 5, 8, 7, 1},
    {3, 2, 3, 2, 3, 4, 1, 2},
    {0, 4, 4, 1, 3, 0, 7, 8},
    {4, 1, 5, 1, 8, 6, 0, 4},
    {3, 4, 5, 4, 4, 3, 6, 7},
};
const Row L_4[9] = {
    {0, 1, 1, 0, 3, 2, 1, 4},
    {1, 2, 2, 0, 6, 0, 2, 7},
    {2, 0, 3, 0, 5, 1, 0, 3},
    {0, 3, 3, 1, 2, 0, 4, 5},
    {3, 1, 4, 1, 8, 3, 0, 6},
    {3, 2, 3, 5, 3, 8, 7, 2},
    {1, 4, 4, 2, 4, 1, 7, 8},
    {4, 2, 5, 2, 8, 6, 1, 5},
    {3, 4, 5, 4, 5, 4, 6, 7},
};
const Row L_5[9] = {
    {0, 1, 1, 0, 3, 6, 1, 4},
    {1, 4, 2, 0, 4, 0, 6, 7},
    {2, 0, 3, 5, 5, 8, 6, 3},
    {0, 3, 3, 1, 2, 0, 4, 5},
    {3, 1, 2, 1, 7, 3, 0, 1},
    {3, 2, 3, 4, 3, 7, 8, 2},
    {4, 0, 5, 0, 8, 1, 0, 2},
    {3, 4, 4, 2, 5, 4, 1, 8},
    {2, 4, 5, 4, 2, 5, 7, 6},
};
const Row L_6[9] = {
    {0, 1, 5, 0, 6, 2, 1, 8},
    {1, 2, 4, 0, 8, 0, 2, 7},
    {2, 0, 3, 0, 5, 1, 0, 3},
    {0, 3, 3, 1, 2, 6, 4, 5},
    {3, 4, 2, 1, 5, 3, 6, 7},
    {3, 2, 3, 2, 3, 4, 7, 2},
    {4, 0, 5, 1, 8, 4, 3, 0},
    {2, 4, 4, 2, 1, 5, 4, 8},
    {1, 4, 5, 4, 0, 1, 7, 6},
};
const Row L_8[9] = {
    {0, 1, 1, 0, 3, 2, 1, 4},
    {1, 2, 2, 0, 4, 0, 2, 5},
    {2, 0, 3, 0, 6, 1, 0, 7},
    {0, 3, 5, 1, 7, 0, 4, 8},
    {3, 1, 2, 1, 5, 3, 0, 1},
    {3, 2, 4, 2, 8, 4, 1, 6},
    {2, 4, 4, 3, 5, 2, 7, 8},
    {4, 0, 5, 3, 8, 6, 2, 3},
    {3, 4, 5, 4, 3, 5, 6, 7},
};
const Row L_9[9] = {
    {0, 1, 1, 5, 3, 8, 6, 4},
    {1, 2, 2, 0, 4, 6, 2, 5},
    {2, 4, 3, 0, 5, 1, 6, 7},
    {0, 3, 4, 1, 8, 0, 4, 7},
    {3, 1, 2, 1, 5, 3, 0, 1},
    {3, 2, 3, 2, 7, 4, 1, 2},
    {4, 1, 5, 0, 8, 2, 1, 0},
    {3, 4, 4, 3, 3, 5, 2, 8},
    {0, 4, 5, 4, 0, 3, 7, 6},
};
const Row L_a[9] = {
    {0, 1, 1, 0, 3, 2, 1, 6},
    {1, 2, 2, 0, 4, 0, 2, 5},
    {2, 0, 3, 0, 7, 1, 0, 3},
    {0, 4, 3, 1, 2, 0, 6, 7},
    {3, 1, 2, 5, 5, 8, 6, 1},
    {3, 2, 4, 2, 8, 4, 1, 7},
    {4, 1, 5, 1, 8, 3, 0, 4},
    {2, 4, 4, 3, 5, 2, 3, 8},
    {3, 4, 5, 4, 4, 5, 7, 6},
};
const Row L_c[9] = {
    {0, 1, 1, 0, 3, 2, 1, 4},
    {1, 2, 5, 0, 6, 0, 2, 8},
    {2, 0, 4, 0, 8, 1, 0, 7},
    {0, 3, 3, 1, 7, 0, 4, 5},
    {3, 1, 2, 1, 5, 3, 0, 6},
    {3, 4, 3, 2, 3, 4, 6, 7},
    {4, 1, 5, 2, 8, 5, 4, 1},
    {0, 4, 4, 3, 2, 3, 5, 8},
    {2, 4, 5, 4, 1, 2, 7, 6},
};

// ---------------------------------------------------------------------------
// Cells and base hulls.

int TakeFace(CH3D_Context& c) {
  const int f = c.IFFREE;
  if (f < 0) Error("too many faces.");
  c.IFFREE = c.FEDGE[f];
  return f;
}

int TakeEdge(CH3D_Context& c) {
  const int e = c.IEFREE;
  if (e < 0) Error("too many edges.");
  c.IEFREE = c.V1[e];
  return e;
}

// Writes one base hull from a table: the vertex ring in list order, nf face
// cells and ne edge cells taken from the free lists in order, then the rows.
// The last row that names a face or vertex decides its FEDGE or VEDGE.
// The cells get marks 0, as a merge expects them (see MERGCH).
void Set(CH3D_Context& c, int nv, const int* verts, int nf, int* faces, int ne,
         int* edges, const Row* table) {
  for (int i = 0; i < nv; ++i) {
    c.VNEXT[verts[i]] = verts[(i + 1) % nv];
    c.VPREV[verts[i]] = verts[(i + nv - 1) % nv];
  }
  for (int i = 0; i < nf; ++i) faces[i] = TakeFace(c);
  for (int i = 0; i < ne; ++i) edges[i] = TakeEdge(c);
  for (int j = 0; j < ne; ++j) {
    const Row& r = table[j];
    const int e = edges[j];
    c.V1[e] = verts[r.v1];
    c.V2[e] = verts[r.v2];
    c.F1[e] = faces[r.f1];
    c.F2[e] = faces[r.f2];
    c.FEDGE[c.F1[e]] = e;
    c.FEDGE[c.F2[e]] = e;
    c.EMARK[e] = 0;
    c.FMARK[c.F1[e]] = 0;
    c.FMARK[c.F2[e]] = 0;
    c.VEDGE[c.V1[e]] = e;
    c.VEDGE[c.V2[e]] = e;
    c.W1[e] = edges[r.w1];
    c.W2[e] = edges[r.w2];
    c.W3[e] = edges[r.w3];
    c.W4[e] = edges[r.w4];
  }
}

void SetTetrahedron(CH3D_Context& c, const int verts[4], bool rightHanded) {
  int faces[4], edges[6];
  Set(c, 4, verts, 4, faces, 6, edges, rightHanded ? R_0 : L_0);
}

void SetBipyramid(CH3D_Context& c, const int verts[5], const Row* table) {
  int faces[6], edges[9];
  Set(c, 5, verts, 6, faces, 9, edges, table);
}

// Sort_X by counting, when the x coordinates span less than four places
// per point and ORDER[lo..hi-1] is in ascending key order (as CH3D leaves it
// before the sort): points of equal x are then placed in descending key
// order by taking them from the back.  The counts live in FMARK and the
// points are read from a copy in GROUP; both are written anew before the
// construction reads them.  Returns false, having changed nothing, when it
// does not apply.
bool CountSort_X(CH3D_Context& c, uint32_t lo, uint32_t hi) {
  const int32_t* X = c.X;
  const uint32_t* NAME = c.NAME;
  if (hi <= lo) return false;
  int32_t lowest = X[c.ORDER[lo]], highest = lowest;
  for (uint32_t i = lo + 1; i < hi; ++i) {
    const int32_t x = X[c.ORDER[i]];
    lowest = std::min(lowest, x);
    highest = std::max(highest, x);
    if (NAME[c.ORDER[i - 1]] >= NAME[c.ORDER[i]]) return false;
  }
  const int64_t span = int64_t{highest} - lowest;
  if (span >= 4 * int64_t{hi - lo} || span >= int64_t{c.MAXF}) return false;
  int32_t* start = c.FMARK;
  std::fill(start, start + span + 1, 0);
  for (uint32_t i = lo; i < hi; ++i) ++start[X[c.ORDER[i]] - lowest];
  int32_t at = static_cast<int32_t>(lo);
  for (int64_t k = 0; k <= span; ++k) {
    const int32_t count = start[k];
    start[k] = at;
    at += count;
  }
  std::copy(c.ORDER + lo, c.ORDER + hi, c.GROUP + lo);
  for (uint32_t i = hi; i-- > lo;) {
    const int p = c.GROUP[i];
    c.ORDER[start[X[p] - lowest]++] = p;
  }
  return true;
}

// Sorts ORDER[lo..hi-1] (0-based, hi exclusive).  Keys are distinct, so the
// result is unique: by counting when CountSort_X applies, else in place.
void Sort_X(CH3D_Context& c, uint32_t lo, uint32_t hi) {
  if (CountSort_X(c, lo, hi)) return;
  const int32_t* X = c.X;
  const uint32_t* NAME = c.NAME;
  std::sort(c.ORDER + lo, c.ORDER + hi, [X, NAME](int p, int q) {
    if (X[p] != X[q]) return X[p] < X[q];
    return NAME[p] > NAME[q];
  });
}

void Sort_NAME(CH3D_Context& c, uint32_t lo, uint32_t hi) {
  const uint32_t* NAME = c.NAME;
  std::sort(c.ORDER + lo, c.ORDER + hi,
            [NAME](int p, int q) { return NAME[p] < NAME[q]; });
}

template <class A>
int Orientation(const CH3D_Context& c, int p0, int p1, int p2, int p3) {
  const int q[4] = {p0, p1, p2, p3};
  return A::Orient3(q, c.X, c.Y, c.Z, c.NAME);
}

// The five-point case: which faces of the tetrahedron P0..P3 the last point
// in x order sees decides the whole hull.
template <class A>
void CH5P(CH3D_Context& c) {
  const int* P = c.ORDER;
  const int q = Orientation<A>(c, P[0], P[1], P[2], P[3]);
  int mask = 0;
  for (int t = 0; t < 4; ++t) {
    const int m = Orientation<A>(c, P[CW_V_T[t][0]], P[CW_V_T[t][1]],
                              P[CW_V_T[t][2]], P[4]);
    if (m == q) mask |= 1 << t;
  }
  const bool right = q > 0;
  const int all[5] = {P[0], P[1], P[2], P[3], P[4]};
  const Row* table = nullptr;
  switch (mask) {
    case 0x2: table = right ? R_2 : L_2; break;
    case 0x4: table = right ? R_4 : L_4; break;
    case 0x5: table = right ? R_5 : L_5; break;
    case 0x6: table = right ? R_6 : L_6; break;
    case 0x8: table = right ? R_8 : L_8; break;
    case 0x9: table = right ? R_9 : L_9; break;
    case 0xa: table = right ? R_a : L_a; break;
    case 0xc: table = right ? R_c : L_c; break;
    case 0x7: {
      const int v[4] = {P[0], P[4], P[2], P[3]};
      SetTetrahedron(c, v, right);
      return;
    }
    case 0xd: {
      const int v[4] = {P[0], P[1], P[4], P[3]};
      SetTetrahedron(c, v, right);
      return;
    }
    case 0xe: {
      const int v[4] = {P[0], P[1], P[2], P[4]};
      SetTetrahedron(c, v, right);
      return;
    }
    default:
      Error(right ? "unexpected right-handed system in CH5P."
                  : "unexpected left-handed system in CH5P.");
  }
  SetBipyramid(c, all, table);
}

// ---------------------------------------------------------------------------
// Merge of two hulls.

int Other(const CH3D_Context& c, int e, int v) {
  return c.V1[e] == v ? c.V2[e] : c.V1[e];
}
int CcwNext(const CH3D_Context& c, int e, int v) {
  return c.V1[e] == v ? c.W2[e] : c.W4[e];
}
int CwNext(const CH3D_Context& c, int e, int v) {
  return c.V1[e] == v ? c.W1[e] : c.W3[e];
}
// The face between e and its counter-clockwise successor about v.
int FaceAfter(const CH3D_Context& c, int e, int v) {
  return c.V1[e] == v ? c.F2[e] : c.F1[e];
}
// The face between e and its clockwise successor about v.
int FaceBefore(const CH3D_Context& c, int e, int v) {
  return c.V1[e] == v ? c.F1[e] : c.F2[e];
}

// The vertices of face f, counter-clockwise seen from outside.
void FaceVertices(const CH3D_Context& c, int f, int P[3]) {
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
void FaceEdges(const CH3D_Context& c, int f, int E[3]) {
  E[0] = c.FEDGE[f];
  for (int i = 1; i < 3; ++i)
    E[i] = c.F1[E[i - 1]] == f ? c.W1[E[i - 1]] : c.W3[E[i - 1]];
}

// +1 when the outward normal of face f points towards larger z (perturbed),
// with the answer kept in FMARK.  A face's vertices never change while it
// lives, and every face cell a merge works on got its mark when it was
// written (0 by Set and for band faces), so 0 means "not asked yet".  The
// kept answers are 3 (+1) and 4 (-1): the deletion reads only the mark 2,
// which no living face carries.  Only an answer not kept yet needs the
// corners: corners(P) writes them counter-clockwise seen from outside,
// starting anywhere (a rotation changes no orientation sign).
template <class A, class Corners>
int UpwardKept(CH3D_Context& c, int f, Corners corners) {
  const int32_t m = c.FMARK[f];
  if (m == 3) return 1;
  if (m == 4) return -1;
  int P[3];
  corners(P);
  const int u = A::Orient2(P[0], P[1], P[2], c.X, c.Y, c.NAME);
  c.FMARK[f] = u == 1 ? 3 : 4;
  return u;
}

// Traces the silhouette of the hull in the XY projection from `start`,
// writing SNEXT (clockwise) and SPREV, and returns the silhouette vertex of
// largest x (of equal x, the smaller key).
template <class A>
int SHADOW(CH3D_Context& c, int start) {
  int v = start;
  int best = start;
  for (;;) {
    const int e0 = c.VEDGE[v];
    int e = e0;
    // About v, the face between two neighbouring edges has v and their far
    // ends as its corners.
    int prev = UpwardKept<A>(c, FaceBefore(c, e0, v), [&](int P[3]) {
      P[0] = v;
      P[1] = Other(c, CwNext(c, e0, v), v);
      P[2] = Other(c, e0, v);
    });
    for (;;) {
      const int cur = UpwardKept<A>(c, FaceAfter(c, e, v), [&](int P[3]) {
        P[0] = v;
        P[1] = Other(c, e, v);
        P[2] = Other(c, CcwNext(c, e, v), v);
      });
      if (prev == 1 && cur == -1) break;
      e = CcwNext(c, e, v);
      if (e == e0) Error("no silhouette edge in SHADOW.");
      prev = cur;
    }
    const int w = Other(c, e, v);
    c.SNEXT[v] = w;
    c.SPREV[w] = v;
    if (c.X[w] > c.X[best] || (c.X[w] == c.X[best] && c.NAME[w] < c.NAME[best]))
      best = w;
    if (w == start) return best;
    v = w;
  }
}

// True when every edge about u has been deleted.
bool Isolated(const CH3D_Context& c, int u) {
  const int s = c.VEDGE[u];
  int e = s;
  do {
    if (c.EMARK[e] != 2) return false;
    e = CcwNext(c, e, u);
  } while (e != s);
  return true;
}

// Takes out of the vertex ring the vertices that the deletion left without
// edges, the ring being read from u0 on.  The result is that of unlinking
// them one by one in ring order from u0, the links they keep included, but
// only the ends of the deleted edges (ESTACK[0..ietop-1]) are looked at:
// every such vertex has its VEDGE among them.
//
// Unlinking a run of neighbours in ring order leaves each of them with the
// vertex before the run as its VPREV and its own VNEXT.  Only a run that
// u0 cuts (u0 and the vertex before it both go) is unlinked in two parts:
// u0 and those after it first, each keeping the vertex before u0 as its
// VPREV, the rest last, that vertex then keeping the vertex after the run.
// Until its run is unlinked, a gone vertex carries its VEDGE complemented.
void UnlinkIsolated(CH3D_Context& c, int ietop, int u0) {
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
}

// Removes the region of an old hull that contains face f0 and lies behind
// the band (it is bounded by seam edges, marked 3), the vertices left
// without edges (with v not -1: every vertex of v's ring but v), and gives
// the cells back to the free lists.
void Delete(CH3D_Context& c, int f0, int v) {
  int iftop = 0, ietop = 0;
  c.FSTACK[iftop++] = f0;
  c.FMARK[f0] = 2;
  for (int k = 0; k < iftop; ++k) {
    const int f = c.FSTACK[k];
    int E[3];
    FaceEdges(c, f, E);
    for (int i = 0; i < 3; ++i) {
      const int e = E[i];
      if (c.EMARK[e] != 0) continue;
      if (static_cast<uint32_t>(ietop) >= c.MAXE) Error("edge stack overflow.");
      c.ESTACK[ietop++] = e;
      c.EMARK[e] = 2;
      const int h = c.F1[e] == f ? c.F2[e] : c.F1[e];
      if (c.FMARK[h] != 2) {
        if (static_cast<uint32_t>(iftop) >= c.MAXF) Error("face stack overflow.");
        c.FSTACK[iftop++] = h;
        c.FMARK[h] = 2;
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

// The seam candidate about v as seen from the point `from`: walking from
// `start` clockwise (left hull) or counter-clockwise (right hull), the
// first edge whose face behind it in the walk is visible from `from` and
// whose face ahead of it is not.
//
// `last` holds the visibility the walk of the step before found ahead of
// its result.  After an advance on this side the walk starts at that edge
// about its other end, where that face lies behind it: with the same point
// seen from, the answer is known.  (The old hulls' faces do not change
// while the band is built.)
struct LastVisibility {
  int face = -1, from = -1, value = 0;
};

template <class A>
int HorizonEdge(const CH3D_Context& c, int start, int v, int from,
                bool clockwise, LastVisibility& last) {
  // About v, the face between two neighbouring edges has v and their far
  // ends as its corners, so the walk reads one new far end per step
  // instead of the corners of each face.
  int e = start;
  int o = Other(c, e, v);
  const int f0 = clockwise ? FaceAfter(c, e, v) : FaceBefore(c, e, v);
  int vb;
  if (f0 == last.face && from == last.from) {
    vb = last.value;
  } else if (clockwise) {
    vb = Orientation<A>(c, v, o, Other(c, CcwNext(c, e, v), v), from);
  } else {
    vb = Orientation<A>(c, v, Other(c, CwNext(c, e, v), v), o, from);
  }
  for (;;) {
    const int n = clockwise ? CwNext(c, e, v) : CcwNext(c, e, v);
    const int on = Other(c, n, v);
    const int va = clockwise ? Orientation<A>(c, v, on, o, from)
                             : Orientation<A>(c, v, o, on, from);
    if (vb == 1 && va == -1) {
      last = {clockwise ? FaceBefore(c, e, v) : FaceAfter(c, e, v), from, va};
      return e;
    }
    e = n;
    o = on;
    if (e == start)
      Error(clockwise ? "no silhouette edge on left hull."
                      : "no silhouette edge on right hull.");
    vb = va;
  }
}

// Merges the hull whose first vertex is a with the hull whose first vertex
// is b; every point of a's hull precedes every point of b's in sort order.
//
// Marks.  A merge needs every edge of both hulls marked 0 at its start and
// every face marked 0, 3 or 4 (the deletion tests faces for 2 only; 3 and 4
// keep a face's upward answer, see UpwardKept).  Instead of clearing both
// hulls at every merge, each hull keeps that state between merges: base
// hulls are written with marks 0, band faces get 0 as they are taken, and a
// merge gives its band and seam edges 0 again once the seam is repaired (its
// other marks sit on deleted cells, which go back to the free lists).  Cells
// taken from the free lists later get their marks anew.
template <class A>
void MERGCH(CH3D_Context& c, int a, int b) {
  const int32_t* X = c.X;
  const int32_t* Y = c.Y;
  const uint32_t* NAME = c.NAME;

  // Bridge: the common tangent of the two XY silhouettes on the side of
  // larger y.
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
  const int L0 = L, R0 = R;

  // The band: gift wrapping from the bridge edge around both hulls.
  const int bridge = TakeEdge(c);
  c.EMARK[bridge] = 1;
  c.V1[bridge] = L0;
  c.V2[bridge] = R0;
  int p = bridge;
  int sL = c.VEDGE[L0];
  int sR = c.VEDGE[R0];
  LastVisibility lastLeft, lastRight;
  for (;;) {
    const int eL = HorizonEdge<A>(c, sL, L, R, true, lastLeft);
    const int eR = HorizonEdge<A>(c, sR, R, L, false, lastRight);
    const int Lp = Other(c, eL, L);
    const int Rp = Other(c, eR, R);
    const bool left = Orientation<A>(c, R, L, Rp, Lp) == 1;
    if (left) {
      c.EMARK[eL] = 3;
      L = Lp;
    } else {
      c.EMARK[eR] = 3;
      R = Rp;
    }
    const int f = TakeFace(c);
    c.FMARK[f] = 0;
    int n;
    if (L == L0 && R == R0) {
      n = bridge;
    } else {
      n = TakeEdge(c);
      c.EMARK[n] = 1;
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
    if (n == bridge) break;
    p = n;
    sL = eL;
    sR = eR;
  }

  // What the band hides.  With no advance on a side, its bridge vertex is
  // all that remains of that hull.
  int P = c.W1[bridge];
  while (P != bridge && c.EMARK[P] != 3) P = c.W1[P];
  if (P == bridge)
    Delete(c, c.F1[c.VEDGE[L0]], L0);
  else
    Delete(c, FaceAfter(c, P, L0), -1);
  P = c.W4[bridge];
  while (P != bridge && c.EMARK[P] != 3) P = c.W4[P];
  if (P == bridge)
    Delete(c, c.F1[c.VEDGE[R0]], R0);
  else
    Delete(c, FaceBefore(c, P, R0), -1);

  // Seam repair: each seam edge takes the band triangle in place of its
  // deleted face.
  int e = bridge;
  do {
    c.VEDGE[c.V2[e]] = e;
    c.VEDGE[c.V1[e]] = e;
    const int f = c.F1[e];
    int n, s;
    if (c.EMARK[c.W1[e]] == 1) {
      n = c.W1[e];
      s = c.W4[e];
      if (c.V1[s] == c.V2[e]) {
        c.W1[s] = e;
        c.W4[s] = n;
        c.F1[s] = f;
      } else {
        c.W3[s] = e;
        c.W2[s] = n;
        c.F2[s] = f;
      }
    } else {
      s = c.W1[e];
      n = c.W4[e];
      if (c.V1[s] == c.V1[e]) {
        c.W2[s] = e;
        c.W3[s] = n;
        c.F2[s] = f;
      } else {
        c.W4[s] = e;
        c.W1[s] = n;
        c.F1[s] = f;
      }
    }
    // The merged hull's edges leave with mark 0 (see MERGCH); the bridge
    // keeps its 1 until the last step has tested it.
    c.EMARK[s] = 0;
    if (e != bridge) c.EMARK[e] = 0;
    e = n;
  } while (e != bridge);
  c.EMARK[bridge] = 0;

  const int x = c.VNEXT[L0], y = c.VNEXT[R0];
  c.VNEXT[L0] = y;
  c.VPREV[y] = L0;
  c.VNEXT[R0] = x;
  c.VPREV[x] = R0;
}

// ---------------------------------------------------------------------------
// Output lists.

// Appends to list the cells 0..n-1 of class 3, then 2, then 1; returns the
// count of class 3 and sets *all to the total.  Then rewrites the marks as
// positions (-1 for cells not listed) and pads the list with -1.
uint32_t ListByClass(int32_t* marks, int32_t* list, uint32_t n, uint32_t* all) {
  // Marks are 0 to 3.  One pass counts the classes, a second one puts each
  // cell at the next place of its class and turns its mark into it.
  uint32_t size[4] = {0, 0, 0, 0};
  for (uint32_t i = 0; i < n; ++i) ++size[marks[i] & 3];
  uint32_t next[4] = {0, size[3] + size[2], size[3], 0};
  const uint32_t count = size[3] + size[2] + size[1];
  for (uint32_t i = 0; i < n; ++i) {
    const int32_t cls = marks[i] & 3;
    if (cls == 0) {
      marks[i] = -1;
      continue;
    }
    const uint32_t j = next[cls]++;
    list[j] = static_cast<int32_t>(i);
    marks[i] = static_cast<int32_t>(j);
  }
  std::fill(list + count, list + n, -1);
  *all = count;
  return size[3];
}

template <class A>
void BuildLists(CH3D_Context& c, int start) {
  int32_t* vmark = c.GROUP;
  std::fill(vmark, vmark + c.MAXV, 0);
  int u = start;
  do {
    vmark[u] = 1;
    u = c.VNEXT[u];
  } while (u != start);

  std::fill(c.EMARK, c.EMARK + c.MAXE, 1);
  for (int e = c.IEFREE; e >= 0; e = c.V1[e]) c.EMARK[e] = 0;
  std::fill(c.FMARK, c.FMARK + c.MAXF, 1);
  for (int f = c.IFFREE; f >= 0; f = c.FEDGE[f]) c.FMARK[f] = 0;

  for (uint32_t fu = 0; fu < c.MAXF; ++fu) {
    const int f = static_cast<int>(fu);
    if (c.FMARK[f] != 1) continue;
    int P[3];
    FaceVertices(c, f, P);
    if (A::Exact2(P[0], P[1], P[2], c.X, c.Y) == 0 &&
        A::Exact2(P[0], P[1], P[2], c.Z, c.X) == 0 &&
        A::Exact2(P[0], P[1], P[2], c.Y, c.Z) == 0)
      continue;
    c.FMARK[f] = 3;
    for (int i = 0; i < 3; ++i) vmark[P[i]] |= 2;
    int E[3];
    FaceEdges(c, f, E);
    for (int i = 0; i < 3; ++i) c.EMARK[E[i]] |= 2;
  }

  c.NOFV = ListByClass(c.GROUP, c.ORDER, c.MAXV, &c.NALLV);
  c.NOFE = ListByClass(c.EMARK, c.ESTACK, c.MAXE, &c.NALLE);
  c.NOFF = ListByClass(c.FMARK, c.FSTACK, c.MAXF, &c.NALLF);
}

}  // namespace

// ---------------------------------------------------------------------------
// Public interface.

namespace {

// Cell capacities per point.  While a merge builds its band, both old hulls
// are still whole, and every band triangle is a face of the merged hull:
// with N points at most (2N - 4) + (2N - 4) faces and (3N - 6) + (2N - 4)
// edges are in use at once.  The band can be that long when an old hull is
// wrapped along a path of its edges (each such edge then borders two band
// triangles), as with many collinear points, so three faces and four edges
// per point are not enough.
constexpr uint32_t kFacesPerPoint = 4;
constexpr uint32_t kEdgesPerPoint = 5;

}  // namespace

CH3D_Context* InitCH3D(uint32_t MAXV) {
  if (MAXV < 4 || 57ull * MAXV > 1073741823ull)
    Error("no applicable memory for CH3D.");
  CH3D_Context* c =
      static_cast<CH3D_Context*>(std::malloc(sizeof(CH3D_Context)));
  if (c == nullptr) Error("no applicable memory for CH3D.");
  const size_t n = MAXV;
  c->X = static_cast<int32_t*>(std::malloc(n * sizeof(int32_t)));
  if (c->X == nullptr) Error("no applicable memory for CH3D.");
  c->Y = static_cast<int32_t*>(std::malloc(n * sizeof(int32_t)));
  if (c->Y == nullptr) Error("no applicable memory for CH3D.");
  c->Z = static_cast<int32_t*>(std::malloc(n * sizeof(int32_t)));
  if (c->Z == nullptr) Error("no applicable memory for CH3D.");
  const size_t blockUnits = 2 + kFacesPerPoint + 8 * kEdgesPerPoint + 6 +
                            2 * kEdgesPerPoint + 2 * kFacesPerPoint;
  int32_t* block =
      static_cast<int32_t*>(std::malloc(blockUnits * n * sizeof(int32_t)));
  if (block == nullptr) Error("no applicable memory for CH3D.");

  c->MAXV = MAXV;
  c->MAXF = kFacesPerPoint * MAXV;
  c->MAXE = kEdgesPerPoint * MAXV;
  int32_t* next = block;
  auto carve = [&next, n](size_t units) {
    int32_t* p = next;
    next += units * n;
    return p;
  };
  c->NAME = reinterpret_cast<uint32_t*>(carve(1));
  c->VEDGE = carve(1);
  c->FEDGE = carve(kFacesPerPoint);
  c->V1 = carve(kEdgesPerPoint);
  c->V2 = carve(kEdgesPerPoint);
  c->F1 = carve(kEdgesPerPoint);
  c->F2 = carve(kEdgesPerPoint);
  c->W1 = carve(kEdgesPerPoint);
  c->W2 = carve(kEdgesPerPoint);
  c->W3 = carve(kEdgesPerPoint);
  c->W4 = carve(kEdgesPerPoint);
  c->GROUP = carve(1);
  c->ORDER = carve(1);
  c->VNEXT = carve(1);
  c->VPREV = carve(1);
  c->SNEXT = carve(1);
  c->SPREV = carve(1);
  c->EMARK = carve(kEdgesPerPoint);
  c->ESTACK = carve(kEdgesPerPoint);
  c->FMARK = carve(kFacesPerPoint);
  c->FSTACK = carve(kFacesPerPoint);
  return c;
}

void TermCH3D(CH3D_Context* ctx) {
  // NAME is the start of the one block of engine arrays.
  std::free(ctx->NAME);
  std::free(ctx->Z);
  std::free(ctx->Y);
  std::free(ctx->X);
  std::free(ctx);
}

namespace {

// The construction after the sort and the free lists: the five-point case,
// or base hulls of four and three points merged pairwise; then the lists.
template <class A>
void BuildHull(CH3D_Context& c, uint32_t NOFP) {
  if (NOFP == 5) {
    CH5P<A>(c);
    BuildLists<A>(c, c.ORDER[0]);
    return;
  }

  const uint32_t g3 = (4 - NOFP % 4) % 4;
  const uint32_t g4 = (NOFP - 3 * g3) / 4;
  for (uint32_t k = 0; k < g4; ++k) {
    const int* p = c.ORDER + 4 * k;
    const int v[4] = {p[0], p[1], p[2], p[3]};
    SetTetrahedron(c, v, Orientation<A>(c, v[0], v[1], v[2], v[3]) > 0);
    c.GROUP[k] = v[0];
  }
  for (uint32_t j = 0; j < g3; ++j) {
    const int* p = c.ORDER + 4 * g4 + 3 * j;
    const int v[3] = {p[0], p[1], p[2]};
    int faces[2], edges[3];
    Set(c, 3, v, 2, faces, 3, edges, DIHED);
    c.GROUP[g4 + j] = v[0];
  }

  // Balanced bottom-up merging; an odd last hull is carried to the next pass.
  uint32_t m = g4 + g3;
  while (m > 1) {
    for (uint32_t k = 1; k < m; k += 2) {
      MERGCH<A>(c, c.GROUP[k - 1], c.GROUP[k]);
      c.GROUP[(k - 1) / 2] = c.GROUP[k - 1];
    }
    if (m % 2 == 1) {
      c.GROUP[(m - 1) / 2] = c.GROUP[m - 1];
      m = (m - 1) / 2 + 1;
    } else {
      m = m / 2;
    }
  }
  BuildLists<A>(c, c.GROUP[0]);
}

// BuildHull in a native arithmetic, reading the keys as CH3D set them.
template <template <class> class Native>
void BuildHullKeyed(CH3D_Context& c, uint32_t NOFP, int NAMED) {
  if (NAMED == 0)
    BuildHull<Native<IndexKeys>>(c, NOFP);
  else
    BuildHull<Native<NamedKeys>>(c, NOFP);
}

}  // namespace

void ch3d_internal::CH3DWith(CH3D_Context* ctx, uint32_t NOFP, int NAMED,
                             Arithmetic arithmetic) {
  CH3D_Context& c = *ctx;
  if (NOFP <= 3 || NOFP > c.MAXV) Error("bad number of points.");
  for (uint32_t i = 0; i < NOFP; ++i) c.ORDER[i] = static_cast<int32_t>(i);
  if (NAMED != 0) {
    Sort_NAME(c, 0, NOFP);
    for (uint32_t i = 1; i < NOFP; ++i)
      if (c.NAME[c.ORDER[i - 1]] == c.NAME[c.ORDER[i]])
        Error("bad value of \"NAME\".");
  } else {
    for (uint32_t i = 0; i < NOFP; ++i) c.NAME[i] = i;
  }

  Sort_X(c, 0, NOFP);
  std::iota(c.FEDGE, c.FEDGE + (c.MAXF - 1), 1);
  c.FEDGE[c.MAXF - 1] = -1;
  c.IFFREE = 0;
  std::iota(c.V1, c.V1 + (c.MAXE - 1), 1);
  c.V1[c.MAXE - 1] = -1;
  c.IEFREE = 0;

  if (arithmetic == Arithmetic::Automatic)
    arithmetic = FitsNarrow(c.X, c.Y, c.Z, NOFP) ? Arithmetic::Narrow
                                                 : Arithmetic::Wide;
  switch (arithmetic) {
    case Arithmetic::Narrow: BuildHullKeyed<NarrowArithmetic>(c, NOFP, NAMED); break;
    case Arithmetic::Wide: BuildHullKeyed<WideArithmetic>(c, NOFP, NAMED); break;
    default: BuildHull<BytesArithmetic>(c, NOFP); break;
  }
}

void CH3D(CH3D_Context* ctx, uint32_t NOFP, int NAMED) {
  ch3d_internal::CH3DWith(ctx, NOFP, NAMED, ch3d_internal::Arithmetic::Automatic);
}

void CH3D_f2p(const CH3D_Context* ctx, int k, int P[3]) {
  FaceVertices(*ctx, ctx->FLIST[k], P);
}

void CH3D_e2p(const CH3D_Context* ctx, int k, int P[2]) {
  const int e = ctx->ELIST[k];
  P[0] = ctx->V1[e];
  P[1] = ctx->V2[e];
}

void CH3D_f2e(const CH3D_Context* ctx, int k, int E[3]) {
  FaceEdges(*ctx, ctx->FLIST[k], E);
}

int CH3D_TL(int a, int b, int c, const int32_t* P, const int32_t* Q,
            const uint32_t* NAME) {
  if (NAME == nullptr) return JSD1SS(a, b, c, P, Q);
  return ITLEFT(a, b, c, P, Q, NAME);
}

int CH3D_OR(const int q[4], const int32_t* X, const int32_t* Y,
            const int32_t* Z, const uint32_t* NAME) {
  if (NAME == nullptr) return ch3d_internal::JD1SSS(q, X, Y, Z);
  return JORSSS(q, X, Y, Z, NAME);
}
