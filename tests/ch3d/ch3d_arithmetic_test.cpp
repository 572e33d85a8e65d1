// The engine's arithmetics one by one against 128-bit references: the byte
// integers on the whole int32 range, the native signs at the bound of the
// narrow one and past it, the choice between them, and whole hulls built
// with each, which must agree in every list and face.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "ch3d.h"
#include "ch3d_internal.h"
#include "ch3d_support.h"

namespace {

using ch3d_internal::Arithmetic;
using ch3d_internal::kNarrowSpan;
using ch3dtest::Point;
using ch3dtest::RefOrient2;
using ch3dtest::RefOrient3;

// Coordinates that stress every byte and sign position of the products.
const int32_t kExtremes[] = {INT32_MIN, INT32_MIN + 1, -1073741824, -65536, -255, -1, 0,
                             1, 255, 65536, 1073741824, INT32_MAX - 1, INT32_MAX};
constexpr int kNumExtremes = sizeof kExtremes / sizeof kExtremes[0];

// The value of an n-byte two's complement integer, least significant first.
__int128 FromBytes(const unsigned char* b, int n) {
  unsigned __int128 u = 0;
  for (int i = n - 1; i >= 0; --i) u = u << 8 | b[i];
  if (b[n - 1] & 0x80) u -= static_cast<unsigned __int128>(1) << (8 * n);
  return static_cast<__int128>(u);
}

std::vector<unsigned char> Bytes(std::initializer_list<int> b) {
  return std::vector<unsigned char>(b.begin(), b.end());
}

TEST(Ch3dArithmetic, ByteProductsGiveTheirDocumentedBytes) {
  struct Case {
    const char* what;
    int32_t a, b, c;  // c == 0 and three == false: Mul_2
    bool three;
    std::vector<unsigned char> bytes;
  };
  const Case cases[] = {
      {"min x min", INT32_MIN, INT32_MIN, 0, false, Bytes({0, 0, 0, 0, 0, 0, 0, 0x40})},
      {"-1 x 1", -1, 1, 0, false, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"max x min", INT32_MAX, INT32_MIN, 0, false, Bytes({0, 0, 0, 0x80, 0, 0, 0, 0xC0})},
      {"min x min x min", INT32_MIN, INT32_MIN, INT32_MIN, true,
       Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE0})},
      {"max x max x max", INT32_MAX, INT32_MAX, INT32_MAX, true,
       Bytes({0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0, 0, 0x40, 0xFF, 0xFF, 0xFF, 0x1F})},
  };
  for (const Case& c : cases) {
    unsigned char out[12];
    if (c.three)
      ch3d_internal::Mul_3(c.a, c.b, c.c, out);
    else
      ch3d_internal::Mul_2(c.a, c.b, out);
    EXPECT_EQ(std::vector<unsigned char>(out, out + c.bytes.size()), c.bytes) << c.what;
  }
}

TEST(Ch3dArithmetic, ByteIntegersMatchWideIntegersOverTheInt32Range) {
  std::mt19937 rng(21);
  std::uniform_int_distribution<int> pick(0, kNumExtremes - 1);
  std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
  for (int trial = 0; trial < 20000; ++trial) {
    auto coord = [&]() { return trial % 2 ? kExtremes[pick(rng)] : any(rng); };
    int32_t X[3], Y[3], Z[3];
    for (int i = 0; i < 3; ++i) {
      X[i] = coord();
      Y[i] = coord();
      Z[i] = coord();
    }
    unsigned char two[8], three[12], det[13];
    ch3d_internal::Mul_2(X[0], Y[0], two);
    ASSERT_TRUE(FromBytes(two, 8) == static_cast<__int128>(X[0]) * Y[0]) << trial;
    ch3d_internal::Mul_3(X[0], Y[0], Z[0], three);
    ASSERT_TRUE(FromBytes(three, 12) == static_cast<__int128>(X[0]) * Y[0] * Z[0]) << trial;
    ch3d_internal::Det(0, 1, 2, X, Y, Z, det);
    __int128 want = 0;
    for (int i = 0; i < 3; ++i) {
      const int j = (i + 1) % 3, k = (i + 2) % 3;
      want += static_cast<__int128>(X[i]) * Y[j] * Z[k] - static_cast<__int128>(X[i]) * Y[k] * Z[j];
    }
    ASSERT_TRUE(FromBytes(det, 13) == want) << trial;
  }
}

