// voxbox_f and voxbox as a user runs them: exact output of small stacks, the
// failures, and on random labelled stacks an independent brute force for
// the height over the lowest face, the diameter, the boxes' lengths and
// their containing every corner of the value's voxels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "mesh_check.h"
#include "stack.h"
#include "testcommon.h"

namespace {

using meshcheck::P;
using testcommon::RunResult;
using testcommon::TempDir;
using stackfixture::Volume;

// The two programs, with the message each gives when its frames cannot be
// allocated.
struct Program {
  const char *name;
  const char *noFrameMemory;
};
const Program kPrograms[] = {{"voxbox_f", "no allocatable memory for image.\n"},
                             {"voxbox", "memory allocation error.\n"}};
void PrintTo(const Program &p, std::ostream *os) { *os << p.name; }
const char kUsage[] = "usage : voxbox directory nameFile rangeList\n";

struct V3 {
  double x, y, z;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(double s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Norm(V3 a) { return sqrt(Dot(a, a)); }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 Of(const P &p) { return {double(p.x), double(p.y), double(p.z)}; }

// One printed block: three lengths, corner o and the three corners after it,
// the i-th of which lies at the i-th length from o.
struct Block {
  double len[3];
  V3 o, corner[3];
  std::string lengths;  // the first line as printed
};

struct ValueBoxes {
  int value;
  Block block[4];
};

std::vector<double> Numbers(const std::string &line, size_t count) {
  std::vector<double> out;
  std::stringstream ss(line);
  std::string field;
  while (std::getline(ss, field, '\t')) out.push_back(strtod(field.c_str(), nullptr));
  EXPECT_EQ(out.size(), count) << "line: " << line;
  out.resize(count);
  return out;
}

// Splits an output into its values, checking the shape of every line.
std::vector<ValueBoxes> Parse(const std::string &out) {
  std::vector<std::string> lines;
  std::stringstream ss(out);
  for (std::string line; std::getline(ss, line);) lines.push_back(line);
  EXPECT_TRUE(out.empty() || out.back() == '\n');
  std::vector<ValueBoxes> values;
  EXPECT_EQ(lines.size() % 9, 0u) << out;
  for (size_t i = 0; i + 9 <= lines.size(); i += 9) {
    ValueBoxes v;
    v.value = atoi(lines[i].c_str());
    EXPECT_EQ(std::to_string(v.value), lines[i]);
    for (int b = 0; b < 4; ++b) {
      Block &k = v.block[b];
      k.lengths = lines[i + 1 + 2 * b];
      const std::vector<double> l = Numbers(k.lengths, 3), c = Numbers(lines[i + 2 + 2 * b], 12);
      for (int j = 0; j < 3; ++j) k.len[j] = l[j];
      k.o = {c[0], c[1], c[2]};
      for (int j = 0; j < 3; ++j) k.corner[j] = {c[3 + 3 * j], c[4 + 3 * j], c[5 + 3 * j]};
    }
    values.push_back(v);
  }
  return values;
}

std::string Lengths(const ValueBoxes &v) {
  std::string s;
  for (const Block &b : v.block) s += b.lengths + "\n";
  return s;
}

// Printed numbers carry six significant digits.
bool Near(double printed, double exact) { return fabs(printed - exact) <= 1e-5 * (1 + fabs(exact)); }

// The block is a box: its edges from o are orthogonal with the printed
// lengths, and every point lies inside it.
void ExpectBoxAround(const Block &b, const std::vector<P> &points, const std::string &what) {
  V3 e[3];
  for (int i = 0; i < 3; ++i) {
    e[i] = b.corner[i] - b.o;
    EXPECT_NEAR(Norm(e[i]), b.len[i], 1e-4 * (1 + b.len[i])) << what << " edge " << i;
  }
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j) EXPECT_NEAR(Dot(e[i], e[j]), 0, 1e-3 * (1 + b.len[i] * b.len[j])) << what;
  for (const P &p : points)
    for (int i = 0; i < 3; ++i) {
      const double s = Dot(Of(p) - b.o, e[i]) / Norm(e[i]);
      EXPECT_GE(s, -1e-3) << what << " corner " << p.x << "," << p.y << "," << p.z << " edge " << i;
      EXPECT_LE(s, b.len[i] + 1e-3) << what << " corner " << p.x << "," << p.y << "," << p.z << " edge " << i;
    }
}

std::vector<P> CornersOf(const Volume &vol, int value) {
  return meshcheck::VoxelCorners(vol.nx, vol.ny, vol.nz,
                                 [&](int x, int y, int z) { return vol.at(x, y, z) == value; });
}

// ---------------------------------------------------------------------------
// Brute force.

// The corners that can be hull vertices: per line of constant y and z the
// first and the last.  The hull of these is the hull of all corners.
std::vector<P> RowEnds(const std::vector<P> &corners) {
  std::map<std::pair<int64_t, int64_t>, std::pair<int64_t, int64_t>> ends;
  for (const P &p : corners) {
    auto it = ends.find({p.y, p.z});
    if (it == ends.end())
      ends[{p.y, p.z}] = {p.x, p.x};
    else
      it->second = {std::min(it->second.first, p.x), std::max(it->second.second, p.x)};
  }
  std::vector<P> out;
  for (const auto &e : ends) {
    out.push_back({e.second.first, e.first.first, e.first.second});
    if (e.second.second != e.second.first) out.push_back({e.second.second, e.first.first, e.first.second});
  }
  return out;
}

struct Hull3 {
  double H = INFINITY;          // least height over a face plane
  std::vector<V3> lowAxes;      // unit normals of the face planes with that height
  int64_t D2 = 0;               // squared diameter
  std::vector<V3> diameterAxes; // unit directions of the farthest pairs
};

// Face planes are the planes through three points with every point on one
// side; the height over one is the largest distance of a point from it.
Hull3 BruteHull(const std::vector<P> &pts) {
  Hull3 h;
  const size_t n = pts.size();
  struct Plane {
    double height;
    V3 axis;
  };
  std::vector<Plane> planes;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      for (size_t k = j + 1; k < n; ++k) {
        const P &a = pts[i], &b = pts[j], &c = pts[k];
        const int64_t ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const int64_t wx = c.x - a.x, wy = c.y - a.y, wz = c.z - a.z;
        const int64_t nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
        if (nx == 0 && ny == 0 && nz == 0) continue;
        int64_t lo = 0, hi = 0;
        for (const P &p : pts) {
          const int64_t s = nx * (p.x - a.x) + ny * (p.y - a.y) + nz * (p.z - a.z);
          lo = std::min(lo, s);
          hi = std::max(hi, s);
        }
        if (lo < 0 && hi > 0) continue;
        const double len = sqrt(double(nx * nx + ny * ny + nz * nz));
        planes.push_back({double(hi - lo) / len, {nx / len, ny / len, nz / len}});
      }
  for (const Plane &p : planes) h.H = std::min(h.H, p.height);
  for (const Plane &p : planes)
    if (p.height <= h.H * (1 + 1e-12)) h.lowAxes.push_back(p.axis);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j) {
      const int64_t dx = pts[j].x - pts[i].x, dy = pts[j].y - pts[i].y, dz = pts[j].z - pts[i].z;
      const int64_t d2 = dx * dx + dy * dy + dz * dz;
      if (d2 > h.D2) h.diameterAxes.clear();
      if (d2 >= h.D2) {
        h.D2 = d2;
        const double d = sqrt(double(d2));
        h.diameterAxes.push_back({dx / d, dy / d, dz / d});
      }
    }
  return h;
}

// Distinct directions up to sign.
int DistinctAxes(const std::vector<V3> &axes) {
  std::vector<V3> kept;
  for (const V3 &a : axes) {
    bool seen = false;
    for (const V3 &k : kept) seen = seen || fabs(fabs(Dot(a, k)) - 1) < 1e-9;
    if (!seen) kept.push_back(a);
  }
  return static_cast<int>(kept.size());
}

// Whether a printed axis is one of the exact axes (up to sign); *exact gets
// the one it matches.
bool AmongAxes(V3 axis, const std::vector<V3> &axes, V3 *exact) {
  for (const V3 &a : axes)
    if (fabs(fabs(Dot(axis, a)) - 1) < 1e-4) {
      *exact = a;
      return true;
    }
  return false;
}

// The projection onto the plane perpendicular to a unit axis: the least
// width over its hull edges with the extents along those edges, and the
// diameter with the extents across the farthest pairs.
struct Hull2 {
  double width = INFINITY, diameter = 0;
  std::vector<double> alongEdge, acrossDiameter;
};

Hull2 BruteProjection(const std::vector<P> &pts, V3 axis) {
  const V3 helper = fabs(axis.x) < 0.6 ? V3{1, 0, 0} : V3{0, 1, 0};
  V3 e1 = Cross(axis, helper);
  e1 = (1 / Norm(e1)) * e1;
  const V3 e2 = Cross(axis, e1);
  std::vector<double> u, v;
  for (const P &p : pts) {
    u.push_back(Dot(Of(p), e1));
    v.push_back(Dot(Of(p), e2));
  }
  const size_t n = u.size();
  struct Cand {
    double key, extent;
  };
  std::vector<Cand> edges, pairs;
  for (size_t i = 0; i < n; ++i)
    for (size_t k = i + 1; k < n; ++k) {
      const double du = u[k] - u[i], dv = v[k] - v[i], len = sqrt(du * du + dv * dv);
      if (len < 1e-7) continue;
      double lo = 0, hi = 0, alo = INFINITY, ahi = -INFINITY;
      for (size_t t = 0; t < n; ++t) {
        const double across = (du * (v[t] - v[i]) - dv * (u[t] - u[i])) / len;
        const double along = (du * (u[t] - u[i]) + dv * (v[t] - v[i])) / len;
        lo = std::min(lo, across);
        hi = std::max(hi, across);
        alo = std::min(alo, along);
        ahi = std::max(ahi, along);
      }
      if (lo > -1e-7 || hi < 1e-7) edges.push_back({hi - lo, ahi - alo});
      pairs.push_back({len, hi - lo});
    }
  Hull2 h;
  for (const Cand &c : edges) h.width = std::min(h.width, c.key);
  for (const Cand &c : pairs) h.diameter = std::max(h.diameter, c.key);
  for (const Cand &c : edges)
    if (c.key <= h.width + 1e-7) h.alongEdge.push_back(c.extent);
  for (const Cand &c : pairs)
    if (c.key >= h.diameter - 1e-7) h.acrossDiameter.push_back(c.extent);
  return h;
}

bool AmongLengths(double printed, const std::vector<double> &lengths) {
  for (double l : lengths)
    if (Near(printed, l)) return true;
  return false;
}

// Checks one value's four blocks against the brute force of its corners.
void CheckValue(const ValueBoxes &v, const std::vector<P> &corners, const std::string &what) {
  const std::vector<P> pts = RowEnds(corners);
  const Hull3 h = BruteHull(pts);
  const double D = sqrt(double(h.D2));
  for (int b = 0; b < 4; ++b) {
    const Block &k = v.block[b];
    const std::string where = what + " block " + std::to_string(b + 1);
    ExpectBoxAround(k, corners, where);
    // The axis runs from o to c: the first corner in blocks 1 and 2, the
    // third in blocks 3 and 4.
    const bool face = b < 2;
    const int c = face ? 0 : 2;
    const double axisLength = k.len[c];
    const V3 axis = (1 / Norm(k.corner[c] - k.o)) * (k.corner[c] - k.o);
    V3 exact;
    if (face) {
      EXPECT_TRUE(Near(axisLength, h.H)) << where << ": H " << axisLength << " brute " << h.H;
      ASSERT_TRUE(AmongAxes(axis, h.lowAxes, &exact)) << where << ": not the normal of a lowest face";
    } else {
      EXPECT_TRUE(Near(axisLength, D)) << where << ": D " << axisLength << " brute " << D;
      ASSERT_TRUE(AmongAxes(axis, h.diameterAxes, &exact)) << where << ": not along a farthest pair";
    }
    // The projection about the exact axis, so that ties stay ties.
    const Hull2 p = BruteProjection(pts, exact);
    // The lengths across and along, A and B, in block order.
    const double A = face ? k.len[1] : k.len[0], B = face ? k.len[2] : k.len[1];
    if (b % 2 == 0) {
      EXPECT_TRUE(Near(A, p.width)) << where << ": A1 " << A << " brute " << p.width;
      EXPECT_TRUE(AmongLengths(B, p.alongEdge)) << where << ": B1 " << B;
    } else {
      EXPECT_TRUE(AmongLengths(A, p.acrossDiameter)) << where << ": A2 " << A;
      EXPECT_TRUE(Near(B, p.diameter)) << where << ": B2 " << B << " brute " << p.diameter;
    }
  }
}

// ---------------------------------------------------------------------------

Volume OneVoxel(int nx, int ny, int nz, int x, int y, int z, uint16_t v) {
  Volume vol(nx, ny, nz);
  vol.at(x, y, z) = v;
  return vol;
}

void Fill(Volume &vol, int x0, int y0, int z0, int lx, int ly, int lz, uint16_t v) {
  for (int z = z0; z < z0 + lz; ++z)
    for (int y = y0; y < y0 + ly; ++y)
      for (int x = x0; x < x0 + lx; ++x) vol.at(x, y, z) = v;
}

// Runs a program on a stack and parses what it printed; the run must succeed
// silently on standard error.
std::vector<ValueBoxes> RunBoxes(const char *program, const TempDir &dir, const std::string &names,
                                 const char *range) {
  const RunResult r = testcommon::Run(program, {dir.path(), names, range});
  EXPECT_EQ(r.status, 0) << program;
  EXPECT_EQ(r.err, "") << program;
  return Parse(r.out);
}

class Voxbox : public ::testing::TestWithParam<Program> {};

TEST_P(Voxbox, OneVoxel) {
  TempDir dir;
  const Volume vol = OneVoxel(4, 3, 3, 2, 1, 1, 7);
  const std::string names = stackfixture::WriteStack(dir, vol);
  const RunResult r = testcommon::Run(GetParam().name, {dir.path(), names, "7"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<ValueBoxes> values = Parse(r.out);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(r.out.substr(0, 2), "7\n");
  EXPECT_EQ(Lengths(values[0]),
            "1\t1\t1\n1\t1.41421\t1.41421\n1.41421\t1.63299\t1.73205\n1.41421\t1.63299\t1.73205\n");
  CheckValue(values[0], CornersOf(vol, 7), GetParam().name);
  // The diameter runs from the first point, the voxel's least corner, to
  // the opposite one.
  for (int b = 2; b < 4; ++b) {
    const Block &k = values[0].block[b];
    EXPECT_NEAR(Dot(k.corner[2] - k.o, V3{1, 1, 1}), 3, 1e-4) << "block " << b + 1;
  }
}

// A box of L1 x L2 x L3 voxels (L1 > L2 > L3) stands on a face across its
// thinnest extent: H = L3, A1 = L2, B1 = L1, and c1 lies L3 from o1 into the
// box.  With the thin extent along x the axis takes the general basis.
TEST_P(Voxbox, BoxShapedObject) {
  struct Case {
    int lx, ly, lz;
    V3 thin;
  } cases[] = {{5, 3, 2, {0, 0, 1}}, {2, 3, 4, {1, 0, 0}}, {4, 2, 3, {0, 1, 0}}};
  for (const Case &c : cases) {
    TempDir dir;
    Volume vol(c.lx + 2, c.ly + 2, c.lz + 1);
    Fill(vol, 1, 2, 1, c.lx, c.ly, c.lz, 300);
    const std::string names = stackfixture::WriteStack(dir, vol);
    const std::vector<ValueBoxes> values = RunBoxes(GetParam().name, dir, names, "1-65535");
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].value, 300);
    const Block &b1 = values[0].block[0];
    const std::vector<int> sorted = [&] {
      std::vector<int> s{c.lx, c.ly, c.lz};
      std::sort(s.begin(), s.end());
      return s;
    }();
    EXPECT_EQ(b1.lengths, std::to_string(sorted[0]) + "\t" + std::to_string(sorted[1]) + "\t" +
                              std::to_string(sorted[2]));
    // o1 on one of the two thin-side faces, c1 on the other.
    const V3 lo{1, 2, 1}, along = b1.corner[0] - b1.o;
    EXPECT_NEAR(fabs(Dot(along, c.thin)), sorted[0], 1e-4);
    const double level = Dot(b1.o - lo, c.thin);
    EXPECT_TRUE(fabs(level) < 1e-4 || fabs(level - sorted[0]) < 1e-4) << level;
    EXPECT_NEAR(Dot(b1.corner[0] - lo, c.thin), sorted[0] - level, 1e-4);
    CheckValue(values[0], CornersOf(vol, 300), GetParam().name);
  }
}

// Values come in ascending order, each on its own; a selected value that is
// absent prints nothing, and so does an unselected one.
TEST_P(Voxbox, ValuesInAscendingOrder) {
  TempDir dir;
  Volume vol(6, 5, 3);
  Fill(vol, 0, 0, 0, 2, 2, 1, 9);
  Fill(vol, 3, 1, 1, 3, 2, 2, 4);
  Fill(vol, 0, 3, 2, 1, 1, 1, 2);
  vol.at(5, 4, 0) = 5;
  const std::string names = stackfixture::WriteStack(dir, vol);
  const std::vector<ValueBoxes> values = RunBoxes(GetParam().name, dir, names, "2-4,6-9");
  ASSERT_EQ(values.size(), 3u);
  const int expected[] = {2, 4, 9};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(values[i].value, expected[i]);
    CheckValue(values[i], CornersOf(vol, expected[i]), GetParam().name);
  }
}

