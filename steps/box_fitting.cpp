#include "box_fitting.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The projections of the current call, read by the sort comparator and the
// chain builder.
double *P;
double *Q;

double Square(double x) { return x * x; }

// Orders projection indices by P ascending, then Q ascending.
int Compare(const void *a, const void *b) {
  const int i = *static_cast<const int *>(a), k = *static_cast<const int *>(b);
  if (P[i] < P[k]) return -1;
  if (P[i] > P[k]) return 1;
  if (Q[i] < Q[k]) return -1;
  if (Q[i] > Q[k]) return 1;
  return 0;
}

// One monotone chain over src[start], src[start + step], ... (not including
// src[end]) into dst; returns its vertex count.  A vertex is removed when the
// new point lies left of or on the line through the last two, so the chain
// turns only clockwise, collinear and repeated points drop out, and dst[0]
// stays.
int Half(int start, int end, int step, const int *src, int *dst) {
  dst[0] = src[start];
  dst[1] = src[start + step];
  int count = 2;
  for (int idx = start + 2 * step; idx != end; idx += step) {
    const int h = src[idx];
    while (count >= 2) {
      const int a = dst[count - 2], b = dst[count - 1];
      if ((P[b] - P[a]) * (Q[h] - Q[a]) >= (Q[b] - Q[a]) * (P[h] - P[a]))
        --count;
      else
        break;
    }
    dst[count++] = h;
  }
  return count;
}

struct Vec2 {
  double u, v;
};

Vec2 Sub(Vec2 a, Vec2 b) { return Vec2{a.u - b.u, a.v - b.v}; }
double Cross(Vec2 g, Vec2 e) { return g.u * e.v - g.v * e.u; }
double Dot(Vec2 a, Vec2 b) { return a.u * b.u + a.v * b.v; }
double Dist2(Vec2 a, Vec2 b) { return Square(a.u - b.u) + Square(a.v - b.v); }

// The least and greatest dot product of dir with the polygon's vertices.
void Extent(Vec2 dir, int N, double &lo, double &hi) {
  lo = hi = Dot(dir, Vec2{P[0], Q[0]});
  for (int k = 1; k < N; ++k) {
    const double s = Dot(dir, Vec2{P[k], Q[k]});
    if (s < lo) lo = s;
    if (s > hi) hi = s;
  }
}

// The plane basis dP, dQ and the axis.
struct Basis {
  double Px, Py, Pz, Qx, Qy, Qz, ax, ay, az;
};

// Where a corner's coordinates go.
struct Corner {
  double &x, &y, &z;
};

// A point (u, v) of the plane at level h back in space.
void Map(const Basis &b, Vec2 p, double h, Corner c) {
  c.x = p.u * b.Px + p.v * b.Qx + h * b.ax;
  c.y = p.u * b.Py + p.v * b.Qy + h * b.ay;
  c.z = p.v * b.Qz + h * b.az;
}

// The 2D point s * e + n * f.
Vec2 Combine(double s, Vec2 e, double n, Vec2 f) { return Vec2{s * e.u + n * f.u, s * e.v + n * f.v}; }

// A box's corners in space: o, a and b at the base level d0, c above o at
// the far level d1.
void StoreBox(const Basis &basis, Vec2 o, Vec2 a, Vec2 b, double d0, double d1, Corner O, Corner A, Corner B,
              Corner C) {
  Map(basis, o, d0, O);
  Map(basis, a, d0, A);
  Map(basis, b, d0, B);
  Map(basis, o, d1, C);
}

// The plane basis about a unit axis.  An axis that is a unit vector has
// az * az <= 1; should rounding ever push it past 1, the axis is taken as the
// z axis itself.
Basis PlaneBasis(double ax, double ay, double az, double tolerance) {
  const double s = 1 - az * az;
  const double w = s > 0 ? sqrt(s) : 0;
  if (-w < -tolerance) return Basis{ay / w, -ax / w, 0, ax * az / w, ay * az / w, -w, ax, ay, az};
  return Basis{1, 0, 0, 0, 1, -w, ax, ay, az};
}

