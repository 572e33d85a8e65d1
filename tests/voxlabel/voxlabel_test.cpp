// voxlabel_f and voxlabel as a user runs them: a labelled slice stack and a
// range list in, one text hull per selected value out.  Every printed hull
// is checked independently: its faces close up consistently oriented, its
// vertices are corners of the value's voxels, and every such corner lies on
// or behind every face, which proves the block is that value's hull.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "mesh_check.h"
#include "stack.h"
#include "testcommon.h"

namespace {

using meshcheck::P;
using meshcheck::Tri;
using testcommon::RunResult;
using testcommon::TempDir;
using stackfixture::Volume;

const char kUsage[] = "usage : voxlabel directory nameFile rangeList\n";
const char *const kPrograms[] = {"voxlabel_f", "voxlabel"};

// One value's block of the output.
struct Block {
  long value = 0;
  std::vector<P> vertices;
  std::vector<std::array<long, 3>> faces;
  std::vector<Tri> Triangles() const {
    std::vector<Tri> t;
    for (const auto &f : faces) t.push_back({vertices[f[0]], vertices[f[1]], vertices[f[2]]});
    return t;
  }
};

// Reads a line of three decimal integers separated by single tabs.
bool Line(std::istringstream &in, long v[3]) {
  std::string line;
  if (!std::getline(in, line)) return false;
  std::istringstream fields(line);
  std::string f;
  int k = 0;
  while (std::getline(fields, f, '\t')) {
    if (k == 3 || f.empty() || f.find_first_not_of("-0123456789") != std::string::npos) return false;
    v[k++] = std::stol(f);
  }
  return k == 3;
}

// The blocks of an output; fails the test on any malformed line.
std::vector<Block> Parse(const std::string &out) {
  std::vector<Block> blocks;
  if (!out.empty() && out.back() != '\n') ADD_FAILURE() << "output does not end with a newline";
  std::istringstream in(out);
  long head[3];
  while (in.peek() != EOF) {
    if (!Line(in, head)) {
      ADD_FAILURE() << "malformed count line in\n" << out;
      return blocks;
    }
    Block b;
    b.value = head[0];
    for (long i = 0; i < head[1]; ++i) {
      long v[3];
      if (!Line(in, v)) {
        ADD_FAILURE() << "malformed vertex line of value " << b.value;
        return blocks;
      }
      b.vertices.push_back({v[0], v[1], v[2]});
    }
    for (long i = 0; i < head[2]; ++i) {
      long f[3];
      if (!Line(in, f)) {
        ADD_FAILURE() << "malformed face line of value " << b.value;
        return blocks;
      }
      for (long n : f) {
        if (n < 0 || n >= head[1]) {
          ADD_FAILURE() << "face number " << n << " outside the vertex list of value " << b.value;
          return blocks;
        }
      }
      b.faces.push_back({f[0], f[1], f[2]});
    }
    blocks.push_back(b);
  }
  return blocks;
}

std::vector<P> CornersOf(const Volume &vol, long value) {
  return meshcheck::VoxelCorners(vol.nx, vol.ny, vol.nz,
                                 [&](int x, int y, int z) { return vol.at(x, y, z) == value; });
}

// Everything a block must satisfy to be the hull of value b.value in vol.
std::string CheckBlock(const std::string &program, const Block &b, const Volume &vol) {
  const std::vector<P> corners = CornersOf(vol, b.value);
  std::string why = meshcheck::CheckHullOf(b.Triangles(), corners);
  if (!why.empty()) return why;
  std::set<P> used;
  for (const Tri &t : b.Triangles()) used.insert(t.begin(), t.end());
  const std::set<P> all(corners.begin(), corners.end());
  const std::set<P> listed(b.vertices.begin(), b.vertices.end());
  if (listed.size() != b.vertices.size()) return "a vertex is listed twice";
  for (const P &v : b.vertices) {
    if (all.count(v) == 0) return "a listed vertex is no voxel corner";
    // voxlabel lists only the vertices of its faces; voxlabel_f every hull
    // vertex, and a corner that no face uses can only lie on the hull's
    // boundary: on or behind every face, which CheckContains has shown.
    if (program == "voxlabel" && used.count(v) == 0) return "a listed vertex lies on no face";
  }
  return "";
}

// The true corners of a convex mesh: the vertices that lie on three or more
// distinct face planes (a point inside an edge lies on two, inside a flat
// side on one).
std::set<P> TrueCorners(const std::vector<Tri> &tris) {
  std::set<P> planes;
  std::vector<std::pair<P, int64_t>> withOffset;
  for (const Tri &t : tris) {
    P n = meshcheck::Normal(t);
    int64_t g = std::gcd(std::gcd(std::llabs(n.x), std::llabs(n.y)), std::llabs(n.z));
    n = {n.x / g, n.y / g, n.z / g};
    if (planes.insert(n).second) withOffset.push_back({n, n.x * t[0].x + n.y * t[0].y + n.z * t[0].z});
  }
  std::set<P> out;
  for (const Tri &t : tris) {
    for (const P &v : t) {
      int on = 0;
      for (const auto &pl : withOffset) on += pl.first.x * v.x + pl.first.y * v.y + pl.first.z * v.z == pl.second;
      if (on >= 3) out.insert(v);
    }
  }
  return out;
}

std::string Lines(const std::vector<P> &pts) {
  std::string s;
  for (const P &p : pts) s += std::to_string(p.x) + "\t" + std::to_string(p.y) + "\t" + std::to_string(p.z) + "\n";
  return s;
}

Volume OneVoxel(int nx, int ny, int nz, int x, int y, int z, uint16_t v) {
  Volume vol(nx, ny, nz);
  vol.at(x, y, z) = v;
  return vol;
}

TEST(Voxlabel, OneVoxel) {
  // The vertex lines follow each program's point order: voxlabel_f merges a
  // plane's sides by ascending y, voxlabel runs round the plane's polygon.
  auto square = [](int c, int r, int z, bool ring) {
    return ring ? std::vector<P>{{c, r, z}, {c, r + 1, z}, {c + 1, r + 1, z}, {c + 1, r, z}}
                : std::vector<P>{{c, r, z}, {c + 1, r, z}, {c, r + 1, z}, {c + 1, r + 1, z}};
  };
  struct Case {
    const char *name;
    Volume vol;
  } cases[] = {{"one slice", OneVoxel(4, 3, 1, 2, 1, 0, 7)}, {"inside a stack", OneVoxel(4, 3, 3, 2, 1, 1, 7)}};
  for (const Case &c : cases) {
    TempDir dir;
    const std::string names = stackfixture::WriteStack(dir, c.vol);
    const int s = c.vol.nz == 1 ? 0 : 1;
    for (const std::string program : kPrograms) {
      const bool ring = program == "voxlabel";
      std::vector<P> order = square(2, 1, s, ring), back = square(2, 1, s + 1, ring);
      order.insert(order.end(), back.begin(), back.end());
      for (const char *range : {"7", "1-"}) {
        RunResult r = testcommon::Run(program, {dir.path(), names, range});
        EXPECT_EQ(r.status, 0) << program << " " << c.name;
        EXPECT_EQ(r.err, "") << program << " " << c.name;
        const std::string head = "7\t8\t12\n" + Lines(order);
        ASSERT_EQ(r.out.substr(0, head.size()), head) << program << " " << c.name;
        const std::vector<Block> blocks = Parse(r.out);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(CheckBlock(program, blocks[0], c.vol), "") << program << " " << c.name;
      }
    }
  }
}

TEST(Voxlabel, ValuesAscendingAndOnlyThoseThatOccur) {
  Volume vol(4, 3, 3);
  vol.at(0, 0, 0) = 9;
  vol.at(2, 1, 1) = 3;
  vol.at(1, 2, 0) = vol.at(3, 2, 2) = 200;
  vol.at(3, 0, 2) = 1000;  // a 16-bit value
  TempDir dir;
  const std::string names = stackfixture::WriteStack(dir, vol);
  struct Case {
    const char *range;
    std::vector<long> values;
  } cases[] = {
      {"1-", {3, 9, 200, 1000}}, {"200,3-9", {3, 9, 200}}, {"3,50", {3}}, {"50", {}}, {"250-999", {}}, {"", {}},
  };
  for (const std::string program : kPrograms) {
    for (const Case &c : cases) {
      RunResult r = testcommon::Run(program, {dir.path(), names, c.range});
      EXPECT_EQ(r.status, 0) << program << " " << c.range;
      EXPECT_EQ(r.err, "") << program << " " << c.range;
      if (c.values.empty()) {
        EXPECT_EQ(r.out, "") << program << " " << c.range;
      }
      std::vector<long> got;
      for (const Block &b : Parse(r.out)) {
        got.push_back(b.value);
        EXPECT_EQ(CheckBlock(program, b, vol), "") << program << " value " << b.value;
      }
      EXPECT_EQ(got, c.values) << program << " " << c.range;
    }
  }
}

TEST(Voxlabel, TwoBlobsOfOneValueGetOneHull) {
  Volume vol(5, 4, 3);
  vol.at(0, 0, 0) = vol.at(1, 0, 0) = 5;
  vol.at(4, 3, 2) = 5;
  vol.at(2, 2, 1) = 6;
  TempDir dir;
  const std::string names = stackfixture::WriteStack(dir, vol);
  for (const std::string program : kPrograms) {
    RunResult r = testcommon::Run(program, {dir.path(), names, "5"});
    EXPECT_EQ(r.status, 0);
    const std::vector<Block> blocks = Parse(r.out);
    ASSERT_EQ(blocks.size(), 1u) << program;
    EXPECT_EQ(CheckBlock(program, blocks[0], vol), "") << program;
    // The far corners of both blobs are corners of the one hull.
    const std::set<P> corners = TrueCorners(blocks[0].Triangles());
    EXPECT_EQ(corners.count(P{0, 0, 0}), 1u) << program;
    EXPECT_EQ(corners.count(P{5, 4, 3}), 1u) << program;
  }
}

TEST(Voxlabel, Failures) {
  TempDir dir;
  const std::string names = stackfixture::WriteStack(dir, OneVoxel(3, 3, 2, 1, 1, 1, 7));
  stackfixture::WriteHugeSlice(dir, "huge.tif");
  testcommon::AllowAllocationFailure();

  struct Case {
    const char *name;
    std::vector<std::string> args;
    std::string voxlabel_f, voxlabel;  // standard error of each
  } cases[] = {
      {"no argument", {}, kUsage, kUsage},
      {"two arguments", {dir.path(), names}, kUsage, kUsage},
      {"four arguments", {dir.path(), names, "7", "x"}, kUsage, kUsage},
      {"bad range list", {dir.path(), names, "7-5"}, "bad range list.\n", "bad range list.\n"},
      {"a frame too large", {dir.path(), "-huge.tif", "1"}, "no allocatable memory for image.\n",
       "memory allocation error.\n"},
  };
  for (const Case &c : cases) {
    for (const std::string program : kPrograms) {
      RunResult r = testcommon::Run(program, c.args);
      EXPECT_EQ(r.status, 1) << program << " " << c.name;
      EXPECT_EQ(r.out, "") << program << " " << c.name;
      EXPECT_EQ(testcommon::WithoutSanitizerLines(r.err), program == "voxlabel" ? c.voxlabel : c.voxlabel_f) << program << " " << c.name;
    }
  }
  // The slices are checked before the range list.
  for (const std::string program : kPrograms) {
    RunResult r = testcommon::Run(program, {dir / "missing", names, "7-5"});
    EXPECT_EQ(r.status, 1) << program;
    EXPECT_NE(r.err, "") << program;
    EXPECT_NE(r.err, "bad range list.\n") << program;
  }
}

// A random labelled stack: values 0 to 4 as noise or as overlapping boxes,
// which give flat sides, straight edges and collinear corners.
Volume RandomStack(std::mt19937 &rng) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Volume vol(pick(1, 7), pick(1, 6), pick(1, 5));
  if (pick(0, 1) == 0) {
    const int density = pick(1, 6);
    for (uint16_t &s : vol.samples) s = static_cast<uint16_t>(pick(0, density) <= 4 ? pick(0, 4) : 0);
  } else {
    for (int boxes = pick(1, 6); boxes > 0; --boxes) {
      const int x0 = pick(0, vol.nx - 1), y0 = pick(0, vol.ny - 1), z0 = pick(0, vol.nz - 1);
      const int x1 = pick(x0, vol.nx - 1), y1 = pick(y0, vol.ny - 1), z1 = pick(z0, vol.nz - 1);
      const uint16_t v = static_cast<uint16_t>(pick(1, 4));
      for (int z = z0; z <= z1; ++z)
        for (int y = y0; y <= y1; ++y)
          for (int x = x0; x <= x1; ++x) vol.at(x, y, z) = v;
    }
  }
  return vol;
}