// Four points from the arrays, as references want them.
Point At(const std::vector<int32_t>& x, const std::vector<int32_t>& y,
         const std::vector<int32_t>& z, int i) {
  return {x[i], y[i], z[i]};
}

// Holds the native signs and the byte integers' exact signs against the
// references on four points; narrow only when the points allow it.
void ExpectNativeSigns(const std::vector<int32_t>& x, const std::vector<int32_t>& y,
                       const std::vector<int32_t>& z, bool narrow, const std::string& what) {
  const int want3 = RefOrient3(At(x, y, z, 0), At(x, y, z, 1), At(x, y, z, 2), At(x, y, z, 3));
  const int q[4] = {0, 1, 2, 3};
  ASSERT_EQ(ch3d_internal::WideOrient3(0, 1, 2, 3, x.data(), y.data(), z.data()), want3) << what;
  ASSERT_EQ(ch3d_internal::JD1SSS(q, x.data(), y.data(), z.data()), want3) << what;
  if (narrow) {
    ASSERT_EQ(ch3d_internal::NarrowOrient3(0, 1, 2, 3, x.data(), y.data(), z.data()), want3)
        << what;
  }
  const std::vector<int32_t>* pairs[3][2] = {{&x, &y}, {&z, &x}, {&y, &z}};
  for (auto& pq : pairs) {
    const std::vector<int32_t>& P = *pq[0];
    const std::vector<int32_t>& Q = *pq[1];
    for (int c = 2; c < 4; ++c) {
      const int want2 = RefOrient2(P[0], Q[0], P[1], Q[1], P[c], Q[c]);
      ASSERT_EQ(ch3d_internal::WideOrient2(0, 1, c, P.data(), Q.data()), want2) << what;
      ASSERT_EQ(ch3d_internal::JSD1SS(0, 1, c, P.data(), Q.data()), want2) << what;
      if (narrow) {
        ASSERT_EQ(ch3d_internal::NarrowOrient2(0, 1, c, P.data(), Q.data()), want2) << what;
      }
    }
  }
}

TEST(Ch3dArithmetic, WideSignsMatchTheReferenceOverTheInt32Range) {
  std::mt19937 rng(8);
  std::uniform_int_distribution<int> pick(0, kNumExtremes - 1);
  std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
  for (int trial = 0; trial < 20000; ++trial) {
    std::vector<int32_t> x(4), y(4), z(4);
    for (int i = 0; i < 4; ++i) {
      auto coord = [&]() { return trial % 2 ? kExtremes[pick(rng)] : any(rng); };
      x[i] = coord();
      y[i] = coord();
      z[i] = coord();
    }
    ExpectNativeSigns(x, y, z, false, "trial " + std::to_string(trial));
  }
}

TEST(Ch3dArithmetic, NarrowSignsAreExactUpToTheirBound) {
  // Points whose every axis spans exactly the bound, anywhere in the int32
  // range: each coordinate at one end of the span, at the other, or in
  // between, so that the differences reach the bound in every position and
  // both signs, and the determinant reaches its largest magnitudes.
  std::mt19937 rng(13);
  const int64_t bases[] = {INT32_MIN, -kNarrowSpan / 2, 0, INT32_MAX - kNarrowSpan};
  std::uniform_int_distribution<int> end(0, 3);
  std::uniform_int_distribution<int64_t> inside(0, kNarrowSpan);
  for (int64_t base : bases) {
    for (int trial = 0; trial < 5000; ++trial) {
      std::vector<int32_t> c[3];
      for (std::vector<int32_t>& axis : c) {
        axis.resize(4);
        for (int i = 0; i < 4; ++i) {
          const int e = end(rng);
          const int64_t off = e == 0 ? 0 : e == 1 ? kNarrowSpan : e == 2 ? kNarrowSpan - 1 : inside(rng);
          axis[i] = static_cast<int32_t>(base + off);
        }
        // Both ends of the span occur, so the set spans exactly the bound.
        axis[trial % 4] = static_cast<int32_t>(base);
        axis[(trial + 1 + trial / 4 % 3) % 4] = static_cast<int32_t>(base + kNarrowSpan);
      }
      ASSERT_TRUE(ch3d_internal::FitsNarrow(c[0].data(), c[1].data(), c[2].data(), 4));
      ExpectNativeSigns(c[0], c[1], c[2], true, "trial " + std::to_string(trial));
    }
  }
  // The largest determinant of the span: rows (S, S, 0), (0, S, S), (S, 0, S)
  // and their mirror images, and the largest 2D orientation.
  const int32_t S = static_cast<int32_t>(kNarrowSpan);
  ExpectNativeSigns({0, S, 0, S}, {0, S, S, 0}, {0, 0, S, S}, true, "largest");
  ExpectNativeSigns({S, 0, S, 0}, {S, 0, 0, S}, {S, S, 0, 0}, true, "largest, mirrored");
  ExpectNativeSigns({0, S, S, 0}, {0, 0, S, S}, {0, S, 0, S}, true, "largest 2D");
}

