/*
 * Runs voxhull_f on stacks of TIFF slices written to temporary directories, then checks its exit
 * status, standard error, printed counts and the 2-bit class image it writes per slice. Edge cases
 * compare against both hand-drawn classes and the brute-force Classify reference. Random stacks
 * are compared against the reference alone, across several value selections and compressions.
 * Further tests cover output names taken from the name list, very long output paths, argument and
 * error ordering, memory failure and a small stack limit. Most runs are made without and with an
 * output directory, and both must print the same counts.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <array>
#include <cinttypes>
#include <cstdio>
#include <array>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "imaging.h"
#include "stack.h"
#include "class_image.h"
#include "testcommon.h"
#include "voxel_reference.h"

using testcommon::CheckedClassImage;
using testcommon::Drawing;
using testcommon::Image;
using testcommon::RunResult;
using testcommon::TempDir;

namespace {

RunResult RunVoxhull(const std::vector<std::string> &args) { return testcommon::Run("voxhull_f", args); }

// Exact text expected on standard error, with status 1 and nothing on standard output, whenever
// the argument count is wrong.
const char kUsage[] = "usage : voxhull orgDir nameFile rangeList {newDir}\n";

// Builds the expected standard output: open voxels on the first line, cavity voxels and cavity
// count tab-separated on the second, objects on the third; Counts(0, 1, 1, 26) gives
// "0\n1\t1\n26\n". Four 20-digit values plus separators fit well within 128 bytes.
std::string Counts(uint64_t open, uint64_t cavityVoxels, uint64_t cavities, uint64_t objects) {
  char text[128];
  snprintf(text, sizeof text, "%" PRIu64 "\n%" PRIu64 "\t%" PRIu64 "\n%" PRIu64 "\n", open, cavityVoxels, cavities,
           objects);
  return text;
}

// Output names mirror the input names written by WriteSliceStack, so z = 3 gives "slice03.tif";
// values from 100 up print three digits.
std::string SliceName(int z) {
  char name[32];
  snprintf(name, sizeof name, "slice%02d.tif", z);
  return name;
}

// Writes the slices as dir/sliceNN.tif and lists them in dir/names.txt.
void WriteSliceStack(const std::string &dir, const Stack &stack, int compression = 1) {
  stackfixture::WriteStack(dir, stack, {"slice", compression, 0});
}

// A W x H x N block of 1 with the listed voxels set to 0.
Stack Block(int W, int H, int N, const std::vector<std::array<int, 3>> &holes) {
  Stack stack;
  // Every slice starts as an 8-bit W x H image filled with 1, so every voxel is object under the
  // range "1".
  for (int z = 0; z < N; ++z) stack.slices.push_back(testcommon::MakeImage(W, H, 8, 1));
  // Holes are {x, y, z} with z indexing the slice; no bounds check is made, so each hole must lie
  // inside the block.
  for (const auto &h : holes) stack.slices[static_cast<size_t>(h[2])].at(h[0], h[1]) = 0;
  return stack;
}

// A 7-cube of object with a one-voxel cavity at every odd position: more
// cavities than several growth steps of the label table hold.
Stack Sieve() {
  // Odd coordinates 1, 3, 5 on each axis give 27 holes, leaving 343 - 27 = 316 objects; every
  // neighbour of a hole has an even coordinate and is object, so each hole is its own cavity.
  std::vector<std::array<int, 3>> holes;
  for (int z = 1; z < 6; z += 2)
    for (int y = 1; y < 6; y += 2)
      for (int x = 1; x < 6; x += 2) holes.push_back({x, y, z});
  return Block(7, 7, 7, holes);
}

// A 3-cube shell in the middle of a 5-cube of background.
Stack FramedShell() {
  // Every voxel is overwritten below, so the initial fill does not matter; the shell has 27 - 1 =
  // 26 objects, and the outer background is open but outside the hull, so it is class 0 and not
  // counted.
  Stack stack = Block(5, 5, 5, {});
  for (int z = 0; z < 5; ++z)
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x) {
        bool shell = x >= 1 && x <= 3 && y >= 1 && y <= 3 && z >= 1 && z <= 3 && !(x == 2 && y == 2 && z == 2);
        stack.slices[static_cast<size_t>(z)].at(x, y) = shell ? 1 : 0;
      }
  return stack;
}

struct Case {
  const char *name;
  Stack stack;
  const char *ranges;
  std::string counts;
  // ranges is passed verbatim as the range list argument and counts is the exact expected standard
  // output.
  std::vector<std::vector<std::string>> classes;  // per slice; empty: checked against the reference only
};

// Traced example: in "object only in the last slice" the hull spans x 0 to 3 at heights 1 to 2, so
// the middle voxel of slice 1 (centre height 1.5) is open while slice 0 (height 0.5) is outside.
// In "centre on a hull edge" the centre (1.5, 0.5) lies on the hull edge from (1, 0) to (2, 1) and
// so counts as inside.
TEST(Voxhull, EdgeCasesGiveTheirCountsAndClasses) {
  const Case cases[] = {
      {"single voxel", Drawn({{"1"}}), "1", Counts(0, 0, 0, 1), {{"3"}}},
      {"single voxel amid background",
       Drawn({{"000", "000", "000"}, {"000", "010", "000"}, {"000", "000", "000"}}),
       "1",
       Counts(0, 0, 0, 1),
       {{"000", "000", "000"}, {"000", "030", "000"}, {"000", "000", "000"}}},
      {"object only in the last slice", Drawn({{"000"}, {"101"}}), "1", Counts(1, 0, 0, 2), {{"000"}, {"313"}}},
      {"closed shell with one cavity", Block(3, 3, 3, {{1, 1, 1}}), "1", Counts(0, 1, 1, 26),
       {{"333", "333", "333"}, {"333", "323", "333"}, {"333", "333", "333"}}},
      {"closed shell amid background", FramedShell(), "1", Counts(0, 1, 1, 26), {}},
      {"closed shell with two cavities", Block(3, 3, 5, {{1, 1, 1}, {1, 1, 3}}), "1", Counts(0, 2, 2, 43), {}},
      {"one cavity of two labels", Block(5, 3, 4, {{1, 1, 1}, {3, 1, 1}, {1, 1, 2}, {2, 1, 2}, {3, 1, 2}}), "1",
       Counts(0, 5, 1, 55), {}},
      {"background touching only the right column", Block(3, 3, 3, {{2, 1, 1}}), "1", Counts(1, 0, 0, 26),
       {{"333", "333", "333"}, {"333", "331", "333"}, {"333", "333", "333"}}},
      {"tunnel from the right column", Block(3, 3, 3, {{1, 1, 1}, {2, 1, 1}}), "1", Counts(2, 0, 0, 25), {}},
      {"background touching only the bottom row", Block(3, 3, 3, {{1, 2, 1}}), "1", Counts(1, 0, 0, 26), {}},
      {"tunnel from the bottom row", Block(3, 3, 3, {{1, 1, 1}, {1, 2, 1}}), "1", Counts(2, 0, 0, 25), {}},
      {"background touching only the last slice", Block(3, 3, 3, {{1, 1, 2}}), "1", Counts(1, 0, 0, 26), {}},
      {"tunnel from the last slice", Block(3, 3, 3, {{1, 1, 1}, {1, 1, 2}}), "1", Counts(2, 0, 0, 25), {}},
      {"one column wide", Block(1, 3, 3, {{0, 1, 1}}), "1", Counts(1, 0, 0, 8), {{"3", "3", "3"}, {"3", "1", "3"}, {"3", "3", "3"}}},
      {"one row high", Block(3, 1, 3, {{1, 0, 1}}), "1", Counts(1, 0, 0, 8), {{"333"}, {"313"}, {"333"}}},
      {"centre on a hull edge", Drawn({{"10", "01"}}), "1", Counts(2, 0, 0, 2), {{"31", "13"}}},
      {"centre on a hull face", Drawn({{"10"}, {"01"}}), "1", Counts(2, 0, 0, 2), {{"31"}, {"13"}}},
      {"many cavities", Sieve(), "1", Counts(0, 27, 27, 316), {}},
      {"slice smaller than the frame", Drawn({{"111", "111", "111"}, {"1"}}), "1", Counts(3, 0, 0, 10),
       {{"333", "333", "333"}, {"310", "110", "000"}}},
      {"padding selected", Drawn({{"111", "111", "111"}, {"1"}}), "0-1", Counts(0, 0, 0, 18), {}},
      {"selection by list", Drawn({{"232", "313", "232"}, {"333", "303", "333"}}), "2,3", Counts(2, 0, 0, 16),
       {{"333", "313", "333"}, {"333", "313", "333"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteSliceStack(dir.path(), c.stack);
    RunResult plain = RunVoxhull({dir.path(), dir / "names.txt", c.ranges});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(plain.out, c.counts);
    TempDir out;
    RunResult written = RunVoxhull({dir.path(), dir / "names.txt", c.ranges, out.path()});
    EXPECT_EQ(written.status, 0);
    EXPECT_EQ(written.err, "");
    EXPECT_EQ(written.out, c.counts);
    // Selected values are chosen by matching the range string; every case other than these two
    // selects only 1, so a case with another range list needs its own branch here.
    const std::set<uint16_t> values = c.ranges == std::string("0-1")   ? std::set<uint16_t>{0, 1}
                                      : c.ranges == std::string("2,3") ? std::set<uint16_t>{2, 3}
                                                                       : std::set<uint16_t>{1};
    Classification ref = Classify(c.stack, [&](uint16_t v) { return values.count(v) != 0; });
    EXPECT_EQ(Counts(ref.open, ref.cavityVoxels, ref.cavities, ref.objects), c.counts);
    for (int z = 0; z < c.stack.Depth(); ++z) {
      // The last flag is whether the stack has any selected voxel, as in the random test; every
      // case here has at least one object.
      Image got = CheckedClassImage(out / SliceName(z), c.stack.Width(), c.stack.Height(), true);
      EXPECT_EQ(Drawing(got), Drawing(ref.classes[static_cast<size_t>(z)])) << "slice " << z;
      if (!c.classes.empty()) {
        EXPECT_EQ(Drawing(got), c.classes[static_cast<size_t>(z)]) << "slice " << z;
      }
    }
  }
}

// Samples are only 0 to 2, so "3-9" selects nothing; every output slice must be frame-sized (4 x 3
// from the first slice) and all zero.
TEST(Voxhull, NoObjectWritesOneBitSlicesOfZeros) {
  TempDir dir;
  WriteSliceStack(dir.path(), Drawn({{"0120", "2002"}, {"22"}, {"0", "1", "2"}}));
  RunResult plain = RunVoxhull({dir.path(), dir / "names.txt", "3-9"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(plain.out, "0\n0\t0\n0\n");
  TempDir out;
  RunResult written = RunVoxhull({dir.path(), dir / "names.txt", "3-9", out.path()});
  EXPECT_EQ(written.status, 0);
  EXPECT_EQ(written.err, "");
  EXPECT_EQ(written.out, "0\n0\t0\n0\n");
  for (int z = 0; z < 3; ++z) EXPECT_EQ(CheckedClassImage(out / SliceName(z), 4, 3, false).samples, std::vector<uint16_t>(12, 0));
}

TEST(Voxhull, OutputSlicesAreNamedAfterTheInputNames) {
  TempDir dir;
  mkdir((dir / "sub").c_str(), 0777);
  Stack stack = Block(2, 2, 3, {});
  testcommon::WriteTiff(dir / "sub/a.tif", stack.slices[0]);
  testcommon::WriteTiff(dir / "b.tif", stack.slices[1]);
  testcommon::WriteTiff(dir / "c.tif", stack.slices[2]);
  // Only the first word of each line is taken as a name, so "ignored words" must not change the
  // result; three 2 x 2 slices of 1 give 12 objects.
  testcommon::WriteFile(dir / "names.txt", "sub/a.tif\nb.tif  ignored words\nc.tif\n");
  TempDir out;
  // Outputs keep the input's relative paths, so the sub directory has to exist before the run.
  mkdir((out / "sub").c_str(), 0777);
  RunResult r = RunVoxhull({dir.path(), dir / "names.txt", "1", out.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Counts(0, 0, 0, 12));
  for (const char *name : {"sub/a.tif", "b.tif", "c.tif"})
    EXPECT_EQ(CheckedClassImage(out / name, 2, 2, true).samples, std::vector<uint16_t>(4, 3)) << name;

  // An inline list, and an output directory whose paths are far longer
  // than any fixed buffer a path might be composed in.
  std::string deep = out.path();
  // Six nested names of 200 characters each push the output path beyond 1200 characters.
  for (int i = 0; i < 6; ++i) {
    deep += "/" + std::string(200, static_cast<char>('a' + i));
    ASSERT_EQ(mkdir(deep.c_str(), 0777), 0);
  }
  // A list starting with '-' is given inline instead of naming a file; its two slices give 8
  // objects.
  RunResult inlined = RunVoxhull({dir.path(), "-c.tif b.tif", "1", deep});
  EXPECT_EQ(inlined.status, 0) << inlined.err;
  EXPECT_EQ(inlined.out, Counts(0, 0, 0, 8));
  for (const char *name : {"c.tif", "b.tif"}) EXPECT_TRUE(testcommon::FileExists(deep + "/" + name)) << name;
}

TEST(Voxhull, WrongArgumentCountsShowTheUsage) {
  // The program accepts three or four arguments; these lists have zero, one, two and five.
  const std::vector<std::vector<std::string>> argLists = {{}, {"d"}, {"d", "n"}, {"d", "n", "1", "o", "x"}};
  for (const auto &args : argLists) {
    RunResult r = RunVoxhull(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kUsage);
    EXPECT_EQ(r.out, "");
  }
}

TEST(Voxhull, SliceListFailuresComeBeforeTheRangeList) {
  TempDir dir;
  WriteSliceStack(dir.path(), Drawn({{"1"}}));
  RunResult bad = RunVoxhull({dir.path(), dir / "names.txt", "5--"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "bad range list.\n");
  EXPECT_EQ(bad.out, "");

  // The same bad range list combined with a missing name file must give the same error as a valid
  // range list, which shows the name file is read before the range list is parsed.
  RunResult missing = RunVoxhull({dir.path(), dir / "none.txt", "5--"});
  RunResult missingAlone = RunVoxhull({dir.path(), dir / "none.txt", "1"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err, "");
  EXPECT_EQ(missing.err, missingAlone.err);
  EXPECT_EQ(missing.out, "");
}

TEST(Voxhull, UnwritableOutputIsReportedBeforeAnyCount) {
  TempDir dir;
  WriteSliceStack(dir.path(), Drawn({{"10"}, {"01"}}));
  // Both a selecting range and one selecting nothing must fail on the first slice file, with no
  // counts printed before it.
  for (const char *ranges : {"1", "7"}) {
    SCOPED_TRACE(ranges);
    RunResult r = RunVoxhull({dir.path(), dir / "names.txt", ranges, dir / "no/such"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, dir / "no/such/slice00.tif : file not stored.\n");
    EXPECT_EQ(r.out, "");
  }
}

TEST(Voxhull, FrameTooLargeForMemoryIsReported) {
  TempDir dir;
  stackfixture::WriteHugeSlice(dir, "huge.tif");
  testcommon::AllowAllocationFailure();
  RunResult r = RunVoxhull({dir.path(), "-huge.tif", "1"});
  EXPECT_EQ(r.status, 1);
  // Sanitizer lines are stripped so that only the program's own message is compared.
  EXPECT_EQ(testcommon::WithoutSanitizerLines(r.err), "no allocatable memory for sampling points.\n");
  EXPECT_EQ(r.out, "");
}

// A comb of cavity teeth joined by one row: every tooth's label becomes the
// parent of the previous root, so the chain of parents is as long as the
// comb has teeth.  Finding the first tooth's root must not need a stack of
// that depth.
TEST(Voxhull, LongParentChainsNeedNoDeepStack) {
  // W = 2 * teeth + 1, so every column at odd x within the comb holds one tooth.
  const int teeth = 100000, W = 2 * teeth + 1;
  Stack stack = Block(W, 4, 4, {});
  for (int z = 1; z <= 2; ++z) {
    Image &s = stack.slices[static_cast<size_t>(z)];
    // In slices 1 and 2, row 2 is background from x = 1 to W - 2 (2 * teeth - 1 voxels) and row 1
    // is background at each odd x (teeth voxels). That gives 3 * teeth - 1 per slice, all enclosed
    // by the object border, forming one cavity.
    for (int x = 1; x < W - 1; ++x) {
      if (x % 2 == 1) s.at(x, 1) = 0;
      s.at(x, 2) = 0;
    }
  }
  TempDir dir;
  WriteSliceStack(dir.path(), stack, 5);
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_STACK, &saved), 0);
  rlimit small = saved;
  // The soft limit is cut to 1 MiB for the child process run below, then restored straight after
  // so later tests are unaffected.
  small.rlim_cur = 1 << 20;
  ASSERT_EQ(setrlimit(RLIMIT_STACK, &small), 0);
  RunResult r = RunVoxhull({dir.path(), dir / "names.txt", "1"});
  setrlimit(RLIMIT_STACK, &saved);
  const uint64_t cavity = 2 * (3 * static_cast<uint64_t>(teeth) - 1);
  EXPECT_EQ(r.status, 0) << r.err;
  // Objects are the 16 voxels of each column (4 rows x 4 slices) minus the cavity voxels.
  EXPECT_EQ(r.out, Counts(0, cavity, 1, static_cast<uint64_t>(W) * 16 - cavity));
}

TEST(Voxhull, RandomStacksMatchTheBruteForce) {
  struct Selection {
    const char *list;
    std::set<uint16_t> values;
  };
  const Selection selections[] = {
      {"1", {1}}, {"1-2", {1, 2}}, {"3,1", {1, 3}}, {"2-", {2, 3}}, {"0", {0}}, {"-3", {0, 1, 2, 3}}};
  const int compressions[] = {1, 5, 32773};
  for (unsigned seed = 0; seed < 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // The first 200 seeds use sides of up to 6 and the rest up to 12; samples range from 0 to 3.
    Stack stack = RandomStack(rng, seed < 200 ? 6 : 12, 4);
    // Seeds ending in 9 pick "0" or "-3", which select background or everything; all other seeds
    // pick one of the first four selections.
    const Selection &s = selections[seed % 10 == 9 ? 4 + rng() % 2 : rng() % 4];
    TempDir dir, out;
    WriteSliceStack(dir.path(), stack, compressions[seed % 3]);
    Classification ref = Classify(stack, [&](uint16_t v) { return s.values.count(v) != 0; });
    RunResult r = RunVoxhull({dir.path(), dir / "names.txt", s.list, out.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out, Counts(ref.open, ref.cavityVoxels, ref.cavities, ref.objects));
    const bool any = ref.objects > 0;
    for (int z = 0; z < stack.Depth(); ++z) {
      // When nothing is selected, the flag is false and each written slice must be all zeros.
      Image got = CheckedClassImage(out / SliceName(z), stack.Width(), stack.Height(), any);
      if (any) {
        ASSERT_EQ(Drawing(got), Drawing(ref.classes[static_cast<size_t>(z)])) << "slice " << z;
      } else {
        ASSERT_EQ(got.samples, std::vector<uint16_t>(got.samples.size(), 0)) << "slice " << z;
      }
    }
    // Every eighth seed also runs without an output directory, and its counts must match those
    // printed with output.
    if (seed % 8 == 0) {
      ASSERT_EQ(RunVoxhull({dir.path(), dir / "names.txt", s.list}).out, r.out);
    }
  }
}

}  // namespace