TEST(Voxlabel, RandomStacksBothEnginesGiveEachValuesHull) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    std::mt19937 rng(seed);
    const Volume vol = RandomStack(rng);
    const char *range = seed % 3 == 0 ? "0-4" : "1-3";
    std::vector<long> present;
    for (long v = 0; v <= 4; ++v) {
      const bool selected = range[0] == '0' || (v >= 1 && v <= 3);
      bool occurs = false;
      for (uint16_t s : vol.samples) occurs = occurs || s == v;
      if (selected && occurs) present.push_back(v);
    }
    TempDir dir;
    const std::string names = stackfixture::WriteStack(dir, vol);
    std::map<std::string, std::vector<Block>> outputs;
    for (const std::string program : kPrograms) {
      RunResult r = testcommon::Run(program, {dir.path(), names, range});
      ASSERT_EQ(r.status, 0) << program << " seed " << seed << ": " << r.err;
      outputs[program] = Parse(r.out);
      std::vector<long> got;
      for (const Block &b : outputs[program]) {
        got.push_back(b.value);
        EXPECT_EQ(CheckBlock(program, b, vol), "") << program << " seed " << seed << " value " << b.value;
      }
      ASSERT_EQ(got, present) << program << " seed " << seed;
    }
    // The two engines describe the same solid per value.
    for (size_t k = 0; k < present.size(); ++k) {
      const std::vector<Tri> f = outputs["voxlabel_f"][k].Triangles(), c = outputs["voxlabel"][k].Triangles();
      EXPECT_EQ(TrueCorners(f), TrueCorners(c)) << "seed " << seed << " value " << present[k];
      EXPECT_EQ(meshcheck::SixVolume(f), meshcheck::SixVolume(c)) << "seed " << seed << " value " << present[k];
    }
  }
}

}  // namespace