// The smallest span S at which the largest determinant of points spanning
// S on every axis, 2 S^3 (six times the largest tetrahedron in a cube of
// side S), leaves int64.
int64_t SmallestOverflowingSpan() {
  auto fits = [](int64_t s) { return 2 * static_cast<__int128>(s) * s * s <= INT64_MAX; };
  int64_t s = 1;
  while (fits(s * 2)) s *= 2;
  for (int64_t step = s / 2; step > 0; step /= 2)
    if (fits(s + step)) s += step;
  return s + 1;
}

TEST(Ch3dArithmetic, TheNarrowBoundStaysBelowTheSpansWhereInt64Overflows) {
  // The narrow determinant and its partial sums are at most 6 D^3 for the
  // span D (see the bound): that must fit int64 at the engine's bound.
  const __int128 D = kNarrowSpan;
  EXPECT_TRUE(6 * D * D * D <= INT64_MAX) << "the narrow bound " << kNarrowSpan;
  const int64_t overflow = SmallestOverflowingSpan();
  EXPECT_EQ(overflow, 1664511);
  EXPECT_LT(kNarrowSpan, overflow);
  // At the spans where int64 products of the determinant overflow, and at
  // twice the bound, the engine decides with the wide signs, which hold.
  std::mt19937 rng(43);
  for (const int64_t span : {overflow - 1, overflow, int64_t{1} << 21}) {
    const int32_t S = static_cast<int32_t>(span);
    const std::string what = "span " + std::to_string(span);
    ExpectNativeSigns({0, S, 0, S}, {0, S, S, 0}, {0, 0, S, S}, false, what + ", largest");
    ExpectNativeSigns({S, 0, S, 0}, {S, 0, 0, S}, {S, S, 0, 0}, false, what + ", mirrored");
    const std::vector<int32_t> ends = {0, S, 0, S};
    EXPECT_FALSE(ch3d_internal::FitsNarrow(ends.data(), ends.data(), ends.data(), 4)) << what;
    for (const Point& at : {Point{0, 0, 0}, Point{INT32_MIN, -5, 1000}})
      for (int n : {9, 300}) {
        const std::vector<Point> p = ch3dtest::ClusterWithFarPoints(rng, n, at, span);
        EXPECT_EQ(ch3dtest::FirstDifference(ch3dtest::Compute(p),
                                            ch3dtest::ComputeWith(p, Arithmetic::Bytes)),
                  "")
            << what << ", n " << n;
      }
  }
}

