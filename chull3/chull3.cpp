// CHULL3: exact 3D convex hull by divide and conquer.  The points are sorted
// by x, split into groups of four and three, and the partial hulls are
// merged pairwise by wrapping a band of triangles around each pair.  Every
// orientation is decided exactly and ties are broken by a fixed symbolic
// perturbation ordered by the points' keys, so no case is ever degenerate.
#include "chull3_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {

constexpr int kDigitBase = 1 << 30;   // base of a multi-word digit
constexpr int kHalfBase = 1 << 15;    // base of a half digit
constexpr int kVirtualHeight = 100;   // height of the merge's virtual point

// Writes v right-aligned in w columns, or w asterisks when it needs more.
void PutField(int v, int w) {
  char digits[16];
  int n = std::snprintf(digits, sizeof digits, "%d", v);
  if (n > w) {
    for (int k = 0; k < w; ++k) std::fputc('*', stderr);
  } else {
    std::fprintf(stderr, "%*d", w, v);
  }
}

[[noreturn]] void Quit() {
  std::fflush(stderr);
  std::exit(1);
}

[[noreturn]] void FailLine(const char* line) {
  std::fprintf(stderr, "%s\n", line);
  Quit();
}

// Two lines, the second a text followed by one or more numbers in fields.
[[noreturn]] void FailNumbers(const char* line1, const char* text, int width,
                              const int* values, int count) {
  std::fprintf(stderr, "%s\n%s", line1, text);
  for (int k = 0; k < count; ++k) PutField(values[k], width);
  std::fputc('\n', stderr);
  Quit();
}

[[noreturn]] void FailSizes(const char* line1, int na, int nb) {
  std::fprintf(stderr, "%s\n  LONGA: ", line1);
  PutField(na, 3);
  std::fputs(" words,    LONGB: ", stderr);
  PutField(nb, 3);
  std::fputs(" words\n", stderr);
  Quit();
}

int Sign(int v) { return (v > 0) - (v < 0); }

bool OutOfRange(int c) { return c > CHULL3_MAX_COORD || c < -CHULL3_MAX_COORD; }

// The other end of edge h from vertex v.
int OtherEnd(int v, int h, const CHULL3_Cells& S) {
  return S.V1(h) == v ? S.V2(h) : S.V1(h);
}
// Counter-clockwise and clockwise successors of h about v.
int CcwNext(int v, int h, const CHULL3_Cells& S) {
  return S.V1(h) == v ? S.W2(h) : S.W4(h);
}
int CwNext(int v, int h, const CHULL3_Cells& S) {
  return S.V1(h) == v ? S.W1(h) : S.W3(h);
}
// The faces after and before h, walking counter-clockwise about v.
int FaceAfter(int v, int h, const CHULL3_Cells& S) {
  return S.V1(h) == v ? S.F2(h) : S.F1(h);
}
int FaceBefore(int v, int h, const CHULL3_Cells& S) {
  return S.V1(h) == v ? S.F1(h) : S.F2(h);
}

}  // namespace

// ---------------------------------------------------------------------------
// Multi-word arithmetic.

void LTRANS(int I, CHULL3_Vec L, int N) {
  if (N <= 3) {
    std::fputs("Error in LTRANS: N should be greater than 3.\nPresent N is",
               stderr);
    PutField(N, 3);
    std::fputc('\n', stderr);
    return;
  }
  L(1) = N;
  L(2) = Sign(I);
  unsigned a = I < 0 ? 0u - static_cast<unsigned>(I) : static_cast<unsigned>(I);
  L(3) = static_cast<int>(a % kDigitBase);
  L(4) = static_cast<int>(a / kDigitBase);
  for (int k = 5; k <= N; ++k) L(k) = 0;
}

float FLOATL(CHULL3_Vec L) {
  float sum = 0.0f, scale = 1.0f;
  for (int k = 3; k <= L(1); ++k) {
    sum += static_cast<float>(L(k)) * scale;
    scale *= static_cast<float>(kDigitBase);
  }
  return static_cast<float>(L(2)) * sum;
}

void LTRANF(float A, CHULL3_Vec L, int N) {
  double rest = std::trunc(std::fabs(static_cast<double>(A)));
  L(1) = N;
  L(2) = A > 0 ? 1 : A < 0 ? -1 : 0;
  for (int k = 3; k <= N; ++k) {
    double digit = std::fmod(rest, kDigitBase);
    L(k) = static_cast<int>(digit);
    rest = (rest - digit) / kDigitBase;
  }
  if (rest != 0 || !std::isfinite(A)) {
    std::fprintf(stderr, "Error in LTRANF: A is too large.\n A, N =%30.15E", static_cast<double>(A));
    PutField(N, 3);
    std::fputc('\n', stderr);
    Quit();
  }
}

