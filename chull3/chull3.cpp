// CHULL3: exact 3D convex hull by divide and conquer.  The points are sorted
// by x, split into groups of four and three, and the partial hulls are
// merged pairwise by wrapping a band of triangles around each pair.  Every
// orientation is decided exactly and ties are broken by a fixed symbolic
// perturbation ordered by the points' keys, so no case is ever degenerate.
#include "chull3.h"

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

// The orientation of face f's plane against point p (+1: p outside).
int FaceSide(int f, int p, CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z,
             CHULL3_Vec NAME, const CHULL3_Cells& S) {
  int q[4];
  VONF3(f, q, S);
  q[3] = p;
  return JORSSS(q, X, Y, Z, NAME);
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
  for (double ti : t) M = std::fmax(M, std::fabs(ti));
  if (std::fabs(D) <= static_cast<double>(1.0E-6f) * M)
    IS = 0;
  else
    IS = D > 0 ? 1 : -1;
}

int JORSSS(const int IP[4], CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z,
           CHULL3_Vec NAME) {
  int s4[4], s;
  SORTBN(4, IP, NAME, s4, s);
  int r;
  SFILT(s4, X, Y, Z, r);
  if (r != 0) return r * s;
  r = JD1SSS(s4, X, Y, Z);
  if (r != 0) return r * s;

  // The perturbation: the coefficients of the perturbed determinant, in
  // decreasing order of their infinitesimal weight; the first non-zero one
  // decides.
  const int a = s4[0], b = s4[1], c = s4[2], d = s4[3];
  const int bcd[3] = {b, c, d}, acd[3] = {a, c, d}, abd[3] = {a, b, d};
  const int cd[2] = {c, d}, bd[2] = {b, d}, ad[2] = {a, d};
  if ((r = -JSD1SS(bcd, Y, Z)) != 0) return r * s;
  if ((r = JSD1SS(acd, Y, Z)) != 0) return r * s;
  if ((r = -JSD1SS(abd, Y, Z)) != 0) return r * s;
  if ((r = JSD1SS(bcd, X, Z)) != 0) return r * s;
  if ((r = -JSD1S(cd, Z)) != 0) return r * s;
  if ((r = JSD1S(bd, Z)) != 0) return r * s;
  if ((r = -JSD1SS(acd, X, Z)) != 0) return r * s;
  if ((r = -JSD1S(ad, Z)) != 0) return r * s;
  if ((r = JSD1SS(abd, X, Z)) != 0) return r * s;
  if ((r = -JSD1SS(bcd, X, Y)) != 0) return r * s;
  if ((r = JSD1S(cd, Y)) != 0) return r * s;
  if ((r = -JSD1S(bd, Y)) != 0) return r * s;
  if ((r = -JSD1S(cd, X)) != 0) return r * s;
  return s;
}

