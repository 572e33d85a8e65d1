// End-to-end runs of voxmesh_f, voxply_f and voxmesh on small stacks: the
// exact files of a single voxel, the messages, and the output streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ch3d.h"
#include "chull3.h"
#include "mesh_files.h"
#include "testcommon.h"

using meshcheck::P;
using meshcheck::Tri;
using testcommon::Image;
using testcommon::RunResult;
using testcommon::TempDir;
using voxtest::Facet;
using voxtest::Stack;

namespace {

const char kStlUsage[] = "usage : voxmesh directory nameFile rangeList STL\n";
const char kPlyUsage[] = "usage : voxply directory nameFile rangeList COLPLY\n";
// The single message for any output that cannot be written, whether a file or standard output.
const char kStored[] = "file not stored.\n";

// The programs and what each says when the stack holds no selected voxel.
struct Program {
  const char *name;
  const char *usage;
  // Printed instead of any output when no voxel holds a selected value; voxmesh words it
  // differently from the other two.
  const char *noObject;
};
const Program kPrograms[] = {
    {"voxmesh_f", kStlUsage, "no object.\n"},
    {"voxply_f", kPlyUsage, "no object.\n"},
    {"voxmesh", kStlUsage, "no applicable memory for CH3D.\n"},
};

// The name file is the names.txt that voxtest::WriteStack puts into dir. The output may be a path
// or "-" for standard output.
RunResult RunOn(const char *program, const TempDir &dir, const std::string &range,
                const std::string &output) {
  return testcommon::Run(program, {dir.path(), dir / "names.txt", range, output});
}

// Slices of the given sizes, all 0, with sample 1 at the voxel (c, r, s).
Stack OneVoxel(const std::vector<std::pair<int, int>> &sizes, int c, int r, int s) {
  Stack stack;
  for (const auto &wh : sizes) stack.slices.push_back(testcommon::MakeImage(wh.first, wh.second, 8));
  // (c, r) must lie inside the width and height of slice s itself, which in the mixed-size case
  // can be smaller than the frame.
  stack.slices[s].at(c, r) = 1;
  return stack;
}

TEST(VoxMesh, UsageLines) {
  // Zero, one, three and five arguments: every count except four must print that program's usage
  // line, exit with 1 and write nothing to standard output.
  const std::vector<std::vector<std::string>> counts = {
      {}, {"a"}, {"a", "b", "c"}, {"a", "b", "c", "d", "e"}};
  for (const Program &p : kPrograms)
    for (const auto &args : counts) {
      const RunResult r = testcommon::Run(p.name, args);
      EXPECT_EQ(r.status, 1) << p.name << " " << args.size();
      EXPECT_EQ(r.err, p.usage) << p.name << " " << args.size();
      EXPECT_EQ(r.out, "");
    }
}

struct VoxelCase {
  const char *what;
  std::vector<std::pair<int, int>> sizes;
  int c, r, s;
  int firstCompression;
};

// The voxel sits at the frame's origin, at its far corner, inside a slice smaller than the frame,
// or in a lone slice. The first compression varies between 5 and 1 so that both compression orders
// get read.
const VoxelCase kVoxelCases[] = {
    {"middle slice", {{5, 4}, {5, 4}, {5, 4}}, 2, 1, 1, 5},
    {"first slice, first pixel", {{5, 4}, {5, 4}, {5, 4}}, 0, 0, 0, 1},
    {"last slice, last pixel", {{5, 4}, {5, 4}, {5, 4}}, 4, 3, 2, 5},
    {"mixed slice sizes", {{5, 4}, {3, 2}, {6, 6}, {1, 1}}, 2, 1, 1, 1},
    {"single slice", {{7, 3}}, 6, 0, 0, 5},
};

// Checks the twelve facets of the unit cube at (c, r, s) as one of the STL
// programs writes them.
void ExpectCubeStl(const std::string &bytes, int c, int r, int s, std::vector<Facet> *facets) {
  // 84 header bytes plus 12 facets of 50 bytes each.
  ASSERT_EQ(bytes.size(), 684u);
  ASSERT_EQ(voxtest::ParseStl(bytes, facets), "");
  ASSERT_EQ(facets->size(), 12u);
  // A grid just large enough to hold the voxel, with only that voxel selected, yields exactly its
  // eight corners. CheckHullOf then proves the facets form that cube.
  const std::vector<P> corners = meshcheck::VoxelCorners(
      c + 1, r + 1, s + 1, [&](int x, int y, int z) { return x == c && y == r && z == s; });
  EXPECT_EQ(meshcheck::CheckHullOf(voxtest::Tris(*facets), corners), "");
  int perAxis[3] = {0, 0, 0};
  for (const Facet &f : *facets) {
    int axis = -1;
    // Each triangle of a unit cube has two unit legs, so its normal has one component of magnitude
    // 1 and two zeros.
    for (int k = 0; k < 3; ++k)
      if (f.normal[k] != 0) {
        EXPECT_EQ(axis, -1) << "a normal along two axes";
        axis = k;
        EXPECT_EQ(std::abs(f.normal[k]), 1.0f);
      }
    ASSERT_GE(axis, 0);
    ++perAxis[axis];
    // 0x8000 combined with the field of that one axis, following the same rule ParseStl applies.
    EXPECT_EQ(f.attribute, axis == 0 ? 0xFC00 : axis == 1 ? 0x83E0 : 0x801F);
  }
  // Each axis has two opposite sides, and each side is split into two triangles.
  EXPECT_EQ(perAxis[0], 4);
  EXPECT_EQ(perAxis[1], 4);
  EXPECT_EQ(perAxis[2], 4);
}

TEST(VoxMesh, SingleVoxel) {
  for (const VoxelCase &v : kVoxelCases) {
    SCOPED_TRACE(v.what);
    TempDir dir;
    voxtest::WriteStack(dir.path(), OneVoxel(v.sizes, v.c, v.r, v.s), v.firstCompression);
    for (const char *program : {"voxmesh_f", "voxmesh"}) {
      SCOPED_TRACE(program);
      // ExpectCubeStl checks counts and geometry but not facet order, so one check serves both
      // engines.
      const RunResult run = RunOn(program, dir, "1", dir / "out.stl");
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out + run.err, "");
      std::vector<Facet> facets;
      ExpectCubeStl(testcommon::ReadFile(dir / "out.stl"), v.c, v.r, v.s, &facets);
    }

    std::vector<Facet> facets;
    // The faces of voxply_f must repeat those of voxmesh_f in the same order, so that engine's STL
    // is parsed here as the reference.
    ASSERT_EQ(RunOn("voxmesh_f", dir, "1", dir / "f.stl").status, 0);
    ASSERT_EQ(voxtest::ParseStl(testcommon::ReadFile(dir / "f.stl"), &facets), "");
    const RunResult run = RunOn("voxply_f", dir, "1", dir / "out.ply");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string ply = testcommon::ReadFile(dir / "out.ply");
    const std::string header = voxtest::PlyHeader(8, 12);
    // 8 vertices of 12 bytes and 12 faces of 16 bytes follow the header.
    ASSERT_EQ(ply.size(), header.size() + 96 + 192);
    EXPECT_EQ(ply.substr(0, header.size()), header);
    voxtest::Ply parsed;
    ASSERT_EQ(voxtest::ParsePly(ply, &parsed), "");
    // The vertices in point order: the plane in front of the voxel row by
    // row, then the plane behind it.
    const std::vector<P> expected = {
        {v.c, v.r, v.s},         {v.c + 1, v.r, v.s},         {v.c, v.r + 1, v.s},
        {v.c + 1, v.r + 1, v.s}, {v.c, v.r, v.s + 1},         {v.c + 1, v.r, v.s + 1},
        {v.c, v.r + 1, v.s + 1}, {v.c + 1, v.r + 1, v.s + 1}};
    EXPECT_EQ(parsed.vertices, expected);
    // The same faces as the STL of the same engine, in the same order.
    EXPECT_EQ(parsed.Tris(), voxtest::Tris(facets));
    int colours[3] = {0, 0, 0};
    // A channel is 255 on the faces whose normal lies along that axis, which makes four faces per
    // channel.
    for (const auto &f : parsed.faces)
      for (int k = 0; k < 3; ++k) colours[k] += f.rgb[k] == 255;
    EXPECT_EQ(colours[0], 4);
    EXPECT_EQ(colours[1], 4);
    EXPECT_EQ(colours[2], 4);
  }
}

