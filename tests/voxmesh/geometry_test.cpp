// The meshes of larger stacks, checked exactly: closed and consistently
// oriented, every vertex a corner of a selected voxel, every such corner on
// or behind every facet.  That makes each mesh the convex hull of the
// selected cubes; both engines must also enclose the same volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "mesh_files.h"
#include "testcommon.h"

using meshcheck::P;
using testcommon::Image;
using testcommon::RunResult;
using testcommon::TempDir;
using voxtest::Facet;
using voxtest::Stack;

namespace {

using Selector = std::function<bool(uint16_t)>;

// A stack of equal slices whose voxel (x, y, z) holds value(x, y, z).
Stack Filled(int nx, int ny, int nz, const std::function<uint16_t(int, int, int)> &value) {
  Stack stack;
  for (int z = 0; z < nz; ++z) {
    Image slice = testcommon::MakeImage(nx, ny, 16);
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x) slice.at(x, y) = value(x, y, z);
    stack.slices.push_back(slice);
  }
  return stack;
}

std::string RunFile(const char *program, const TempDir &dir, const std::string &range,
                    const std::string &name) {
  const RunResult r =
      testcommon::Run(program, {dir.path(), dir / "names.txt", range, dir / name});
  EXPECT_EQ(r.status, 0) << program << ": " << r.err;
  EXPECT_EQ(r.out + r.err, "") << program;
  return testcommon::ReadFile(dir / name);
}

// Runs all three programs on the stack and checks every mesh against the
// selected voxels.
void ExpectHulls(const Stack &stack, const std::string &range, const Selector &selected,
                 int firstCompression = 5) {
  TempDir dir;
  voxtest::WriteStack(dir.path(), stack, firstCompression);
  const std::vector<P> corners = voxtest::SelectedCorners(stack, selected);
  ASSERT_FALSE(corners.empty());

  std::vector<Facet> onChull3, onCh3d;
  ASSERT_EQ(voxtest::ParseStl(RunFile("voxmesh_f", dir, range, "f.stl"), &onChull3), "");
  EXPECT_EQ(meshcheck::CheckHullOf(voxtest::Tris(onChull3), corners), "") << "voxmesh_f";

  voxtest::Ply ply;
  ASSERT_EQ(voxtest::ParsePly(RunFile("voxply_f", dir, range, "f.ply"), &ply), "");
  EXPECT_EQ(ply.Tris(), voxtest::Tris(onChull3)) << "voxply_f and voxmesh_f differ";
  const std::set<P> listed(ply.vertices.begin(), ply.vertices.end());
  EXPECT_EQ(listed.size(), ply.vertices.size()) << "a vertex listed twice";
  for (const P &v : ply.vertices)
    EXPECT_TRUE(std::binary_search(corners.begin(), corners.end(), v)) << "voxply_f vertex";

  ASSERT_EQ(voxtest::ParseStl(RunFile("voxmesh", dir, range, "c.stl"), &onCh3d), "");
  EXPECT_EQ(meshcheck::CheckHullOf(voxtest::Tris(onCh3d), corners), "") << "voxmesh";
  EXPECT_EQ(meshcheck::SixVolume(voxtest::Tris(onCh3d)),
            meshcheck::SixVolume(voxtest::Tris(onChull3)));
}

bool IsOne(uint16_t v) { return v == 1; }

TEST(VoxMeshGeometry, Ball) {
  const Stack ball = Filled(15, 14, 13, [](int x, int y, int z) {
    const int dx = 2 * x - 14, dy = 2 * y - 13, dz = 2 * z - 12;
    return dx * dx + dy * dy + dz * dz <= 144 ? 1 : 0;
  });
  ExpectHulls(ball, "1", IsOne);
}

TEST(VoxMeshGeometry, HollowBox) {
  const Stack box = Filled(9, 8, 7, [](int x, int y, int z) {
    const bool inner = x > 1 && x < 8 && y > 0 && y < 7 && z > 0 && z < 6;
    const bool outer = x > 0;
    return outer && !inner ? 1 : 0;
  });
  ExpectHulls(box, "1", IsOne);
}

TEST(VoxMeshGeometry, TwoBlobsWithEmptySlicesAndRowsBetween) {
  // One blob in slices 0-1 at the top left, one in slices 4-5 at the bottom
  // right; slices 2 and 3 are empty, and the second blob skips a row.
  const Stack two = Filled(12, 11, 6, [](int x, int y, int z) {
    if (z < 2) return (x >= 1 && x <= 3 && y >= 1 && y <= 2) || (x == 2 && y == 3) ? 1 : 0;
    if (z >= 4) return x >= 7 && x <= 10 && y >= 6 && y <= 9 && y != 8 ? 1 : 0;
    return 0;
  });
  ExpectHulls(two, "1", IsOne);
}

TEST(VoxMeshGeometry, TouchingFirstAndLastSlice) {
  const Stack rod = Filled(8, 8, 8, [](int x, int y, int z) {
    return (x == z && y == z) || (x == 7 - z && y == 0) ? 1 : 0;
  });
  ExpectHulls(rod, "1", IsOne, 1);
}

TEST(VoxMeshGeometry, RangeListOfSeveralValues) {
  const Stack values = Filled(10, 9, 5, [](int x, int y, int z) {
    return static_cast<uint16_t>((x * 7 + y * 3 + z * 5) % 11 * 1000);
  });
  ExpectHulls(values, "2000,5000-7000", [](uint16_t v) {
    return v == 2000 || (v >= 5000 && v <= 7000);
  });
}

TEST(VoxMeshGeometry, PaddingOfSmallSlicesIsZero) {
  // Value 0 selects only the padding that smaller slices get in the frame.
  Stack stack;
  stack.slices = {testcommon::MakeImage(7, 6, 8, 5), testcommon::MakeImage(3, 6, 8, 5),
                  testcommon::MakeImage(7, 2, 8, 5), testcommon::MakeImage(7, 6, 8, 5)};
  ExpectHulls(stack, "0", [](uint16_t v) { return v == 0; });
}

TEST(VoxMeshGeometry, RandomBlobs) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const int nx = pick(1, 8), ny = pick(1, 8), nz = pick(1, 6);
    const int percent = pick(2, 60);
    Stack stack;
    for (int z = 0; z < nz; ++z) {
      // Mixed slice sizes, padded into the frame.
      Image slice = testcommon::MakeImage(seed % 3 == 0 ? pick(1, nx) : nx,
                                          seed % 4 == 0 ? pick(1, ny) : ny, 8);
      for (int y = 0; y < slice.height; ++y)
        for (int x = 0; x < slice.width; ++x)
          slice.at(x, y) = pick(0, 99) < percent ? pick(1, 2) : 3;
      stack.slices.push_back(slice);
    }
    const Selector selected = [](uint16_t v) { return v == 1 || v == 2; };
    if (voxtest::SelectedCorners(stack, selected).empty()) {
      TempDir dir;
      voxtest::WriteStack(dir.path(), stack);
      const RunResult r =
          testcommon::Run("voxmesh_f", {dir.path(), dir / "names.txt", "1-2", dir / "x"});
      EXPECT_EQ(r.err, "no object.\n");
      continue;
    }
    ExpectHulls(stack, "1-2", selected, seed % 2 == 0 ? 5 : 1);
  }
}

}  // namespace