void EXADD(CHULL3_Vec A, CHULL3_Vec B, CHULL3_Vec C) {
  if (A(1) != B(1))
    FailSizes(" Error in EXADD: The integer sizes do not match.", A(1), B(1));
  const int n = A(1);
  C(1) = n;
  if (A(2) == 0) {
    for (int k = 2; k <= n; ++k) C(k) = B(k);
  } else if (B(2) == 0) {
    for (int k = 2; k <= n; ++k) C(k) = A(k);
  } else if (A(2) == B(2)) {
    C(2) = A(2);
    int carry = 0;
    for (int k = 3; k <= n; ++k) {
      int s = A(k) + B(k) + carry;
      C(k) = s % kDigitBase;
      carry = s / kDigitBase;
    }
  } else {
    int top = n;
    while (top >= 3 && A(top) == B(top)) --top;
    if (top < 3) {
      for (int k = 2; k <= n; ++k) C(k) = 0;
      return;
    }
    CHULL3_Vec G = A(top) > B(top) ? A : B;
    CHULL3_Vec H = A(top) > B(top) ? B : A;
    C(2) = G(2);
    int borrow = 0;
    for (int k = 3; k <= n; ++k) {
      int d = G(k) - H(k) - borrow;
      if (d < 0) {
        d += kDigitBase;
        borrow = 1;
      } else {
        borrow = 0;
      }
      C(k) = d;
    }
  }
}

void EXSUB(CHULL3_Vec A, CHULL3_Vec B, CHULL3_Vec C) {
  if (B(2) == 0) {
    for (int k = 1; k <= A(1); ++k) C(k) = A(k);
    return;
  }
  B(2) = -B(2);
  EXADD(A, B, C);
  B(2) = -B(2);
}

int LHALF(CHULL3_Vec L, int I) {
  int k = (I + 1) / 2;
  if (k <= 0 || k > L(1) - 2) {
    std::fputs(" Error in LHALF: Integer I is out of range. I = ", stderr);
    PutField(I, 5);
    std::fputc('\n', stderr);
    Quit();
  }
  return I % 2 != 0 ? L(k + 2) % kHalfBase : L(k + 2) / kHalfBase;
}

void EXMULT(CHULL3_Vec A, CHULL3_Vec B, CHULL3_Vec C) {
  if (B(1) != A(1))
    FailSizes(" Error in EXMULT: The integer sizes do not match.", A(1), B(1));
  const int n = A(1);
  C(1) = n;
  C(2) = A(2) * B(2);
  if (C(2) == 0) {
    for (int k = 3; k <= n; ++k) C(k) = 0;
    return;
  }
  const int m = 2 * (n - 2);
  int carry = 0;
  for (int i = 1; i <= m; ++i) {
    int s = carry;
    int q = 0;
    for (int j = 1; j <= i; ++j) {
      s += LHALF(A, j) * LHALF(B, i - j + 1);
      if (s > kDigitBase - 1) {
        s -= kDigitBase;
        ++q;
      }
    }
    int h = s % kHalfBase;
    carry = q * kHalfBase + s / kHalfBase;
    if (i % 2 != 0)
      C((i + 1) / 2 + 2) = h;
    else
      C(i / 2 + 2) += h * kHalfBase;
  }
}

// ---------------------------------------------------------------------------
// Exact signs.

int ISD1S(int A1, int A2) { return (A2 > A1) - (A2 < A1); }

int JSD1S(const int IJ[2], CHULL3_Vec P) { return Sign(P(IJ[1]) - P(IJ[0])); }

// The exact signs are formed in native integers: with every coordinate
// difference below 2^29 a 2 x 2 orientation stays below 2^59 and a 3 x 3
// determinant below 2^90, so 64- and 128-bit arithmetic gives the same exact
// values as the multi-word routines above, at a fraction of the cost on the
// massively degenerate voxel-corner sets that reach these paths constantly.
int ISD1SS(const int A[3], const int B[3]) {
  const int64_t t = int64_t{A[1] - A[0]} * (B[2] - B[0]) - int64_t{A[2] - A[0]} * (B[1] - B[0]);
  return (t > 0) - (t < 0);
}

int JSD1SS(const int IJK[3], CHULL3_Vec P, CHULL3_Vec Q) {
  const int A[3] = {P(IJK[0]), P(IJK[1]), P(IJK[2])};
  const int B[3] = {Q(IJK[0]), Q(IJK[1]), Q(IJK[2])};
  return ISD1SS(A, B);
}

namespace {

// The nine coordinate differences of IP[1..3] from IP[0].
struct Differences {
  int x[3], y[3], z[3];
};

Differences Diff(const int IP[4], CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z) {
  Differences d;
  for (int k = 0; k < 3; ++k) {
    d.x[k] = X(IP[k + 1]) - X(IP[0]);
    d.y[k] = Y(IP[k + 1]) - Y(IP[0]);
    d.z[k] = Z(IP[k + 1]) - Z(IP[0]);
  }
  return d;
}

}  // namespace

int JD1SSS(const int IP[4], CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z) {
  const Differences d = Diff(IP, X, Y, Z);
  const int* x = d.x;
  const int* y = d.y;
  const int* z = d.z;
  using Wide = __int128;
  const Wide det = Wide{int64_t{y[1]} * z[2] - int64_t{y[2]} * z[1]} * x[0] +
                   Wide{int64_t{y[2]} * z[0] - int64_t{y[0]} * z[2]} * x[1] +
                   Wide{int64_t{y[0]} * z[1] - int64_t{y[1]} * z[0]} * x[2];
  return (det > 0) - (det < 0);
}