// The STL file of the given facets.
std::string StlBytes(const std::vector<Tri> &tris) {
  std::string bytes(80, '\0');
  auto put = [&](const void *p, size_t n) { bytes.append(static_cast<const char *>(p), n); };
  const uint32_t count = static_cast<uint32_t>(tris.size());
  put(&count, 4);
  for (const Tri &t : tris) {
    const P n = meshcheck::Normal(t);
    const float values[12] = {float(n.x),    float(n.y),    float(n.z),    float(t[0].x),
                              float(t[0].y), float(t[0].z), float(t[1].x), float(t[1].y),
                              float(t[1].z), float(t[2].x), float(t[2].y), float(t[2].z)};
    put(values, sizeof values);
    const uint16_t attribute = 0x8000 | (n.x != 0 ? 0x7C00 : 0) | (n.y != 0 ? 0x03E0 : 0) |
                               (n.z != 0 ? 0x001F : 0);
    put(&attribute, 2);
  }
  return bytes;
}

// The faces of non-zero area that chull3 gives for the points, in face cell
// order, read with the engine's own face query.
std::vector<Tri> Chull3Faces(const std::vector<P> &points) {
  // V leaves one slot beyond the n points. The face and edge arrays are sized per V with the
  // engine's own constants.
  const int n = static_cast<int>(points.size()), V = n + 1;
  const int F = CHULL3_FACES_PER_V * V, E = CHULL3_EDGES_PER_V * V;
  std::vector<std::vector<int>> v(11, std::vector<int>(V)), f(3, std::vector<int>(F)),
      e(10, std::vector<int>(E));
  std::vector<int> ihull(CHULL3_IHULL_WORDS), count = {n};
  for (int i = 0; i < n; ++i) {
    v[0][i] = static_cast<int>(points[i].x);
    v[1][i] = static_cast<int>(points[i].y);
    v[2][i] = static_cast<int>(points[i].z);
    v[3][i] = i;
  }
  ihull[0] = V;
  CHULL3_Args a{count.data(), v[0].data(), v[1].data(), v[2].data(), v[3].data(), ihull.data(),
                v[4].data(), f[0].data(), e[0].data(), e[1].data(), e[2].data(), e[3].data(),
                e[4].data(), e[5].data(), e[6].data(), e[7].data(), v[5].data(), v[6].data(),
                v[7].data(), v[8].data(), v[9].data(), v[10].data(), e[8].data(), e[9].data(),
                f[1].data(), f[2].data()};
  // a holds only .data() pointers, so the results are read through them and the vectors must stay
  // alive until the loop below ends.
  chull3(a);
  const CHULL3_Cells cells{{a.IHULL}, {a.VEDGE}, {a.FEDGE}, {a.V1}, {a.V2}, {a.F1},
                           {a.F2},    {a.W1},    {a.W2},    {a.W3}, {a.W4}};
  std::vector<Tri> tris;
  // Face cells are numbered from 1, while FMARK is indexed from 0; a cell with a zero mark holds
  // no face.
  for (int cell = 1; cell <= F; ++cell) {
    if (a.FMARK[cell - 1] == 0) continue;
    int corner[3];
    VONF3(cell, corner, cells);
    // VONF3 returns point numbers that start at 1.
    const Tri t = {points[corner[0] - 1], points[corner[1] - 1], points[corner[2] - 1]};
    const P normal = meshcheck::Normal(t);
    // A triangle whose three corners are collinear has a zero normal and is left out, so only
    // faces of non-zero area remain.
    if (normal.x != 0 || normal.y != 0 || normal.z != 0) tris.push_back(t);
  }
  return tris;
}

