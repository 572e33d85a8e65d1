// The engine's step routines that chull3 itself does not call.  They keep
// their defined interfaces, and tests drive them as the reference for the
// driver's path: MERGCH (with SHADOW, GCYLIN, DELETE, DELALL and CCLEAR) is
// the merge step by step, which the driver's merges must reproduce cell for
// cell; HPSORT is the sort whose order the driver's sorts reproduce; and the
// multi-word integers are the arithmetic whose exact signs the native 64-
// and 128-bit predicates reproduce.
#include "chull3_engine.h"

#include <cmath>
#include <cstdio>

using namespace chull3_internal;

namespace {

constexpr int kDigitBase = 1 << 30;   // base of a multi-word digit
constexpr int kHalfBase = 1 << 15;    // base of a half digit

int Sign(int v) { return (v > 0) - (v < 0); }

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
// Sort.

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
// The merge step by step: every hull walked to clear its marks, every
// deletion with its vertex list, faces tested through VONF3.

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

void SHADOW(int IV, CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec NAME, int& IVMAX,
            const CHULL3_Cells& S, CHULL3_Vec ORDER, CHULL3_Vec SNEXT,
            CHULL3_Vec SPREV) {
  Shadow(IV, X, Y, NAME, IVMAX, S, ORDER, SNEXT, SPREV, CHULL3_Vec{nullptr},
         kPlainMerge);
}

void GCYLIN(int IB, int JB, CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z,
            CHULL3_Vec NAME, const CHULL3_Cells& S, const CHULL3_Work& W) {
  Cylinder(IB, JB, X, Y, Z, NAME, S, W, kPlainMerge);
}

void MERGCH(int I, int J, CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z,
            CHULL3_Vec NAME, const CHULL3_Cells& S, const CHULL3_Work& W) {
  Merge(I, J, X, Y, Z, NAME, S, W, kPlainMerge);
}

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