// ---------------------------------------------------------------------------
// Filter and perturbed predicates.

void SORTBN(int N, const int* IN, CHULL3_Vec KEY, int* OUT, int& IS) {
  for (int k = 0; k < N; ++k) OUT[k] = IN[k];
  IS = 1;
  for (int m = N - 1; m >= 1; --m) {
    for (int k = 1; k <= m; ++k) {
      if (KEY(OUT[k - 1]) > KEY(OUT[k])) {
        int t = OUT[k - 1];
        OUT[k - 1] = OUT[k];
        OUT[k] = t;
        IS = -IS;
      }
    }
  }
}

void SFILT(const int IP[4], CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z, int& IS) {
  const Differences d = Diff(IP, X, Y, Z);
  double x[3], y[3], z[3];
  for (int k = 0; k < 3; ++k) {
    x[k] = d.x[k];
    y[k] = d.y[k];
    z[k] = d.z[k];
  }
  const double t[6] = {x[0] * y[1] * z[2], x[1] * y[2] * z[0],
                       x[2] * y[0] * z[1], x[0] * y[2] * z[1],
                       x[1] * y[0] * z[2], x[2] * y[1] * z[0]};
  const double D = ((t[0] + t[1]) + t[2]) - t[5] - t[4] - t[3];
  double M = 1.0;
  for (double ti : t) {
    const double a = ti < 0 ? -ti : ti;
    M = a > M ? a : M;
  }
  if (std::fabs(D) <= static_cast<double>(1.0E-6f) * M)
    IS = 0;
  else
    IS = D > 0 ? 1 : -1;
}