// The faces of non-zero area that CH3D lists for the points, in list order.
std::vector<Tri> Ch3dFaces(const std::vector<P> &points) {
  // The context is sized for the point count and freed by TermCH3D once the faces have been copied
  // out. CH3D_f2p gives point indices that start at 0.
  CH3D_Context *context = InitCH3D(static_cast<uint32_t>(points.size()));
  for (size_t i = 0; i < points.size(); ++i) {
    context->X[i] = static_cast<int32_t>(points[i].x);
    context->Y[i] = static_cast<int32_t>(points[i].y);
    context->Z[i] = static_cast<int32_t>(points[i].z);
  }
  CH3D(context, static_cast<uint32_t>(points.size()), 0);
  std::vector<Tri> tris;
  for (uint32_t k = 0; k < context->NOFF; ++k) {
    int corner[3];
    CH3D_f2p(context, static_cast<int>(k), corner);
    tris.push_back({points[corner[0]], points[corner[1]], points[corner[2]]});
  }
  TermCH3D(context);
  return tris;
}

// The points each engine receives for one rectangle of voxels, columns c0
// to c1 and rows r0 to r1 of slice s: the four corners of its front and of
// its back plane, in the order each program hands them over.
std::vector<P> RectanglePoints(bool forCh3d, int c0, int c1, int r0, int r1, int s) {
  std::vector<P> points;
  for (int z : {s, s + 1}) {
    if (forCh3d) {
      // Left chain downwards, then right chain upwards.
      points.insert(points.end(),
                    {{c0, r0, z}, {c0, r1 + 1, z}, {c1 + 1, r1 + 1, z}, {c1 + 1, r0, z}});
    } else {
      // Both chains merged by ascending y, left first.
      points.insert(points.end(),
                    {{c0, r0, z}, {c1 + 1, r0, z}, {c0, r1 + 1, z}, {c1 + 1, r1 + 1, z}});
    }
  }
  return points;
}