TEST(Ch3dArithmetic, TheNarrowSignsServeExactlyUpToTheBound) {
  struct Case {
    const char* what;
    int64_t lo, span;
    int axis;
    bool fits;
  };
  const Case cases[] = {
      {"x at the bound", 0, kNarrowSpan, 0, true},
      {"y at the bound", -5, kNarrowSpan, 1, true},
      {"z at the bound", INT32_MAX - kNarrowSpan, kNarrowSpan, 2, true},
      {"x one past", 0, kNarrowSpan + 1, 0, false},
      {"y one past", INT32_MIN, kNarrowSpan + 1, 1, false},
      {"z one past", 7, kNarrowSpan + 1, 2, false},
      {"the whole int32 range", INT32_MIN, int64_t{INT32_MAX} - INT32_MIN, 2, false},
  };
  for (const Case& c : cases) {
    // Many points near lo, one at lo + span on the tested axis.
    std::vector<int32_t> a[3];
    for (int i = 0; i < 9; ++i)
      for (int k = 0; k < 3; ++k) a[k].push_back(static_cast<int32_t>(c.lo + (i * (k + 2)) % 5));
    a[c.axis][4] = static_cast<int32_t>(c.lo + c.span);
    a[c.axis][2] = static_cast<int32_t>(c.lo);
    EXPECT_EQ(ch3d_internal::FitsNarrow(a[0].data(), a[1].data(), a[2].data(), 9), c.fits)
        << c.what;
    // Only the first n points count.
    EXPECT_TRUE(ch3d_internal::FitsNarrow(a[0].data(), a[1].data(), a[2].data(), 4)) << c.what;
  }
}

// Every arithmetic the set allows gives the very same hull as the byte
// integers: counts, lists, indices and faces in order.
void ExpectSameWithEveryArithmetic(const std::vector<Point>& pts, const std::string& what) {
  const ch3dtest::HullResult bytes = ch3dtest::ComputeWith(pts, Arithmetic::Bytes);
  EXPECT_EQ(ch3dtest::FirstDifference(ch3dtest::Compute(pts), bytes), "") << what;
  EXPECT_EQ(ch3dtest::FirstDifference(ch3dtest::ComputeWith(pts, Arithmetic::Wide), bytes), "")
      << what;
  std::vector<int32_t> x, y, z;
  for (const Point& p : pts) {
    x.push_back(p.x);
    y.push_back(p.y);
    z.push_back(p.z);
  }
  if (ch3d_internal::FitsNarrow(x.data(), y.data(), z.data(), static_cast<uint32_t>(pts.size()))) {
    EXPECT_EQ(ch3dtest::FirstDifference(ch3dtest::ComputeWith(pts, Arithmetic::Narrow), bytes), "")
        << what;
  }
}

TEST(Ch3dArithmetic, WholeHullsAgreeAtTheBoundAndPastIt) {
  std::mt19937 rng(31);
  const Point origins[] = {{0, 0, 0}, {-600000, 3, 100}, {INT32_MIN, INT32_MIN, INT32_MIN}};
  for (const Point& at : origins)
    for (int64_t far : {kNarrowSpan - 1, kNarrowSpan, kNarrowSpan + 1}) {
      for (int n : {9, 40, 300}) {
        const std::vector<Point> p = ch3dtest::ClusterWithFarPoints(rng, n, at, far);
        ExpectSameWithEveryArithmetic(p, "far " + std::to_string(far) + ", n " + std::to_string(n));
      }
    }
}

TEST(Ch3dArithmetic, WholeHullsAgreeOnSmallLargeAndMixedSets) {
  std::mt19937 rng(41);
  for (int n : {4, 5, 6, 7, 8, 13, 57, 400}) {
    for (int rep = 0; rep < 3; ++rep) {
      ExpectSameWithEveryArithmetic(ch3dtest::VoxelCorners(rng, n, 5), "voxel corners");
      ExpectSameWithEveryArithmetic(ch3dtest::Coplanar(rng, n, 30), "coplanar");
      ExpectSameWithEveryArithmetic(ch3dtest::Collinear(rng, n, 30), "collinear");
      ExpectSameWithEveryArithmetic(ch3dtest::Repeated(rng, n, 6, 10), "repeated");
      ExpectSameWithEveryArithmetic(ch3dtest::RandomPoints(rng, n, INT32_MIN, INT32_MAX),
                                    "random over int32");
      ExpectSameWithEveryArithmetic(ch3dtest::NearLimits(rng, n, 3), "near the limits");
      // Small voxel corners and a few points at the int32 limits in one set.
      std::vector<Point> mixed = ch3dtest::VoxelCorners(rng, n, 4);
      const std::vector<Point> limits = ch3dtest::NearLimits(rng, 3, 2);
      mixed.insert(mixed.begin() + n / 2, limits.begin(), limits.end());
      ExpectSameWithEveryArithmetic(mixed, "small and large");
    }
  }
}

}  // namespace