// Two blobs of one value, in one plane and apart, make one hull.
TEST_P(Voxbox, TwoBlobsMakeOneHull) {
  TempDir dir;
  Volume vol(8, 3, 1);
  vol.at(0, 1, 0) = 3;
  vol.at(6, 1, 0) = 3;
  const std::string names = stackfixture::WriteStack(dir, vol);
  const std::vector<ValueBoxes> values = RunBoxes(GetParam().name, dir, names, "3");
  ASSERT_EQ(values.size(), 1u);
  // The hull is the box [0, 7] x [1, 2] x [0, 1]: height 1 over its long
  // sides, diameter sqrt(51).
  EXPECT_EQ(values[0].block[0].lengths, "1\t1\t7");
  EXPECT_EQ(values[0].block[2].lengths.substr(values[0].block[2].lengths.rfind('\t')), "\t7.14143");
  CheckValue(values[0], CornersOf(vol, 3), GetParam().name);
}

TEST_P(Voxbox, NothingSelectedPrintsNothing) {
  TempDir dir;
  const std::string names = stackfixture::WriteStack(dir, OneVoxel(3, 3, 2, 1, 1, 1, 7));
  for (const char *range : {"8", "1-6,8-65535"}) {
    const RunResult r = testcommon::Run(GetParam().name, {dir.path(), names, range});
    EXPECT_EQ(r.status, 0) << range;
    EXPECT_EQ(r.out, "") << range;
    EXPECT_EQ(r.err, "") << range;
  }
}