TEST(VoxMesh, BoxFilesByteForByte) {
  struct Case {
    int c0, c1, r0, r1, s;
  };
  // A single voxel in the middle, at the origin and at the far corner of the 5 by 4 by 3 frame,
  // then a 3 by 3 block in slice 2.
  const Case cases[] = {{2, 2, 1, 1, 1}, {0, 0, 0, 0, 0}, {4, 4, 3, 3, 2}, {1, 3, 0, 2, 2}};
  for (const Case &b : cases) {
    TempDir dir;
    Stack stack;
    for (int s = 0; s < 3; ++s) stack.slices.push_back(testcommon::MakeImage(5, 4, 8));
    for (int y = b.r0; y <= b.r1; ++y)
      for (int x = b.c0; x <= b.c1; ++x) stack.slices[b.s].at(x, y) = 1;
    voxtest::WriteStack(dir.path(), stack);
    // The expected files come from running the engines directly on the points each program should
    // pass them: chull3 for voxmesh_f and CH3D for voxmesh.
    const std::string f = StlBytes(Chull3Faces(RectanglePoints(false, b.c0, b.c1, b.r0, b.r1, b.s)));
    const std::string c = StlBytes(Ch3dFaces(RectanglePoints(true, b.c0, b.c1, b.r0, b.r1, b.s)));
    // A box of any size has 12 faces of non-zero area, so 84 + 12 * 50 bytes.
    ASSERT_EQ(f.size(), 684u);
    ASSERT_EQ(RunOn("voxmesh_f", dir, "1", dir / "f.stl").status, 0);
    ASSERT_EQ(RunOn("voxmesh", dir, "1", dir / "c.stl").status, 0);
    EXPECT_TRUE(testcommon::ReadFile(dir / "f.stl") == f) << "voxmesh_f at " << b.c0 << "," << b.r0;
    EXPECT_TRUE(testcommon::ReadFile(dir / "c.stl") == c) << "voxmesh at " << b.c0 << "," << b.r0;
  }
}

