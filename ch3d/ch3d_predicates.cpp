// The engine's exact orientation signs on fixed-width byte integers (the
// reference, exact for any int32 input without a wider type), their
// perturbation, and the public orientation tests.  The native-integer
// signs the engine builds hulls with are inline in ch3d_predicates.h.
#include <algorithm>
#include <cstring>

#include "ch3d.h"
#include "ch3d_predicates.h"

namespace ch3d_internal {
namespace {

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

}  // namespace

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

bool FitsNarrow(const int32_t* X, const int32_t* Y, const int32_t* Z,
                uint32_t n) {
  for (const int32_t* A : {X, Y, Z}) {
    const auto mm = std::minmax_element(A, A + n);
    if (int64_t{*mm.second} - *mm.first > kNarrowSpan) return false;
  }
  return true;
}

}  // namespace ch3d_internal

int CH3D_TL(int a, int b, int c, const int32_t* P, const int32_t* Q,
            const uint32_t* NAME) {
  if (NAME == nullptr) return ch3d_internal::JSD1SS(a, b, c, P, Q);
  return ch3d_internal::ITLEFT(a, b, c, P, Q, NAME);
}

int CH3D_OR(const int q[4], const int32_t* X, const int32_t* Y,
            const int32_t* Z, const uint32_t* NAME) {
  if (NAME == nullptr) return ch3d_internal::JD1SSS(q, X, Y, Z);
  return ch3d_internal::JORSSS(q, X, Y, Z, NAME);
}