TEST_P(Voxbox, Failures) {
  TempDir dir;
  const std::string names = stackfixture::WriteStack(dir, OneVoxel(3, 3, 2, 1, 1, 1, 7));
  stackfixture::WriteHugeSlice(dir, "huge.tif");
  const std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
  testcommon::AllowAllocationFailure();

  struct Case {
    const char *name;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"no argument", {}, kUsage},
      {"two arguments", {dir.path(), names}, kUsage},
      {"four arguments", {dir.path(), names, "7", "7"}, kUsage},
      {"a frame too large",
       {dir.path(), "-huge.tif", "1"},
       GetParam().noFrameMemory},
  };
  for (const Case &c : cases) {
    const RunResult r = testcommon::Run(GetParam().name, c.args);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(testcommon::WithoutSanitizerLines(r.err), c.err) << c.name;
  }
  setenv("ASAN_OPTIONS", asan.c_str(), 1);
}

INSTANTIATE_TEST_SUITE_P(Programs, Voxbox, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Random labelled stacks: values 1 to 3 as noise or as overlapping boxes.

Volume RandomStack(std::mt19937 &rng) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Volume vol(pick(1, 6), pick(1, 5), pick(1, 4));
  if (pick(0, 1) == 0) {
    for (uint16_t &s : vol.samples) s = static_cast<uint16_t>(pick(0, 5) < 3 ? pick(1, 3) : 0);
  } else {
    for (int n = pick(1, 5); n > 0; --n) {
      const int x = pick(0, vol.nx - 1), y = pick(0, vol.ny - 1), z = pick(0, vol.nz - 1);
      Fill(vol, x, y, z, pick(1, vol.nx - x), pick(1, vol.ny - y), pick(1, vol.nz - z),
           static_cast<uint16_t>(pick(1, 3)));
    }
  }
  return vol;
}