TEST(VoxMesh, RectangleInOneSlice) {
  // 3 columns by 2 rows in slice 1: the back side is two triangles of
  // normal (0, 0, 6).
  TempDir dir;
  Stack stack;
  for (int s = 0; s < 3; ++s) stack.slices.push_back(testcommon::MakeImage(6, 5, 8));
  for (int y = 2; y < 4; ++y)
    for (int x = 1; x < 4; ++x) stack.slices[1].at(x, y) = 9;
  voxtest::WriteStack(dir.path(), stack);
  for (const char *program : {"voxmesh_f", "voxmesh"}) {
    ASSERT_EQ(RunOn(program, dir, "9", dir / "r.stl").status, 0) << program;
    std::vector<Facet> facets;
    ASSERT_EQ(voxtest::ParseStl(testcommon::ReadFile(dir / "r.stl"), &facets), "");
    ASSERT_EQ(facets.size(), 12u) << program;
    int back = 0;
    for (const Facet &f : facets)
      if (f.normal[2] > 0) {
        ++back;
        EXPECT_EQ(f.normal[0], 0.0f);
        EXPECT_EQ(f.normal[1], 0.0f);
        EXPECT_EQ(f.normal[2], 6.0f);
      }
    EXPECT_EQ(back, 2) << program;
  }
}

TEST(VoxMesh, NoObjectCreatesNoFile) {
  TempDir dir;
  Stack stack;
  // The slices differ in size, so the frame has padding. All three outputs must stay as they were:
  // no new file, the old file kept, and no complaint about the missing directory, because the
  // missing object is reported before any output is opened.
  stack.slices = {testcommon::MakeImage(4, 4, 8, 3), testcommon::MakeImage(2, 5, 8, 3)};
  voxtest::WriteStack(dir.path(), stack);
  testcommon::WriteFile(dir / "old", "keep me");
  for (const Program &p : kPrograms) {
    for (const std::string &output : {dir / "new", dir / "old", dir / "missing/dir/x"}) {
      // Every sample is 3 and the padding 0: neither is selected.
      const RunResult r = RunOn(p.name, dir, "1,4-", output);
      EXPECT_EQ(r.status, 1) << p.name;
      EXPECT_EQ(r.err, p.noObject) << p.name;
      EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(testcommon::FileExists(dir / "new"));
    EXPECT_EQ(testcommon::ReadFile(dir / "old"), "keep me");
  }
}

TEST(VoxMesh, StandardOutputHoldsTheFileBytes) {
  TempDir dir;
  // Two voxels in different slices and at opposite corners, so the mesh spans both slices.
  Stack stack = OneVoxel({{6, 5}, {6, 5}}, 1, 1, 0);
  stack.slices[1].at(4, 3) = 1;
  voxtest::WriteStack(dir.path(), stack);
  for (const Program &p : kPrograms) {
    ASSERT_EQ(RunOn(p.name, dir, "1", dir / "file").status, 0) << p.name;
    const std::string file = testcommon::ReadFile(dir / "file");
    // An output of "-" and an output that merely starts with "-" both go to standard output; no
    // file named -x.out may appear in the working directory.
    for (const char *dash : {"-", "-x.out"}) {
      const RunResult r = RunOn(p.name, dir, "1", dash);
      EXPECT_EQ(r.status, 0) << p.name;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, file) << p.name << " " << dash;
    }
    EXPECT_FALSE(testcommon::FileExists("-x.out"));
  }
}