namespace {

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

// Coordinate differences up to this magnitude keep every 3 x 3 determinant
// exact in 64 bits: each 2 x 2 minor is below 2 x 2^40, each of the three
// products of a minor and a difference below 2^61, and their sum below
// 3 x 2^61 < 2^63.  Voxel-corner points lie far inside it.
constexpr int kNarrowDiff = 1 << 20;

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

inline NarrowDet Expand(int x1, int x2, int x3, int y1, int y2, int y3, int z1,
                        int z2, int z3) {
  NarrowDet d;
  d.m1 = int64_t{y2} * z3 - int64_t{y3} * z2;
  d.m2 = int64_t{y3} * z1 - int64_t{y1} * z3;
  d.m3 = int64_t{y1} * z2 - int64_t{y2} * z1;
  d.det = d.m1 * x1 + d.m2 * x2 + d.m3 * x3;
  return d;
}

inline int SignOf(int64_t v) { return (v > 0) - (v < 0); }

// The differences of IP[1..3] from IP[0], expanded; narrow tells whether
// each is narrow, and only then is the expansion made.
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

// The orientation of the sorted points when neither the unsorted narrow
// determinant nor the leading term decided it.
[[gnu::noinline]] int Resolve(const int IP[4], CHULL3_Vec X, CHULL3_Vec Y,
                              CHULL3_Vec Z, CHULL3_Vec NAME, bool narrow) {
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

[[gnu::noinline]] int Orientation(const int IP[4], CHULL3_Vec X, CHULL3_Vec Y,
                                  CHULL3_Vec Z, CHULL3_Vec NAME) {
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

// The orientation of face f's plane against point p (+1: p outside).
inline int FaceSide(int f, int p, CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z,
                    CHULL3_Vec NAME, const CHULL3_Cells& S) {
  int q[4];
  VONF3(f, q, S);
  q[3] = p;
  return Orientation(q, X, Y, Z, NAME);
}

}  // namespace

int JORSSS(const int IP[4], CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z,
           CHULL3_Vec NAME) {
  return Orientation(IP, X, Y, Z, NAME);
}

bool ITLEFT(int I, int J, int K, CHULL3_Vec P, CHULL3_Vec Q, CHULL3_Vec NAME) {
  // The orientation changes sign with every exchange of two points, so
  // unless it is zero the sort's parity cancels and the points need no sort.
  const int t = Orient2(P(I), P(J), P(K), Q(I), Q(J), Q(K));
  if (t != 0) return t == 1;
  const int in[3] = {I, J, K};
  int o[3], s;
  SORTBN(3, in, NAME, o, s);
  const int pa[3] = {P(o[0]), P(o[1]), P(o[2])};
  const int qa[3] = {Q(o[0]), Q(o[1]), Q(o[2])};
  int r = ISD1SS(pa, qa);
  if (r == 0) r = -ISD1S(qa[1], qa[2]);
  if (r == 0) r = ISD1S(qa[0], qa[2]);
  if (r == 0) r = pa[2] > pa[1] ? 1 : -1;
  return r * s == 1;
}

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

int KNEWE(const CHULL3_Cells& S) {
  int e = S.IHULL(5);
  if (e == 0) FailLine("Error in KNEWE: No more edge cell.");
  S.IHULL(5) = S.V1(e);
  return e;
}

int KNEWF(const CHULL3_Cells& S) {
  int f = S.IHULL(4);
  if (f == 0) FailLine("Error in KNEWF: No more face cell.");
  S.IHULL(4) = S.FEDGE(f);
  return f;
}

void KEBACK(int e, const CHULL3_Cells& S) {
  S.V1(e) = S.IHULL(5);
  S.IHULL(5) = e;
}

void KFBACK(int f, const CHULL3_Cells& S) {
  S.FEDGE(f) = S.IHULL(4);
  S.IHULL(4) = f;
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

void EONF3(int f, int E[3], const CHULL3_Cells& S) {
  E[0] = S.FEDGE(f);
  E[1] = S.F1(E[0]) == f ? S.W1(E[0]) : S.W3(E[0]);
  E[2] = S.F1(E[1]) == f ? S.W1(E[1]) : S.W3(E[1]);
}

void CCLEAR(int IV, CHULL3_Vec VNEXT, CHULL3_Vec EMARK, CHULL3_Vec FMARK,
            const CHULL3_Cells& S) {
  int v = IV;
  do {
    const int start = S.VEDGE(v);
    int h = start;
    do {
      EMARK(h) = 0;
      FMARK(FaceAfter(v, h, S)) = 0;
      h = CcwNext(v, h, S);
    } while (h != start);
    v = VNEXT(v);
  } while (v != IV);
}

// ---------------------------------------------------------------------------
// Sort.

bool LARGER(int I, int J, CHULL3_Vec KEY, CHULL3_Vec NAME) {
  return KEY(I) > KEY(J) || (KEY(I) == KEY(J) && NAME(I) <= NAME(J));
}

void HPSORT(int N, CHULL3_Vec KEY, CHULL3_Vec NAME, CHULL3_Vec ORDER) {
  // Build a heap whose root is the largest element.
  for (int n = 1; n <= N; ++n) {
    ORDER(n) = n;
    int c = n;
    while (c > 1 && LARGER(ORDER(c), ORDER(c / 2), KEY, NAME)) {
      int t = ORDER(c);
      ORDER(c) = ORDER(c / 2);
      ORDER(c / 2) = t;
      c /= 2;
    }
  }
  // Move the root behind the shrinking heap, one element at a time.
  for (int m = N; m > 1; --m) {
    int t = ORDER(1);
    ORDER(1) = ORDER(m);
    ORDER(m) = t;
    const int size = m - 1;
    int i = 1;
    while (2 * i <= size) {
      int c = 2 * i;
      if (c + 1 <= size && LARGER(ORDER(c + 1), ORDER(c), KEY, NAME) &&
          !LARGER(ORDER(c), ORDER(c + 1), KEY, NAME))
        ++c;
      if (!LARGER(ORDER(c), ORDER(i), KEY, NAME) ||
          LARGER(ORDER(i), ORDER(c), KEY, NAME))
        break;
      t = ORDER(c);
      ORDER(c) = ORDER(i);
      ORDER(i) = t;
      i = c;
    }
  }
}

// ---------------------------------------------------------------------------
// Base hulls.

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

// ---------------------------------------------------------------------------
// Merge.

namespace {

// How a merge may work.  marksClear: the driver keeps every cell of every
// partial hull at mark 0 between merges (see Cylinder), and ORDER at 0 for
// every point.  plainKeys: every
// key is below N + 1, the virtual point's key, so the four points of every
// test have distinct keys and the virtual point has the largest; then an
// orientation test does not change when its first three points are rotated,
// so a face about a vertex can be tested as (vertex, the two neighbours)
// without VONF3, and a face's upward test does not depend on where the
// virtual point stands, so it is kept in FMARK (1 up, 2 down, 0 not yet
// known) for the face's lifetime.  narrow: every coordinate difference of
// the points is narrow, so the searches test without checking.
struct MergeMode {
  bool marksClear, plainKeys, narrow;
};

// The upward test of the face (v, a, b) about v (counter-clockwise from
// outside), through the virtual point top.
inline int Upward(int v, int a, int b, int top, CHULL3_Vec X, CHULL3_Vec Y,
                  CHULL3_Vec ORDER, CHULL3_Vec NAME, bool narrow) {
  const int q[4] = {v, a, b, top};
  return Orient(narrow, q, X, Y, ORDER, NAME);
}

void Shadow(int IV, CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec NAME, int& IVMAX,
            const CHULL3_Cells& S, CHULL3_Vec ORDER, CHULL3_Vec SNEXT,
            CHULL3_Vec SPREV, CHULL3_Vec FMARK, MergeMode mode) {
  const int n = S.IHULL(7);
  const int top = n + 1;
  // The virtual point above the vertex decides, through the orientation of
  // a face against it, whether the face looks up (+1) or down (-1) in the
  // projection on the XY plane (ORDER serves as a zero z coordinate).
  auto upward = [&](int f) { return FaceSide(f, top, X, Y, ORDER, NAME, S); };
  // The same for face f about v between edges ea and eb, the face (v, far
  // end of ea, far end of eb), with its answer kept in FMARK; the far ends
  // are read only when the answer is not known yet.
  auto upwardKept = [&](int f, int v, int ea, int eb) {
    const int kept = FMARK(f);
    if (kept == 1 || kept == 2) return kept == 1 ? 1 : -1;
    const int r = Upward(v, OtherEnd(v, ea, S), OtherEnd(v, eb, S), top, X, Y,
                         ORDER, NAME, mode.narrow);
    FMARK(f) = r == 1 ? 1 : 2;
    return r;
  };
  IVMAX = IV;
  int v = IV;
  for (;;) {
    X(top) = X(v);
    Y(top) = Y(v);
    ORDER(top) = kVirtualHeight;
    NAME(top) = top;
    const int iestar = S.VEDGE(v);
    int h = iestar;
    if (mode.plainKeys) {
      // Walking counter-clockwise, the face after h lies between h and the
      // next edge, and the face before iestar is the face after its
      // clockwise successor.
      int prev = upwardKept(FaceBefore(v, h, S), v, CwNext(v, h, S), h);
      for (;;) {
        const int next = CcwNext(v, h, S);
        const int cur = upwardKept(FaceAfter(v, h, S), v, h, next);
        if (prev == 1 && cur == -1) break;
        h = next;
        if (h == iestar) {
          const int values[2] = {v, iestar};
          FailNumbers("Error in SHADOW: No silhouette edge.", "IVERT,IESTAR =",
                      10, values, 2);
        }
        prev = cur;
      }
    } else {
      int prev = upward(FaceBefore(v, iestar, S));
      for (;;) {
        const int cur = upward(FaceAfter(v, h, S));
        if (prev == 1 && cur == -1) break;
        h = CcwNext(v, h, S);
        if (h == iestar) {
          const int values[2] = {v, iestar};
          FailNumbers("Error in SHADOW: No silhouette edge.", "IVERT,IESTAR =",
                      10, values, 2);
        }
        prev = cur;
      }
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

void SHADOW(int IV, CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec NAME, int& IVMAX,
            const CHULL3_Cells& S, CHULL3_Vec ORDER, CHULL3_Vec SNEXT,
            CHULL3_Vec SPREV) {
  Shadow(IV, X, Y, NAME, IVMAX, S, ORDER, SNEXT, SPREV, CHULL3_Vec{nullptr},
         MergeMode{false, false, false});
}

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

namespace {

// The fill of DELETE and DELALL: pushes face IF and every face reachable
// from it across unmarked edges onto FSTACK, and the crossed edges onto
// ESTACK, marking all of them deleted.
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

// Gives the deleted cells back and unlinks the listed vertices.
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

}  // namespace

void DELETE(int IF, CHULL3_Vec LIST, const CHULL3_Work& W,
            const CHULL3_Cells& S) {
  int ietop, iftop;
  DeleteRegion(IF, W, S, ietop, iftop);
  // Vertices all of whose edges went.
  int nlist = 0;
  const int u = S.V1(S.FEDGE(IF));
  int v = u;
  do {
    const int start = S.VEDGE(v);
    int h = start;
    bool gone = true;
    do {
      if (W.EMARK(h) != -1) gone = false;
      h = CcwNext(v, h, S);
    } while (gone && h != start);
    if (gone) LIST(++nlist) = v;
    v = W.VNEXT(v);
  } while (v != u);
  ReleaseRegion(LIST, nlist, ietop, iftop, W, S);
}

void DELALL(int IV, int IF, CHULL3_Vec LIST, const CHULL3_Work& W,
            const CHULL3_Cells& S) {
  int ietop, iftop;
  DeleteRegion(IF, W, S, ietop, iftop);
  int nlist = 0;
  for (int v = W.VNEXT(IV); v != IV; v = W.VNEXT(v)) LIST(++nlist) = v;
  ReleaseRegion(LIST, nlist, ietop, iftop, W, S);
}

namespace {

// DELETE without a vertex list and without the walk of the whole ring.  A
// vertex that goes has all its edges deleted, VEDGE among them, so each is
// found once, from the stacked edge that is its VEDGE.  Conversely a vertex
// with a deleted edge keeps an edge only through a seam edge, as the fill
// crosses every unmarked edge of a deleted face; the seam's vertices are
// the band's, and the band points VEDGE of all of them but IB and JB at its
// first edge while it is built, so a deleted VEDGE of any other vertex
// tells that the vertex goes.  The ring is then left exactly as DELETE
// leaves it, unlinking the vertices one by one in ring order from u: a run
// of vanished vertices between the remaining p and q is skipped by p and q;
// each vertex of the run keeps its VNEXT and has p as VPREV, except that
// from u on a run's vertices have u's old VPREV, and the vertex before u
// then has q as VNEXT.  VEDGE of a vanished vertex is negated while the
// runs are found.
void DeleteUnlisted(int IF, int IB, int JB, const CHULL3_Work& W,
                    const CHULL3_Cells& S) {
  int ietop, iftop;
  DeleteRegion(IF, W, S, ietop, iftop);
  const int u = S.V1(S.FEDGE(IF));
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

// The horizon edges of one band step, found by testing faces by cell
// through VONF3 (visible is the memoised test of a face against a point).
template <typename Visible>
void FaceHorizons(int iv, int jv, int& ie, int& je, Visible& visible,
                  const CHULL3_Cells& S) {
  // Left horizon edge at iv as seen from jv, turning clockwise.
  const int iestar = ie;
  while (!(visible(FaceAfter(iv, ie, S), jv) &&
           !visible(FaceBefore(iv, ie, S), jv))) {
    ie = CwNext(iv, ie, S);
    if (ie == iestar) {
      const int values[2] = {iv, iestar};
      FailNumbers("Error in GCYLIN: no silhouette edge is found",
                  "IVNOW,IESTAR =", 8, values, 2);
    }
  }
  // Right horizon edge at jv as seen from iv, turning counter-clockwise.
  const int jestar = je;
  while (!(visible(FaceBefore(jv, je, S), iv) &&
           !visible(FaceAfter(jv, je, S), iv))) {
    je = CcwNext(jv, je, S);
    if (je == jestar) {
      const int values[2] = {jv, jestar};
      FailNumbers("Error in GCYLIN: no silhouette edge is found",
                  "JVNOW,JESTAR =", 8, values, 2);
    }
  }
}

// One horizon search with each face about a vertex tested as (vertex, the
// far ends of its two edges), which needs distinct keys (MergeMode).
// Turning about v from e, clockwise or counter-clockwise, it returns the
// edge whose trailing face (between it and the edge before it on the turn)
// is visible from p and whose leading face is not.  Each step tests one new
// face, since the leading face of one edge is the trailing face of the
// next; trailHidden says the search follows an advance along e, so both
// faces of e are known: the trailing one hidden, the leading one visible.
template <bool clockwise>
int PlainHorizon(int v, int p, int e, bool trailHidden, const char* what,
                 CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z, CHULL3_Vec NAME,
                 const CHULL3_Cells& S, bool narrow) {
  // What a test reads of a point; v's and p's stay for the whole search,
  // and each step reads one new point.
  struct Point {
    int x, y, z, key;
  };
  auto load = [&](int i) { return Point{X(i), Y(i), Z(i), NAME(i)}; };
  const Point pv = load(v), pp = load(p);
  // The face between an edge with far end w and the next one on the turn,
  // with far end wn.
  auto seen = [&](int w, const Point& pw, int wn, const Point& pwn) {
    const int q[4] = {v, clockwise ? wn : w, clockwise ? w : wn, p};
    if (!narrow) return Orientation(q, X, Y, Z, NAME) == 1;
    const Point& p1 = clockwise ? pwn : pw;
    const Point& p2 = clockwise ? pw : pwn;
    const NarrowDet d = Expand(p1.x - pv.x, p2.x - pv.x, pp.x - pv.x,
                               p1.y - pv.y, p2.y - pv.y, pp.y - pv.y,
                               p1.z - pv.z, p2.z - pv.z, pp.z - pv.z);
    const int key[4] = {pv.key, p1.key, p2.key, pp.key};
    return Decided(q, d, key, X, Y, Z, NAME) == 1;
  };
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
    const int back = OtherEnd(v, clockwise ? CcwNext(v, e, S) : CwNext(v, e, S), S);
    const int w = OtherEnd(v, e, S);
    trail = seen(back, load(back), w, load(w));
  }
  int w = OtherEnd(v, e, S);
  Point pw = load(w);
  for (;;) {
    const int c = turn(e);
    const int wc = OtherEnd(v, c, S);
    const Point pwc = load(wc);
    const bool lead = seen(w, pw, wc, pwc);
    if (trail && !lead) return e;
    stepTo(c);
    w = wc;
    pw = pwc;
    trail = lead;
  }
}

// Both horizon edges of a band step: on the left turning clockwise about
// iv as seen from jv, on the right counter-clockwise about jv as seen from
// iv.  After an advance the first trailing face on that side is the face
// the previous step found hidden.
void PlainHorizons(int iv, int jv, int& ie, int& je, bool knownLeft,
                   bool knownRight, CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z,
                   CHULL3_Vec NAME, const CHULL3_Cells& S, bool narrow) {
  ie = PlainHorizon<true>(iv, jv, ie, knownLeft, "IVNOW,IESTAR =", X, Y, Z, NAME, S, narrow);
  je = PlainHorizon<false>(jv, iv, je, knownRight, "JVNOW,JESTAR =", X, Y, Z, NAME, S, narrow);
}

// GCYLIN.  With marksClear the caller guarantees that every edge and face of
// both hulls carries mark 0 already, and the band hands its cells back with
// mark 0 once the seam is wired, so the merged hull keeps that guarantee for
// the next merge: the driver then never walks whole hulls to clear them.
void Cylinder(int IB, int JB, CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z,
              CHULL3_Vec NAME, const CHULL3_Cells& S, const CHULL3_Work& W,
              MergeMode mode) {
  const bool marksClear = mode.marksClear;
  if (!marksClear) {
    CCLEAR(IB, W.VNEXT, W.EMARK, W.FMARK, S);
    CCLEAR(JB, W.VNEXT, W.EMARK, W.FMARK, S);
  }
  // The horizon searches test each face twice in a row, as the face before
  // one edge and after the next; the last answer is kept for the second
  // test.  The old hulls do not change while the band is built, so an
  // answer stays right for as long as it is kept.
  int lastFace = 0, lastPoint = 0;
  bool lastVisible = false;
  auto visible = [&](int f, int p) {
    if (f != lastFace || p != lastPoint) {
      lastFace = f;
      lastPoint = p;
      lastVisible = FaceSide(f, p, X, Y, Z, NAME, S) == 1;
    }
    return lastVisible;
  };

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
    if (mode.plainKeys)
      PlainHorizons(iv, jv, ie, je, knownLeft, knownRight, X, Y, Z, NAME, S, mode.narrow);
    else
      FaceHorizons(iv, jv, ie, je, visible, S);
    const int iw = OtherEnd(iv, ie, S);
    const int jw = OtherEnd(jv, je, S);
    const int q[4] = {jv, iv, jw, iw};
    const bool left = Orient(mode.narrow, q, X, Y, Z, NAME) == 1;
    if (left) {
      W.EMARK(ie) = 2;
      iv = iw;
      if (marksClear && iv != IB) S.VEDGE(iv) = e0;
    } else {
      W.EMARK(je) = 2;
      jv = jw;
      if (marksClear && jv != JB) S.VEDGE(jv) = e0;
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
    S.F2(enew) = f;
    S.F1(eprev) = f;
    S.FEDGE(f) = enew;
    S.V1(enew) = iv;
    S.V2(enew) = jv;
    if (left) {
      S.W2(enew) = ie;
      S.W1(eprev) = ie;
      S.W3(enew) = eprev;
      S.W4(eprev) = enew;
    } else {
      S.W3(enew) = je;
      S.W4(eprev) = je;
      S.W2(enew) = eprev;
      S.W1(eprev) = enew;
    }
    if (closed) break;
    eprev = enew;
  }

  // Delete what the band hides, on the left and then on the right.
  // The driver's merges leave ORDER, the list DELETE writes, untouched.
  auto remove = [&](int hidden) {
    if (marksClear)
      DeleteUnlisted(hidden, IB, JB, W, S);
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

  // Wire the seam edges to the band triangles.
  int D = e0;
  for (;;) {
    int seam;
    S.VEDGE(S.V1(D)) = D;
    S.VEDGE(S.V2(D)) = D;
    const int t = S.F1(D);
    int next;
    if (W.EMARK(S.W1(D)) == 3) {
      next = S.W1(D);
      const int E = seam = S.W4(D);
      if (S.V1(E) == S.V2(D)) {
        S.W1(E) = D;
        S.W4(E) = next;
        S.F1(E) = t;
      } else {
        S.W3(E) = D;
        S.W2(E) = next;
        S.F2(E) = t;
      }
    } else {
      next = S.W4(D);
      const int E = seam = S.W1(D);
      if (S.V1(E) == S.V1(D)) {
        S.W2(E) = D;
        S.W3(E) = next;
        S.F2(E) = t;
      } else {
        S.W1(E) = next;
        S.W4(E) = D;
        S.F1(E) = t;
      }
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

  // One ring for the merged hull.
  const int ni = W.VNEXT(IB), nj = W.VNEXT(JB);
  W.VNEXT(IB) = nj;
  W.VNEXT(JB) = ni;
  W.VPREV(ni) = JB;
  W.VPREV(nj) = IB;
}

}  // namespace

void GCYLIN(int IB, int JB, CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z,
            CHULL3_Vec NAME, const CHULL3_Cells& S, const CHULL3_Work& W) {
  Cylinder(IB, JB, X, Y, Z, NAME, S, W, MergeMode{false, false, false});
}

namespace {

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
  int il, unused, ib, jb;
  Shadow(I, X, Y, NAME, il, S, W.ORDER, W.SNEXT, W.SPREV, W.FMARK, mode);
  Shadow(J, X, Y, NAME, unused, S, W.ORDER, W.SNEXT, W.SPREV, W.FMARK, mode);
  COMTAN(W.SNEXT, W.SPREV, il, J, X, Y, NAME, ib, jb);
  Cylinder(ib, jb, X, Y, Z, NAME, S, W, mode);
}

}  // namespace

void MERGCH(int I, int J, CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z,
            CHULL3_Vec NAME, const CHULL3_Cells& S, const CHULL3_Work& W) {
  Merge(I, J, X, Y, Z, NAME, S, W, MergeMode{false, false, false});
}

// ---------------------------------------------------------------------------
// Driver.

namespace {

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

}  // namespace

void chull3(int& NOFP, int* X, int* Y, int* Z, int* NAME, int* IHULL,
            int* VEDGE, int* FEDGE, int* V1, int* V2, int* F1, int* F2,
            int* W1, int* W2, int* W3, int* W4, int* GROUP, int* ORDER,
            int* VNEXT, int* VPREV, int* SNEXT, int* SPREV, int* EMARK,
            int* ESTACK, int* FMARK, int* FSTACK) {
  const CHULL3_Cells S{{IHULL}, {VEDGE}, {FEDGE}, {V1}, {V2}, {F1},
                       {F2},    {W1},    {W2},    {W3}, {W4}};
  const CHULL3_Work W{{ORDER}, {VNEXT}, {VPREV},  {SNEXT}, {SPREV},
                      {EMARK}, {ESTACK}, {FMARK}, {FSTACK}};
  const CHULL3_Vec x{X}, y{Y}, z{Z}, name{NAME}, group{GROUP};
  const int n = NOFP;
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

  MergeMode mode{true, true, true};
  for (int i = 1; i <= n; ++i) mode.plainKeys = mode.plainKeys && name(i) <= n;
  // The virtual point of a projection takes a point's x and y and a height
  // of kVirtualHeight over the points' zero heights.
  static_assert(kVirtualHeight <= kNarrowDiff, "the projections' heights are narrow");
  for (int k = 0; k < 3; ++k) mode.narrow = mode.narrow && hi[k] - lo[k] <= kNarrowDiff;
  // The base hulls hold the first cells of the free lists; with their marks
  // cleared here, every merge finds its two hulls cleared.  The merges
  // write ORDER only as the virtual point's height, so its entries of the
  // points stay the zero heights the projections read.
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

void chull3(const CHULL3_Args& a) {
  chull3(*a.NOFP, a.X, a.Y, a.Z, a.NAME, a.IHULL, a.VEDGE, a.FEDGE, a.V1, a.V2,
         a.F1, a.F2, a.W1, a.W2, a.W3, a.W4, a.GROUP, a.ORDER, a.VNEXT,
         a.VPREV, a.SNEXT, a.SPREV, a.EMARK, a.ESTACK, a.FMARK, a.FSTACK);
}

// ---------------------------------------------------------------------------
// Workspace.

namespace {

// Entries of each array, in argument order after NOFP: 'v' MAXV, 'f' MAXF,
// 'e' MAXE, 'i' the control block.
constexpr char kArrayKinds[] = "vvvvivfeeeeeeeevvvvvveeff";
constexpr int kArrays = sizeof kArrayKinds - 1;
constexpr size_t kAlignInts = 16;  // 64 bytes

size_t Entries(char kind, size_t maxv) {
  switch (kind) {
    case 'v': return maxv;
    case 'f': return CHULL3_FACES_PER_V * maxv;
    case 'e': return CHULL3_EDGES_PER_V * maxv;
    default: return CHULL3_IHULL_WORDS;
  }
}

size_t Padded(size_t ints) { return (ints + kAlignInts - 1) / kAlignInts * kAlignInts; }

// The array pointers of CHULL3_Args after NOFP, in argument order.
int** ArrayField(CHULL3_Args& a, int k) {
  int** const fields[kArrays] = {&a.X,     &a.Y,     &a.Z,     &a.NAME,  &a.IHULL,
                                 &a.VEDGE, &a.FEDGE, &a.V1,    &a.V2,    &a.F1,
                                 &a.F2,    &a.W1,    &a.W2,    &a.W3,    &a.W4,
                                 &a.GROUP, &a.ORDER, &a.VNEXT, &a.VPREV, &a.SNEXT,
                                 &a.SPREV, &a.EMARK, &a.ESTACK, &a.FMARK, &a.FSTACK};
  return fields[k];
}

}  // namespace

static_assert(sizeof kArrayKinds - 1 == 25, "one kind per array after NOFP");

bool CHULL3_AllocateWorkspace(long long MAXV, CHULL3_Workspace* w) {
  *w = CHULL3_Workspace{};
  // Edge cells are numbered with ints.
  if (MAXV < 1 || MAXV > INT32_MAX / CHULL3_EDGES_PER_V) return false;
  const size_t maxv = static_cast<size_t>(MAXV);
  size_t total = Padded(1);  // NOFP
  for (int k = 0; k < kArrays; ++k) total += Padded(Entries(kArrayKinds[k], maxv));
  void* block = nullptr;
  if (posix_memalign(&block, kAlignInts * sizeof(int), total * sizeof(int)) != 0) return false;
  int* next = static_cast<int*>(block);
  w->block = next;
  w->maxv = static_cast<int>(MAXV);
  w->args.NOFP = next;
  next += Padded(1);
  for (int k = 0; k < kArrays; ++k) {
    *ArrayField(w->args, k) = next;
    next += Padded(Entries(kArrayKinds[k], maxv));
  }
  w->args.IHULL[0] = w->maxv;
  return true;
}

void CHULL3_FreeWorkspace(CHULL3_Workspace* w) {
  std::free(w->block);
  *w = CHULL3_Workspace{};
}

CHULL3_Scratch CHULL3_WorkspaceScratch(const CHULL3_Workspace& w) {
  const long long edges = static_cast<long long>(CHULL3_EDGES_PER_V) * w.maxv;
  CHULL3_Scratch s;
  s.reals[0] = reinterpret_cast<double*>(w.args.EMARK);
  s.reals[1] = reinterpret_cast<double*>(w.args.ESTACK);
  s.realCount = edges * static_cast<long long>(sizeof(int)) / static_cast<long long>(sizeof(double));
  s.ints = w.args.FSTACK;
  s.intCount = static_cast<long long>(CHULL3_FACES_PER_V) * w.maxv;
  return s;
}