bool ITLEFT(int I, int J, int K, CHULL3_Vec P, CHULL3_Vec Q, CHULL3_Vec NAME) {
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

void SHADOW(int IV, CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec NAME, int& IVMAX,
            const CHULL3_Cells& S, CHULL3_Vec ORDER, CHULL3_Vec SNEXT,
            CHULL3_Vec SPREV) {
  const int n = S.IHULL(7);
  const int top = n + 1;
  // The virtual point above the vertex decides, through the orientation of
  // a face against it, whether the face looks up (+1) or down (-1) in the
  // projection on the XY plane (ORDER serves as a zero z coordinate).
  auto upward = [&](int f) { return FaceSide(f, top, X, Y, ORDER, NAME, S); };
  IVMAX = IV;
  int v = IV;
  for (;;) {
    X(top) = X(v);
    Y(top) = Y(v);
    ORDER(top) = kVirtualHeight;
    NAME(top) = top;
    const int iestar = S.VEDGE(v);
    int prev = upward(FaceBefore(v, iestar, S));
    int h = iestar;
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
    const int w = OtherEnd(v, h, S);
    SNEXT(v) = w;
    SPREV(w) = v;
    if (LARGER(w, IVMAX, X, NAME)) IVMAX = w;
    if (w == IV) return;
    v = w;
  }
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

void GCYLIN(int IB, int JB, CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z,
            CHULL3_Vec NAME, const CHULL3_Cells& S, const CHULL3_Work& W) {
  CCLEAR(IB, W.VNEXT, W.EMARK, W.FMARK, S);
  CCLEAR(JB, W.VNEXT, W.EMARK, W.FMARK, S);
  auto visible = [&](int f, int p) {
    return FaceSide(f, p, X, Y, Z, NAME, S) == 1;
  };

  const int e0 = KNEWE(S);
  S.V1(e0) = IB;
  S.V2(e0) = JB;
  W.EMARK(e0) = 3;
  int iv = IB, jv = JB, eprev = e0;
  int ie = S.VEDGE(IB), je = S.VEDGE(JB);
  for (;;) {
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
    const int iw = OtherEnd(iv, ie, S);
    const int jw = OtherEnd(jv, je, S);
    const int q[4] = {jv, iv, jw, iw};
    const bool left = JORSSS(q, X, Y, Z, NAME) == 1;
    if (left) {
      W.EMARK(ie) = 2;
      iv = iw;
    } else {
      W.EMARK(je) = 2;
      jv = jw;
    }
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
  CHULL3_Vec LIST = W.ORDER;
  int e = S.W1(e0);
  while (e != e0 && W.EMARK(e) != 2) e = S.W1(e);
  if (e != e0)
    DELETE(S.V1(e) == IB ? S.F2(e) : S.F1(e), LIST, W, S);
  else
    DELALL(IB, S.F1(S.VEDGE(IB)), LIST, W, S);
  e = S.W4(e0);
  while (e != e0 && W.EMARK(e) != 2) e = S.W4(e);
  if (e != e0)
    DELETE(S.V1(e) == JB ? S.F1(e) : S.F2(e), LIST, W, S);
  else
    DELALL(JB, S.F1(S.VEDGE(JB)), LIST, W, S);

  // Wire the seam edges to the band triangles.
  int D = e0;
  for (;;) {
    S.VEDGE(S.V1(D)) = D;
    S.VEDGE(S.V2(D)) = D;
    const int t = S.F1(D);
    int next;
    if (W.EMARK(S.W1(D)) == 3) {
      next = S.W1(D);
      const int E = S.W4(D);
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
      const int E = S.W1(D);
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
    if (next == e0) break;
    D = next;
  }

  // One ring for the merged hull.
  const int ni = W.VNEXT(IB), nj = W.VNEXT(JB);
  W.VNEXT(IB) = nj;
  W.VNEXT(JB) = ni;
  W.VPREV(ni) = JB;
  W.VPREV(nj) = IB;
}

void MERGCH(int I, int J, CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z,
            CHULL3_Vec NAME, const CHULL3_Cells& S, const CHULL3_Work& W) {
  // ORDER is the zero third coordinate of the projection.  Only the
  // vertices of the two hulls are read through it, so only their entries
  // are cleared: clearing all N entries in every merge would make the
  // whole run quadratic in the point count.
  for (int ring : {I, J}) {
    int v = ring;
    do {
      W.ORDER(v) = 0;
      v = W.VNEXT(v);
    } while (v != ring);
  }
  int il, unused, ib, jb;
  SHADOW(I, X, Y, NAME, il, S, W.ORDER, W.SNEXT, W.SPREV);
  SHADOW(J, X, Y, NAME, unused, S, W.ORDER, W.SNEXT, W.SPREV);
  COMTAN(W.SNEXT, W.SPREV, il, J, X, Y, NAME, ib, jb);
  GCYLIN(ib, jb, X, Y, Z, NAME, S, W);
}

// ---------------------------------------------------------------------------
// Driver.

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

  // The perturbation needs distinct keys.
  HPSORT(n, name, name, W.ORDER);
  for (int k = 1; k < n; ++k) {
    if (name(W.ORDER(k)) == name(W.ORDER(k + 1))) {
      for (int i = 1; i <= n; ++i) name(i) = i;
      break;
    }
  }
  HPSORT(n, x, name, W.ORDER);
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

  for (int m = g4 + g3; m > 1; m = (m + 1) / 2) {
    for (int i = 1; i <= m / 2; ++i) {
      MERGCH(group(2 * i - 1), group(2 * i), x, y, z, name, S, W);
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
