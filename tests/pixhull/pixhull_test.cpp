/*
 * Runs the pixhull program on small TIFF images and checks its exit status, its stderr, its four
 * printed counts and the class image it writes. Hand-made cases fix each count and class pattern.
 * Other tests cover wrong argument counts, bad range lists, missing input and failed storage. A
 * random test compares the program with Classify, a brute-force reference built on SquareHull and
 * a 4-neighbour flood fill. Most tests write their input into a TempDir. Where the written image
 * matters, they run the program both with and without an output path.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "imaging.h"
#include "square_hull.h"
#include "class_image.h"
#include "testcommon.h"

using testcommon::CheckedClassImage;
using testcommon::Drawing;
using testcommon::Image;
using testcommon::RunResult;
using testcommon::TempDir;

namespace {

// Runs the program under test.
RunResult RunPixhull(const std::vector<std::string> &args) { return testcommon::Run("pixhull", args); }

// Expected stderr, word for word, whenever the argument count is wrong.
const char kUsage[] = "usage : pixhull orgTIFF rangeList {newTIFF}\n";

// Builds the expected stdout: open pixels on the first line, hole pixels and hole count
// tab-separated on the second, object pixels on the third. For example, Counts(0, 1, 1, 8) gives
// "0\n1\t1\n8\n".
std::string Counts(unsigned long open, unsigned long holePixels, unsigned long holes, unsigned long objects) {
  char text[128];
  snprintf(text, sizeof text, "%lu\n%lu\t%lu\n%lu\n", open, holePixels, holes, objects);
  return text;
}

// One hand-made case holds the picture as rows of digits, the range list, the expected stdout and
// the expected classes as rows of digits. The classes are 3 for object, 2 for hole, 1 for open
// background inside the hull and 0 outside it, as Classify assigns them.
struct Case {
  const char *name;
  std::vector<std::string> image;
  const char *ranges;
  std::string counts;
  std::vector<std::string> classes;
};

// A grid of object with a one-pixel hole at every odd row and column: more
// holes than one growth step of the label table holds.
std::vector<std::string> Sieve(int width, int height) {
  std::vector<std::string> lines(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '1'));
  // Only odd positions strictly inside the border become background, so each is walled in and
  // forms a hole of its own. Sieve(9, 41) has 4 such columns times 20 such rows, which makes 80
  // holes.
  for (int y = 1; y < height - 1; y += 2)
    for (int x = 1; x < width - 1; x += 2) lines[y][x] = '0';
  return lines;
}

// In a sieve no background touches the border, so every object pixel maps to class 3 and every
// other pixel to class 2.
std::vector<std::string> SieveClasses(int width, int height) {
  std::vector<std::string> lines = Sieve(width, height);
  for (std::string &line : lines)
    for (char &c : line) c = c == '1' ? '3' : '2';
  return lines;
}

TEST(Pixhull, EdgeCasesGiveTheirCountsAndClasses) {
  // The list "3,1" selects values 3 and 1 and leaves 2 and 4 as background. In "many holes" the
  // object count is the 369 pixels less the 80 holes.
  const Case cases[] = {
      {"single pixel", {"1"}, "1", Counts(0, 0, 0, 1), {"3"}},
      {"ring", {"111", "101", "111"}, "1", Counts(0, 1, 1, 8), {"333", "323", "333"}},
      {"ring in a frame",
       {"00000", "01110", "01010", "01110", "00000"},
       "1",
       Counts(0, 1, 1, 8),
       {"00000", "03330", "03230", "03330", "00000"}},
      {"centre on the hull edge", {"11", "10"}, "1", Counts(1, 0, 0, 3), {"33", "31"}},
      {"joined to the right border", {"111", "100", "111"}, "1", Counts(2, 0, 0, 7), {"333", "311", "333"}},
      {"joined to the bottom border", {"111", "101", "101"}, "1", Counts(2, 0, 0, 7), {"333", "313", "313"}},
      {"hexagon", {"10000", "00000", "00001"}, "1", Counts(5, 0, 0, 2), {"31000", "01110", "00013"}},
      {"one hole of two labels",
       {"11111", "10101", "10001", "11111"},
       "1",
       Counts(0, 5, 1, 15),
       {"33333", "32323", "32223", "33333"}},
      {"selection by list", {"2131", "1441", "3113"}, "3,1", Counts(1, 2, 1, 9), {"1333", "3223", "3333"}},
      {"many holes", Sieve(9, 41), "1", Counts(0, 80, 80, 9 * 41 - 80), SieveClasses(9, 41)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Image img = Picture(c.image);
    testcommon::WriteTiff(dir / "in.tif", img);
    RunResult plain = RunPixhull({dir / "in.tif", c.ranges});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(plain.out, c.counts);
    // The same counts are expected whether or not an output file is requested.
    RunResult written = RunPixhull({dir / "in.tif", c.ranges, dir / "out.tif"});
    EXPECT_EQ(written.status, 0);
    EXPECT_EQ(written.err, "");
    EXPECT_EQ(written.out, c.counts);
    EXPECT_EQ(Drawing(CheckedClassImage(dir / "out.tif", img.width, img.height, true)), c.classes);
  }
}

TEST(Pixhull, NothingSelectedWritesAOneBitImageOfZeros) {
  TempDir dir;
  Image img = Picture({"0120", "2002", "0000"});
  testcommon::WriteTiff(dir / "in.tif", img);
  // The range 3-9 matches no sample of this 0..2 picture, so every count is zero and all twelve
  // written samples are 0.
  RunResult r = RunPixhull({dir / "in.tif", "3-9", dir / "out.tif"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, Counts(0, 0, 0, 0));
  Image out = CheckedClassImage(dir / "out.tif", 4, 3, false);
  EXPECT_EQ(out.samples, std::vector<uint16_t>(12, 0));
}

TEST(Pixhull, SixteenBitSamplesAreSelectedByValue) {
  TempDir dir;
  // A 3x3 16-bit image of 40000 with 65535 in the centre. Selecting 40000 gives a ring around one
  // hole, and selecting 65535 gives a single object pixel.
  Image img = testcommon::MakeImage(3, 3, 16, 40000);
  img.at(1, 1) = 65535;
  testcommon::WriteTiff(dir / "in.tif", img);
  EXPECT_EQ(RunPixhull({dir / "in.tif", "40000"}).out, Counts(0, 1, 1, 8));
  EXPECT_EQ(RunPixhull({dir / "in.tif", "65535"}).out, Counts(0, 0, 0, 1));
}

TEST(Pixhull, WrongArgumentCountsShowTheUsage) {
  // Zero, one and four arguments all fail the same way, with nothing on stdout.
  const std::vector<std::vector<std::string>> argLists = {{}, {"a.tif"}, {"a.tif", "1", "b.tif", "c"}};
  for (const auto &args : argLists) {
    RunResult r = RunPixhull(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kUsage);
    EXPECT_EQ(r.out, "");
  }
}

TEST(Pixhull, BadRangeListIsReportedAfterTheImage) {
  TempDir dir;
  testcommon::WriteTiff(dir / "in.tif", Picture({"11"}));
  RunResult bad = RunPixhull({dir / "in.tif", "5--", dir / "out.tif"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "bad range list.\n");
  EXPECT_EQ(bad.out, "");
  // The bad list stops the run before any output file is created.
  EXPECT_FALSE(testcommon::FileExists(dir / "out.tif"));

  // With a missing image, the same bad list goes unreported, so the image is opened before the
  // list is parsed.
  RunResult missing = RunPixhull({dir / "none.tif", "5--"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, dir / "none.tif : file not found.\n");
  EXPECT_EQ(missing.out, "");
}

TEST(Pixhull, FailedOutputIsReportedBeforeAnyCount) {
  TempDir dir;
  testcommon::WriteTiff(dir / "in.tif", Picture({"101"}));
  // The targets are a directory that does not exist and a device that fails on write. Stdout stays
  // empty, so the counts are printed only once the image is stored.
  const std::string targets[] = {dir / "no/such/dir.tif", "/dev/full"};
  for (const std::string &target : targets) {
    RunResult r = RunPixhull({dir / "in.tif", "1", target});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, target + " : file not stored.\n");
    EXPECT_EQ(r.out, "");
  }
}

// The reference: a pixel is inside when its centre lies in or on the hull of
// the selected squares; background reached from outside the image through
// 4-neighbours is open, the rest forms holes.
struct Reference {
  // classes holds the expected class per pixel; the four counters match the order of Counts.
  Image classes;
  unsigned long open = 0, holePixels = 0, holes = 0, objects = 0;
};

Reference Classify(const Image &img, const std::set<uint16_t> &selection) {
  auto selected = [&](uint16_t v) { return selection.count(v) != 0; };
  std::vector<Corner> hull = SquareHull(img, selected);
  Reference ref;
  ref.classes = testcommon::MakeImage(img.width, img.height, 2);
  const int w = img.width, h = img.height;
  // -1 marks background not yet reached; selected pixels stay -1 throughout.
  std::vector<int> component(static_cast<size_t>(w) * h, -1);  // 0: open; k > 0: hole k
  // Breadth-first fill from (x0, y0) that gives label to every unselected, unlabelled 4-neighbour
  // it reaches. Selected pixels and the image edge stop it.
  auto flood = [&](int x0, int y0, int label) {
    std::deque<std::pair<int, int>> queue{{x0, y0}};
    component[static_cast<size_t>(y0) * w + x0] = label;
    while (!queue.empty()) {
      auto [x, y] = queue.front();
      queue.pop_front();
      const int step[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
      for (const auto &s : step) {
        int nx = x + s[0], ny = y + s[1];
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        size_t k = static_cast<size_t>(ny) * w + nx;
        if (component[k] >= 0 || selected(img.at(nx, ny))) continue;
        component[k] = label;
        queue.push_back({nx, ny});
      }
    }
  };
  // Every unselected border pixel not yet reached seeds label 0. This makes all background
  // connected to the border open.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x == 0 || y == 0 || x == w - 1 || y == h - 1) && !selected(img.at(x, y)) &&
          component[static_cast<size_t>(y) * w + x] < 0)
        flood(x, y, 0);
  // Unselected pixels still unlabelled are enclosed by objects. Each seed starts a new hole
  // numbered from 1, so ref.holes ends as the number of hole components.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (!selected(img.at(x, y)) && component[static_cast<size_t>(y) * w + x] < 0)
        flood(x, y, static_cast<int>(++ref.holes));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint16_t &c = ref.classes.at(x, y);
      if (selected(img.at(x, y))) {
        c = 3;
        ++ref.objects;
      } else if (component[static_cast<size_t>(y) * w + x] > 0) {
        c = 2;
        ++ref.holePixels;
      } else if (ContainsHalf(hull, 2 * x + 1, 2 * y + 1)) {
        c = 1;
        ++ref.open;
      } else {
        c = 0;
      }
    }
  return ref;
}

TEST(Pixhull, RandomImagesMatchTheBruteForce) {
  struct Selection {
    const char *list;
    std::set<uint16_t> values;
  };
  // Each range list is paired with the set of values it must select.
  const Selection selections[] = {{"1", {1}}, {"1-2", {1, 2}}, {"3,1", {1, 3}}, {"2-", {2, 3}}, {"-3", {0, 1, 2, 3}}};
  TempDir dir;
  for (unsigned seed = 0; seed < 400; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    Image img = RandomImage(rng, seed < 300 ? 12 : 30, 4);
    // On every fifth seed the draw may also pick "-3", which selects the value 0 as well. Other
    // seeds draw from the first four lists only.
    const Selection &s = selections[seed % 5 == 4 ? rng() % 5 : rng() % 4];
    testcommon::WriteTiff(dir / "in.tif", img);
    Reference ref = Classify(img, s.values);
    RunResult r = RunPixhull({dir / "in.tif", s.list, dir / "out.tif"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out, Counts(ref.open, ref.holePixels, ref.holes, ref.objects));
    // Drawings are compared only when some pixel is selected. Otherwise the file is only checked
    // through CheckedClassImage with the flag false.
    bool any = ref.objects > 0;
    Image out = CheckedClassImage(dir / "out.tif", img.width, img.height, any);
    if (any) {
      ASSERT_EQ(Drawing(out), Drawing(ref.classes));
    }
    // Every eighth seed also runs without an output path and expects identical counts.
    if (seed % 8 == 0) {
      ASSERT_EQ(RunPixhull({dir / "in.tif", s.list}).out, r.out);
    }
  }
}

}  // namespace