// Projects the points and leaves the 2D hull polygon in P[0..N-1],
// Q[0..N-1], clockwise; returns N.
int ProjectedPolygon(int n, const int *X, const int *Y, const int *Z, const int *list, const Basis &b, int *I,
                     int *J) {
  // Projections go to the upper halves, so that the polygon can be compacted
  // into the lower halves in place.
  for (int k = 0; k < n; ++k) {
    const int p = list[k];
    const double x = X[p], y = Y[p], z = Z[p];
    P[n + k] = b.Px * x + b.Py * y + b.Pz * z;
    Q[n + k] = b.Qx * x + b.Qy * y + b.Qz * z;
    I[k] = n + k;
  }
  qsort(I, n, sizeof(int), Compare);

  // Upper chain from the first sorted point to the last, then the lower
  // chain back, starting on the upper chain's last position: the polygon runs
  // clockwise from the upper chain's second vertex to the first sorted point.
  const int m1 = Half(0, n, 1, I, J);
  memmove(J, J + 1, static_cast<size_t>(m1 - 2) * sizeof(int));
  const int m2 = Half(n - 1, -1, -1, I, J + m1 - 2);
  const int N = m1 + m2 - 2;
  for (int k = 0; k < N; ++k) {
    P[k] = P[J[k]];
    Q[k] = Q[J[k]];
  }
  return N;
}

// Vertex k of the polygon of N vertices, any k taken modulo N.
Vec2 Vertex(int k, int N) { return Vec2{P[(k % N + N) % N], Q[(k % N + N) % N]}; }

// What the calipers found: the squared minimum width at edge kmin (from
// vertex kmin - 1 to kmin) with its far vertex jmin - 1, and the squared
// diameter between vertices kd - 1 and jd - 1.
struct Calipers {
  double width2, diameter2;
  int kmin, jmin, kd, jd;
};

// Rotating calipers: for each edge k (from p[k-1] to p[k]) the vertex
// farthest from its line, the squared width there, and the two distances
// from that vertex to the edge's ends as diameter candidates.
Calipers Rotate(int N) {
  auto pt = [N](int k) { return Vertex(k, N); };
  int j = 1;
  Vec2 d = Sub(pt(1), pt(0));
  Calipers c{0, 0, 0, 0, 0, 0};
  for (int k = 0; k < N; ++k) {
    const Vec2 e = Sub(pt(k), pt(k - 1));
    if (Cross(d, e) > 0) {
      do {
        j = (j + 1) % N;
        d = Sub(pt(j), pt(j - 1));
      } while (Cross(d, e) > 0);
    }
    const Vec2 q = pt(j - 1);
    const double w2 = Square(Cross(Sub(pt(k - 1), q), e)) / (Square(e.v) + Square(e.u));
    if (k == 0 || w2 < c.width2) {
      c.width2 = w2;
      c.kmin = k;
      c.jmin = j;
    }
    const double c1 = Dist2(pt(k - 1), q);
    if (c1 > c.diameter2) {
      c.diameter2 = c1;
      c.kd = k;
      c.jd = j;
    }
    const double c2 = Dist2(pt(k), q);
    if (c2 > c.diameter2) {
      c.diameter2 = c2;
      c.kd = k + 1;
      c.jd = j;
    }
  }
  return c;
}

// Box 1: along the edge of minimum width.
void EdgeBox(const Basis &b, const Calipers &c, int N, double d0, double d1, BoxRecord &box) {
  const Vec2 E0 = Vertex(c.kmin - 1, N), E1 = Vertex(c.kmin, N), q1 = Vertex(c.jmin - 1, N);
  const double len = sqrt(Dist2(E1, E0));
  const Vec2 t{(E1.u - E0.u) / len, (E1.v - E0.v) / len};
  const Vec2 m{t.v, -t.u};
  double lo, hi;
  Extent(t, N, lo, hi);
  box.B1 = hi - lo;
  const double ha = Dot(m, E1), hq = Dot(m, q1);
  StoreBox(b, Combine(lo, t, ha, m), Combine(lo, t, hq, m), Combine(hi, t, ha, m), d0, d1,
           {box.xo1, box.yo1, box.zo1}, {box.xa1, box.ya1, box.za1}, {box.xb1, box.yb1, box.zb1},
           {box.xc1, box.yc1, box.zc1});
}

