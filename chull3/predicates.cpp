// CHULL3's exact signs and its perturbed orientation predicates.  Every
// geometric decision of the engine is JORSSS (four points in space) or
// ITLEFT (three points in a coordinate plane); both are exact and break
// every tie by a fixed symbolic perturbation ordered by the points' keys,
// so they never answer 0.  The orientation of four points as the merge
// calls it (the narrow expansion, the leading term, the sort by key and the
// perturbation) is in chull3_predicates.h; here are the exact signs, the
// floating filter, and the predicates' entry points.
#include "chull3_predicates.h"

#include <cmath>

using chull3_internal::Orient2;
using chull3_internal::SignOf;

// ---------------------------------------------------------------------------
// Exact signs.

int ISD1S(int A1, int A2) { return (A2 > A1) - (A2 < A1); }

int JSD1S(const int IJ[2], CHULL3_Vec P) { return SignOf(P(IJ[1]) - P(IJ[0])); }

// The exact signs are formed in native integers: with every coordinate
// difference below 2^29 a 2 x 2 orientation stays below 2^59 and a 3 x 3
// determinant below 2^90, so 64- and 128-bit arithmetic gives the same exact
// values as the multi-word routines (reference_steps.cpp), at a fraction of the cost on the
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

int JORSSS(const int IP[4], CHULL3_Vec X, CHULL3_Vec Y, CHULL3_Vec Z,
           CHULL3_Vec NAME) {
  return chull3_internal::Orientation(IP, X, Y, Z, NAME);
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