TEST(VoxboxRandom, BothEnginesAgainstBruteForce) {
  std::mt19937 rng(7301);
  int compared = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    const Volume vol = RandomStack(rng);
    const std::string names = stackfixture::WriteStack(dir, vol);
    std::vector<ValueBoxes> out[2];
    for (int e = 0; e < 2; ++e) out[e] = RunBoxes(kPrograms[e].name, dir, names, "1-3");
    ASSERT_EQ(out[0].size(), out[1].size());
    for (size_t i = 0; i < out[0].size(); ++i) {
      const int value = out[0][i].value;
      ASSERT_EQ(out[1][i].value, value);
      const std::vector<P> corners = CornersOf(vol, value);
      for (int e = 0; e < 2; ++e)
        CheckValue(out[e][i], corners, std::string(kPrograms[e].name) + " value " + std::to_string(value));
      // H and D do not depend on which face or pair wins.  The box lengths
      // do not either where the lowest face's direction and the farthest
      // pair are unique, apart from the extent along the edge of minimum
      // width and across the 2D diameter where those have ties: the mirrored
      // projection of voxbox meets tied edges and pairs in the other order.
      const std::vector<P> pts = RowEnds(corners);
      const Hull3 h = BruteHull(pts);
      const bool unique = DistinctAxes(h.lowAxes) == 1 && h.diameterAxes.size() == 1;
      compared += unique;
      for (int b = 0; b < 4; ++b) {
        const Block &f = out[0][i].block[b], &g = out[1][i].block[b];
        const std::string what = "value " + std::to_string(value) + " block " + std::to_string(b + 1);
        const int axis = b < 2 ? 0 : 2;
        EXPECT_TRUE(Near(f.len[axis], g.len[axis])) << what;
        if (!unique) continue;
        const Hull2 p = BruteProjection(pts, b < 2 ? h.lowAxes[0] : h.diameterAxes[0]);
        const int across = b < 2 ? 1 : 0, along = across + 1;
        const std::vector<double> &ties = b % 2 == 0 ? p.alongEdge : p.acrossDiameter;
        const bool tied = std::any_of(ties.begin(), ties.end(), [&](double l) { return !Near(l, ties[0]); });
        if (b % 2 == 0 || !tied) {
          EXPECT_TRUE(Near(f.len[across], g.len[across])) << what << " A";
        }
        if (b % 2 == 1 || !tied) {
          EXPECT_TRUE(Near(f.len[along], g.len[along])) << what << " B";
        }
      }
    }
  }
  EXPECT_GT(compared, 5) << "too few values with a unique lowest face and farthest pair";
}

}  // namespace
