// Box fitting about an axis: worked boxes to the printed digits, and on
// random point sets an independent brute force for the width, the diameter
// and the boxes' containment.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "box_fitting.h"

namespace {

struct Points {
  std::vector<int> X, Y, Z, list;
  void Add(int x, int y, int z) {
    list.push_back(static_cast<int>(X.size()));
    X.push_back(x);
    Y.push_back(y);
    Z.push_back(z);
  }
};

Points BoxCorners(int lx, int ly, int lz) {
  Points p;
  for (int z : {0, lz})
    for (int y : {0, ly})
      for (int x : {0, lx}) p.Add(x, y, z);
  return p;
}

BoxRecord Fit(const Points &p, double ax, double ay, double az, double d0, double d1,
              double tolerance = CH_MM_TOLERANCE_F) {
  const int n = static_cast<int>(p.list.size());
  std::vector<double> P(2 * n), Q(2 * n);
  std::vector<int> I(n), J(2 * n);
  BoxRecord box{};
  CH_MM(n, p.X.data(), p.Y.data(), p.Z.data(), p.list.data(), BoxScratch{P.data(), Q.data(), I.data(), J.data()},
        ax, ay, az, d0, d1, tolerance, box);
  return box;
}

// The printed form of a number, with a negative zero read as zero.
std::string Printed(double x) {
  char buf[64];
  snprintf(buf, sizeof buf, "%lg", x);
  std::string s = buf;
  return s == "-0" ? "0" : s;
}

std::string Printed(std::initializer_list<double> xs) {
  std::string s;
  for (double x : xs) s += Printed(x) + " ";
  return s;
}

std::string Box1(const BoxRecord &r) {
  return Printed({r.A1, r.B1, r.xo1, r.yo1, r.zo1, r.xa1, r.ya1, r.za1, r.xb1, r.yb1, r.zb1, r.xc1, r.yc1, r.zc1});
}

std::string Box2(const BoxRecord &r) {
  return Printed({r.A2, r.B2, r.xo2, r.yo2, r.zo2, r.xa2, r.ya2, r.za2, r.xb2, r.yb2, r.zb2, r.xc2, r.yc2, r.zc2});
}

struct WorkedCase {
  const char *name;
  int lx, ly, lz;
  double ax, ay, az, d0, d1;
  const char *box1;  // A1 B1 o a b c
  const char *box2;  // A2 B2 o a b c
};

const WorkedCase kWorked[] = {
    {"UnitCubeAboutZ", 1, 1, 1, 0, 0, 1, 1, 0, "1 1 0 0 1 1 0 1 0 1 1 0 0 0 ",
     "1.41421 1.41421 -0.5 0.5 1 0.5 -0.5 1 0.5 1.5 1 -0.5 0.5 0 "},
    {"UnitCubeAboutMinusZ", 1, 1, 1, 0, 0, -1, -1, 0, "1 1 0 0 1 1 0 1 0 1 1 0 0 0 ",
     "1.41421 1.41421 -0.5 0.5 1 0.5 -0.5 1 0.5 1.5 1 -0.5 0.5 0 "},
    {"FlatBoxAboutZ", 3, 2, 1, 0, 0, 1, 1, 0, "2 3 0 2 1 0 0 1 3 2 1 0 2 0 ",
     "3.3282 3.60555 "},
    {"FlatBoxAboutX", 3, 2, 1, 1, 0, 0, 3, 0, "1 2 3 2 0 3 2 1 3 0 0 0 2 0 ",
     "1.78885 2.23607 3 2.4 0.2 3 1.6 1.8 3 0.4 -0.8 0 2.4 0.2 "},
};

class WorkedBoxes : public ::testing::TestWithParam<WorkedCase> {};

TEST_P(WorkedBoxes, MatchPrintedDigits) {
  const WorkedCase &c = GetParam();
  const BoxRecord r = Fit(BoxCorners(c.lx, c.ly, c.lz), c.ax, c.ay, c.az, c.d0, c.d1);
  EXPECT_EQ(Box1(r), c.box1);
  const std::string box2 = Box2(r);
  EXPECT_EQ(box2.substr(0, std::string(c.box2).size()), c.box2);
}

INSTANTIATE_TEST_SUITE_P(CH_MM, WorkedBoxes, ::testing::ValuesIn(kWorked),
                         [](const ::testing::TestParamInfo<WorkedCase> &i) { return std::string(i.param.name); });

// Points straight above one another along the axis project to one point,
// and points inside an edge of the projection are not polygon vertices:
// neither may disturb the boxes.
TEST(CH_MM, RepeatedAndCollinearProjections) {
  Points p;
  for (int z = 0; z <= 3; ++z) {
    p.Add(0, 0, z);
    p.Add(4, 0, z);
    p.Add(2, 0, z);  // inside the edge from (0, 0) to (4, 0)
    p.Add(4, 1, z);
    p.Add(0, 1, z);
  }
  const BoxRecord r = Fit(p, 0, 0, 1, 3, 0);
  EXPECT_EQ(Printed({r.A1, r.B1, r.A2, r.B2}), "1 4 1.94029 4.12311 ");
}

// The fixed basis takes over only within the tolerance of the z axis.
TEST(CH_MM, ToleranceChoosesTheBasis) {
  const Points p = BoxCorners(1, 1, 1);
  // A unit axis whose distance w from the z axis, about 4e-8, lies between
  // the two tolerances.
  const double az = 1 - 8 * std::ldexp(1.0, -53);
  const double ax = sqrt(1 - az * az);
  ASSERT_GT(ax, CH_MM_TOLERANCE_F);
  ASSERT_LT(ax, CH_MM_TOLERANCE);
  const BoxRecord f = Fit(p, ax, 0, az, 1, 0, CH_MM_TOLERANCE_F);
  const BoxRecord g = Fit(p, ax, 0, az, 1, 0, CH_MM_TOLERANCE);
  // The same cube either way, but the general basis, dP = (0, -1, 0), turns
  // the plane against the fixed one, so another edge comes first and the
  // corners get other names.  (Rounded: the tilt shows in the last digits.)
  auto corners = [](const BoxRecord &r) {
    std::string s;
    for (double x : {r.A1, r.B1, r.xo1, r.yo1, r.zo1, r.xa1, r.ya1, r.za1, r.xb1, r.yb1, r.zb1})
      s += Printed(std::nearbyint(x * 1e6) / 1e6) + " ";
    return s;
  };
  EXPECT_EQ(corners(f), "1 1 0 1 1 0 0 1 1 1 1 ");
  EXPECT_EQ(corners(g), "1 1 0 0 1 1 0 1 0 1 1 ");
}

// ---------------------------------------------------------------------------
// Brute force on random point sets.

struct V3 {
  double x, y, z;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 CrossV(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Norm(V3 a) { return sqrt(Dot(a, a)); }

// Width and diameter of the projections onto the plane perpendicular to the
// axis, from an independent basis: the width is the least, over pairs that
// span a supporting line, of the greatest distance from that line.
void BruteWidthDiameter(const Points &p, V3 axis, double &width, double &diameter) {
  V3 helper = fabs(axis.x) < 0.6 ? V3{1, 0, 0} : V3{0, 1, 0};
  V3 e1 = CrossV(axis, helper);
  e1 = {e1.x / Norm(e1), e1.y / Norm(e1), e1.z / Norm(e1)};
  const V3 e2 = CrossV(axis, e1);
  std::vector<double> u, v;
  for (size_t i = 0; i < p.X.size(); ++i) {
    const V3 q{double(p.X[i]), double(p.Y[i]), double(p.Z[i])};
    u.push_back(Dot(q, e1));
    v.push_back(Dot(q, e2));
  }
  const size_t n = u.size();
  width = INFINITY;
  diameter = 0;
  for (size_t i = 0; i < n; ++i)
    for (size_t k = 0; k < n; ++k) {
      const double du = u[k] - u[i], dv = v[k] - v[i], len = sqrt(du * du + dv * dv);
      diameter = std::max(diameter, len);
      if (len < 1e-9) continue;
      double lo = 0, hi = 0;
      for (size_t t = 0; t < n; ++t) {
        const double s = (du * (v[t] - v[i]) - dv * (u[t] - u[i])) / len;
        lo = std::min(lo, s);
        hi = std::max(hi, s);
      }
      if (lo > -1e-9 || hi < 1e-9) width = std::min(width, hi - lo);
    }
}

// Every point lies in the box spanned by o, a, b, c, and the box is tight:
// some point touches each of its six sides.
void ExpectTightBox(const Points &p, V3 o, V3 a, V3 b, V3 c, double A, double B, double C, const char *what) {
  const V3 ea = a - o, eb = b - o, ec = c - o;
  EXPECT_NEAR(Norm(ea), A, 1e-6) << what;
  EXPECT_NEAR(Norm(eb), B, 1e-6) << what;
  EXPECT_NEAR(Norm(ec), C, 1e-6) << what;
  EXPECT_NEAR(Dot(ea, eb), 0, 1e-6) << what;
  EXPECT_NEAR(Dot(ea, ec), 0, 1e-6) << what;
  EXPECT_NEAR(Dot(eb, ec), 0, 1e-6) << what;
  const V3 edges[3] = {ea, eb, ec};
  const double lens[3] = {A, B, C};
  for (int axis = 0; axis < 3; ++axis) {
    double lo = INFINITY, hi = -INFINITY;
    for (size_t i = 0; i < p.X.size(); ++i) {
      const V3 q{double(p.X[i]), double(p.Y[i]), double(p.Z[i])};
      const double s = Dot(q - o, edges[axis]) / lens[axis];
      lo = std::min(lo, s);
      hi = std::max(hi, s);
    }
    EXPECT_NEAR(lo, 0, 1e-6) << what << " side " << axis;
    EXPECT_NEAR(hi, lens[axis], 1e-6) << what << " side " << axis;
  }
}

TEST(CH_MM, RandomSetsAgainstBruteForce) {
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> coord(-20, 20), count(4, 30);
  std::normal_distribution<double> gauss;
  for (int round = 0; round < 300; ++round) {
    Points p;
    const int n = count(rng);
    for (int i = 0; i < n; ++i) p.Add(coord(rng), coord(rng), coord(rng));
    // Random axes, and now and then one along a coordinate axis.
    V3 axis{gauss(rng), gauss(rng), gauss(rng)};
    if (round % 10 == 0) axis = {0, 0, round % 20 == 0 ? 1.0 : -1.0};
    if (round % 10 == 5) axis = {round % 20 == 5 ? 1.0 : -1.0, 0, 0};
    axis = {axis.x / Norm(axis), axis.y / Norm(axis), axis.z / Norm(axis)};
    double lo = INFINITY, hi = -INFINITY;
    for (size_t i = 0; i < p.X.size(); ++i) {
      const double s = Dot(V3{double(p.X[i]), double(p.Y[i]), double(p.Z[i])}, axis);
      lo = std::min(lo, s);
      hi = std::max(hi, s);
    }
    double width, diameter;
    BruteWidthDiameter(p, axis, width, diameter);
    if (width < 1e-6) continue;  // collinear projections are outside the contract
    const BoxRecord r = Fit(p, axis.x, axis.y, axis.z, hi, lo);
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_NEAR(r.A1, width, 1e-9 * (1 + width));
    EXPECT_NEAR(r.B2, diameter, 1e-9 * (1 + diameter));
    ExpectTightBox(p, {r.xo1, r.yo1, r.zo1}, {r.xa1, r.ya1, r.za1}, {r.xb1, r.yb1, r.zb1}, {r.xc1, r.yc1, r.zc1},
                   r.A1, r.B1, hi - lo, "box 1");
    ExpectTightBox(p, {r.xo2, r.yo2, r.zo2}, {r.xa2, r.ya2, r.za2}, {r.xb2, r.yb2, r.zb2}, {r.xc2, r.yc2, r.zc2},
                   r.A2, r.B2, hi - lo, "box 2");
  }
}

TEST(Diameter, FirstFarthestPairInListOrder) {
  Points p = BoxCorners(1, 1, 1);
  int a = -1, b = -1;
  EXPECT_DOUBLE_EQ(Diameter(8, p.X.data(), p.Y.data(), p.Z.data(), p.list.data(), &a, &b), 3);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 7);
  // Listed in reverse, the first pair in list order is (7, 0).
  std::vector<int> rev(p.list.rbegin(), p.list.rend());
  Diameter(8, p.X.data(), p.Y.data(), p.Z.data(), rev.data(), &a, &b);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 0);
}

}  // namespace