// Box 2: along the 2D diameter.
void DiameterBox(const Basis &b, const Calipers &c, int N, double d0, double d1, BoxRecord &box) {
  const Vec2 D1 = Vertex(c.kd - 1, N), D2 = Vertex(c.jd - 1, N);
  const Vec2 g = Sub(D2, D1);
  const double len = sqrt(Square(g.u) + Square(g.v));
  const Vec2 gn{g.v / len, -g.u / len};
  const Vec2 gs{g.u / len, g.v / len};
  double lo, hi;
  Extent(gn, N, lo, hi);
  box.A2 = hi - lo;
  const double r1 = Dot(gs, D1), r2 = Dot(gs, D2);
  StoreBox(b, Combine(lo, gn, r1, gs), Combine(hi, gn, r1, gs), Combine(lo, gn, r2, gs), d0, d1,
           {box.xo2, box.yo2, box.zo2}, {box.xa2, box.ya2, box.za2}, {box.xb2, box.yb2, box.zb2},
           {box.xc2, box.yc2, box.zc2});
}

}  // namespace

void CH_MM(int n, const int *X, const int *Y, const int *Z, const int *list, const BoxScratch &work, double ax,
           double ay, double az, double d0, double d1, double tolerance, BoxRecord &box) {
  P = work.P;
  Q = work.Q;
  const Basis b = PlaneBasis(ax, ay, az, tolerance);
  const int N = ProjectedPolygon(n, X, Y, Z, list, b, work.I, work.J);
  const Calipers c = Rotate(N);
  box.A1 = sqrt(c.width2);
  box.B2 = sqrt(c.diameter2);
  EdgeBox(b, c, N, d0, d1, box);
  DiameterBox(b, c, N, d0, d1, box);
}

void PrintFaceBlocks(double H, const BoxRecord &r) {
  printf("%lg\t%lg\t%lg\n%lg\t%lg\t%lg\t%lg\t%lg\t%lg\t%lg\t%lg\t%lg\t%lg\t%lg\t%lg\n", H, r.A1, r.B1, r.xo1, r.yo1,
         r.zo1, r.xc1, r.yc1, r.zc1, r.xa1, r.ya1, r.za1, r.xb1, r.yb1, r.zb1);
  printf("%lg\t%lg\t%lg\n%lg\t%lg\t%lg\t%lg\t%lg\t%lg\t%lg\t%lg\t%lg\t%lg\t%lg\t%lg\n", H, r.A2, r.B2, r.xo2, r.yo2,
         r.zo2, r.xc2, r.yc2, r.zc2, r.xa2, r.ya2, r.za2, r.xb2, r.yb2, r.zb2);
}

void PrintDiameterBlocks(double D, const BoxRecord &r) {
  printf("%lg\t%lg\t%lg\n%lg\t%lg\t%lg\t%lg\t%lg\t%lg\t%lg\t%lg\t%lg\t%lg\t%lg\t%lg\n", r.A1, r.B1, D, r.xo1, r.yo1,
         r.zo1, r.xa1, r.ya1, r.za1, r.xb1, r.yb1, r.zb1, r.xc1, r.yc1, r.zc1);
  printf("%lg\t%lg\t%lg\n%lg\t%lg\t%lg\t%lg\t%lg\t%lg\t%lg\t%lg\t%lg\t%lg\t%lg\t%lg\n", r.A2, r.B2, D, r.xo2, r.yo2,
         r.zo2, r.xa2, r.ya2, r.za2, r.xb2, r.yb2, r.zb2, r.xc2, r.yc2, r.zc2);
}

double Diameter(int n, const int *X, const int *Y, const int *Z, const int *list, int *p, int *q) {
  double best = 0;
  *p = list[0];
  *q = list[n > 1 ? 1 : 0];
  for (int i = 0; i + 1 < n; ++i) {
    const int a = list[i];
    for (int k = i + 1; k < n; ++k) {
      const int c = list[k];
      const double dx = X[c] - X[a], dy = Y[c] - Y[a], dz = Z[c] - Z[a];
      const double dist = (dx * dx + dy * dy) + dz * dz;
      if (dist > best) {
        best = dist;
        *p = a;
        *q = c;
      }
    }
  }
  return best;
}