TEST(VoxMesh, FailedWritesAreReported) {
  TempDir dir;
  voxtest::WriteStack(dir.path(), OneVoxel({{3, 3}, {3, 3}}, 1, 1, 1));
  for (const Program &p : kPrograms) {
    // Three ways to fail: a device that refuses the bytes, a path whose directory does not exist,
    // and a directory given in place of a file. Each must give the same message.
    for (const std::string &output : {std::string("/dev/full"), dir / "no/such/dir/out", dir.path()}) {
      const RunResult r = RunOn(p.name, dir, "1", output);
      EXPECT_EQ(r.status, 1) << p.name << " " << output;
      EXPECT_EQ(r.err, kStored) << p.name << " " << output;
    }
    // Standard output that cannot take the bytes.
    const std::string command = "exec '" + testcommon::ProgramPath(p.name) + "' '" + dir.path() +
                                "' '" + (dir / "names.txt") + "' 1 - > /dev/full";
    // exec replaces the shell, so the status and standard error are the program's own; writing
    // standard output to /dev/full fails.
    const RunResult r = testcommon::RunPath("/bin/sh", {"-c", command});
    EXPECT_EQ(r.status, 1) << p.name;
    EXPECT_EQ(r.err, kStored) << p.name;
  }
}

TEST(VoxMesh, SliceListIsReadBeforeTheRangeList) {
  TempDir dir;
  for (const Program &p : kPrograms) {
    // dir is still empty, so names.txt cannot be opened. With the range "x" as well, the error is
    // still the name file's, which shows the slice list is read first.
    const RunResult bad = testcommon::Run(p.name, {dir.path(), dir / "names.txt", "1", "-"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, dir / "names.txt" + " : name file not open.\n") << p.name;
    const RunResult both = testcommon::Run(p.name, {dir.path(), dir / "names.txt", "x", "-"});
    EXPECT_EQ(both.err, bad.err) << p.name;
  }
  voxtest::WriteStack(dir.path(), OneVoxel({{3, 3}}, 1, 1, 0));
  for (const Program &p : kPrograms) {
    // Once the stack exists, the range "1+" alone must be rejected as a bad range list.
    const RunResult r = RunOn(p.name, dir, "1+", "-");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "bad range list.\n") << p.name;
    EXPECT_EQ(r.out, "");
  }
}

TEST(VoxMesh, AdmeshReadsTheStl) {
  if (!testcommon::FileExists(ADMESH)) GTEST_SKIP() << "admesh is not installed (sh scripts/setup.sh admesh)";
  TempDir dir;
  Stack stack;
  for (int z = 0; z < 9; ++z) {
    Image slice = testcommon::MakeImage(11, 10, 8);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 11; ++x) {
        // A ball centred at (5, 4.5, 4) in voxel indices with radius 4.5. The coordinates are
        // doubled to stay integers, so the limit 81 is 9 squared.
        const int dx = 2 * x - 10, dy = 2 * y - 9, dz = 2 * z - 8;
        slice.at(x, y) = dx * dx + dy * dy + dz * dz <= 81 ? 1 : 0;
      }
    stack.slices.push_back(slice);
  }
  voxtest::WriteStack(dir.path(), stack);
  for (const char *program : {"voxmesh_f", "voxmesh"}) {
    ASSERT_EQ(RunOn(program, dir, "1", dir / "ball.stl").status, 0);
    std::vector<Facet> facets;
    ASSERT_EQ(voxtest::ParseStl(testcommon::ReadFile(dir / "ball.stl"), &facets), "");
    // admesh must recognise the file as binary STL and report the same number of facets that
    // ParseStl read.
    const RunResult r = testcommon::RunPath(ADMESH, {dir / "ball.stl"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Binary STL file"), std::string::npos) << r.out;
    const size_t at = r.out.find("Number of facets");
    ASSERT_NE(at, std::string::npos) << r.out;
    // The count is read just after the first colon that follows "Number of facets".
    const size_t colon = r.out.find(':', at);
    EXPECT_EQ(atoi(r.out.c_str() + colon + 1), static_cast<int>(facets.size())) << r.out;
  }
}

}  // namespace
