/*
 * Tests the pixbox program end to end. Each case writes an image as a TIFF into a temporary
 * directory, runs the program on it with a range list, and reads its standard output, error and
 * status. Parse splits the output into five-line blocks. CheckAgainstBruteForce recomputes each
 * selected value's width and diameter from the hull SquareHull returns, trying every edge and
 * every pair of vertices, and CheckBox confirms that both printed rectangles hold and touch that
 * hull. Fixed cases pin the printed text exactly, and seeded random images cover the rest.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "square_hull.h"
#include "testcommon.h"

using testcommon::Image;
using testcommon::RunResult;
using testcommon::TempDir;

namespace {

// Runs the program under test.
RunResult RunPixbox(const std::vector<std::string> &args) { return testcommon::Run("pixbox", args); }

// Writes img to in.tif in a fresh temporary directory and runs pixbox on it with ranges as the
// second argument.
RunResult RunOn(const Image &img, const std::string &ranges) {
  TempDir dir;
  testcommon::WriteTiff(dir / "in.tif", img);
  return RunPixbox({dir / "in.tif", ranges});
}

// One printed block: the value, the minimum-width box (width, length, three
// corners) and the diameter box (breadth, diameter, three corners).
struct Block {
  // Stays -1 if the value line fails to parse.
  int value = -1;
  double width = 0, length = 0, box1[6] = {};
  double breadth = 0, diameter = 0, box2[6] = {};
};

// Parses the output, checking its shape line by line.
std::vector<Block> Parse(const std::string &out) {
  std::vector<Block> blocks;
  std::istringstream in(out);
  std::string line;
  // Reads the next line into a, expecting that many numbers. Every call passes six pointers, so a
  // must hold six doubles even for two-field formats, which is why pair has six. A missing line
  // fails the test and leaves a untouched.
  auto next = [&](const char *format, int fields, double *a) {
    if (!std::getline(in, line)) {
      ADD_FAILURE() << "block cut short";
      return;
    }
    double *b = a;
    int n = sscanf(line.c_str(), format, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    EXPECT_EQ(n, fields) << line;
  };
  while (std::getline(in, line)) {
    Block b;
    char rest = 0;
    // A count of 1 means the line is a bare integer, since any character after it would also fill
    // rest and give 2.
    EXPECT_EQ(sscanf(line.c_str(), "%d%c", &b.value, &rest), 1) << line;
    double pair[6];
    next("%lf\t%lf", 2, pair);
    b.width = pair[0];
    b.length = pair[1];
    next("%lf\t%lf\t%lf\t%lf\t%lf\t%lf", 6, b.box1);
    next("%lf\t%lf", 2, pair);
    b.breadth = pair[0];
    b.diameter = pair[1];
    next("%lf\t%lf\t%lf\t%lf\t%lf\t%lf", 6, b.box2);
    blocks.push_back(b);
  }
  return blocks;
}

// For each hull edge a to b, the cross product over the edge's length is a vertex's distance from
// the edge's line. The farthest vertex gives the width in that direction, and the least over all
// edges is returned. The last edge wraps to hull[0], and an empty hull gives INFINITY.
double MinimumWidth(const std::vector<Corner> &hull) {
  double best = INFINITY;
  for (size_t i = 0; i < hull.size(); ++i) {
    const Corner &a = hull[i], &b = hull[(i + 1) % hull.size()];
    double farthest = 0;
    for (const Corner &p : hull) {
      double d = std::fabs(static_cast<double>((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)));
      farthest = std::max(farthest, d / std::hypot(b.x - a.x, b.y - a.y));
    }
    best = std::min(best, farthest);
  }
  return best;
}

// Greatest distance between any two hull vertices, or 0 for an empty hull.
double Diameter(const std::vector<Corner> &hull) {
  double best = 0;
  for (const Corner &a : hull)
    for (const Corner &b : hull) best = std::max(best, std::hypot(a.x - b.x, a.y - b.y));
  return best;
}

// A printed box is the corner p1, its neighbour p2 across and its neighbour
// p3 along.  It must be a rectangle of the printed sides that holds the hull
// and touches it on all four sides.
void CheckBox(const double *corners, double across, double along, const std::vector<Corner> &hull) {
  const double tol = 1e-3;
  double ax = corners[2] - corners[0], ay = corners[3] - corners[1];
  double bx = corners[4] - corners[0], by = corners[5] - corners[1];
  EXPECT_NEAR(std::hypot(ax, ay), across, tol);
  EXPECT_NEAR(std::hypot(bx, by), along, tol);
  // Guards the divisions that follow.
  ASSERT_GT(across, 0.5);
  ASSERT_GT(along, 0.5);
  // a and b become unit axes, so a dot product near 0 means the three corners make a right angle.
  ax /= across, ay /= across, bx /= along, by /= along;
  EXPECT_NEAR(ax * bx + ay * by, 0, tol);
  double lowA = INFINITY, highA = -INFINITY, lowB = INFINITY, highB = -INFINITY;
  // Each vertex is projected onto both axes from p1. The box holds the hull and touches all four
  // sides only when each range runs exactly from 0 to that side's length.
  for (const Corner &p : hull) {
    double px = static_cast<double>(p.x) - corners[0], py = static_cast<double>(p.y) - corners[1];
    lowA = std::min(lowA, px * ax + py * ay);
    highA = std::max(highA, px * ax + py * ay);
    lowB = std::min(lowB, px * bx + py * by);
    highB = std::max(highB, px * bx + py * by);
  }
  EXPECT_NEAR(lowA, 0, tol);
  EXPECT_NEAR(highA, across, tol);
  EXPECT_NEAR(lowB, 0, tol);
  EXPECT_NEAR(highB, along, tol);
}

// Checks every block against hulls found from all corners of the value's
// squares: one block per selected value present, ascending, each with the
// least width over the hull's edges and the greatest vertex distance.
void CheckAgainstBruteForce(const Image &img, const std::set<uint16_t> &selection, const std::string &out) {
  std::set<uint16_t> present;
  for (uint16_t v : img.samples)
    if (selection.count(v)) present.insert(v);
  std::vector<Block> blocks = Parse(out);
  // present is a std::set and iterates in ascending order, which is the order the blocks must
  // follow.
  ASSERT_EQ(blocks.size(), present.size());
  size_t k = 0;
  for (uint16_t v : present) {
    const Block &b = blocks[k++];
    SCOPED_TRACE("value " + std::to_string(v));
    EXPECT_EQ(b.value, v);
    std::vector<Corner> hull = SquareHull(img, [v](uint16_t s) { return s == v; });
    double width = MinimumWidth(hull), diameter = Diameter(hull);
    // The tolerance is relative, since printed values carry six significant digits, as in 1.41421.
    EXPECT_NEAR(b.width, width, 1e-5 * width);
    EXPECT_NEAR(b.diameter, diameter, 1e-5 * diameter);
    CheckBox(b.box1, b.width, b.length, hull);
    CheckBox(b.box2, b.breadth, b.diameter, hull);
  }
}

TEST(Pixbox, SinglePixelGivesItsExactBlock) {
  RunResult r = RunOn(Picture({"700", "000"}), "7");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // The width box has sides 1 and 1 with corners (1,0), (1,1) and (0,0). The diameter box is
  // turned 45 degrees with sides of √2 ≈ 1.41421, starting from (0.5,-0.5).
  EXPECT_EQ(r.out, "7\n1\t1\n1\t0\t1\t1\t0\t0\n1.41421\t1.41421\n0.5\t-0.5\t1.5\t0.5\t-0.5\t0.5\n");
}

TEST(Pixbox, EdgeCasesMatchTheBruteForce) {
  struct Case {
    const char *name;
    std::vector<std::string> image;
    const char *ranges;
    std::set<uint16_t> selection;
    std::vector<std::string> widthAndDiameter;  // as printed, per block
  };
  // For the plus, the width 2√2 ≈ 2.82843 lies across a diagonal edge, below the 3 of its sides,
  // and the diameter is √10 ≈ 3.16228. An empty width string skips the text check for that width.
  const Case cases[] = {
      {"plus: a diagonal edge is narrower than the sides", {"010", "111", "010"}, "1", {1}, {"2.82843", "3.16228"}},
      {"a value in two rows only", {"50", "33", "33", "33", "33", "05"}, "5", {5}, {"", "6.32456"}},
      {"two values, the smaller first", {"2211", "2211", "0011"}, "1-2", {1, 2}, {"2", "3.60555", "2", "2.82843"}},
      {"selection left out", {"2211", "2211"}, "2", {2}, {"2", "2.82843"}},
      {"nothing selected", {"2211"}, "3-", {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Image img = Picture(c.image);
    RunResult r = RunOn(img, c.ranges);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    CheckAgainstBruteForce(img, c.selection, r.out);
    // The printed text of the width and the diameter, block by block.
    std::istringstream in(r.out);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    // There are five lines per block and two expected strings per block, hence 5*size/2, and k/2
    // below is the block's index.
    ASSERT_EQ(lines.size(), 5 * c.widthAndDiameter.size() / 2);
    for (size_t k = 0; k < c.widthAndDiameter.size(); k += 2) {
      const std::string &w = c.widthAndDiameter[k], &d = c.widthAndDiameter[k + 1];
      if (!w.empty()) {
        // The block's second line must start with the width followed by a tab.
        EXPECT_EQ(lines[5 * k / 2 + 1].substr(0, w.size() + 1), w + "\t");
      }
      const std::string &fourth = lines[5 * k / 2 + 3];
      // The block's fourth line must end with a tab and the diameter.
      EXPECT_EQ(fourth.substr(fourth.size() - d.size() - 1), "\t" + d);
    }
  }
}

TEST(Pixbox, WrongArgumentCountsShowTheUsage) {
  const std::vector<std::vector<std::string>> argLists = {{}, {"a.tif"}, {"a.tif", "1", "b"}};
  for (const auto &args : argLists) {
    RunResult r = RunPixbox(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "usage : pixbox TIFF rangeList\n");
    EXPECT_EQ(r.out, "");
  }
}

TEST(Pixbox, BadRangeListIsReportedAfterTheImage) {
  RunResult bad = RunOn(Picture({"11"}), "1-2-3");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "bad range list.\n");
  EXPECT_EQ(bad.out, "");
  TempDir dir;
  // For a missing file, the expected message names only the file.
  RunResult missing = RunPixbox({dir / "none.tif", "+5"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, dir / "none.tif : file not found.\n");
}

TEST(Pixbox, RandomImagesMatchTheBruteForce) {
  TempDir dir;
  for (unsigned seed = 0; seed < 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    Image img = RandomImage(rng, seed < 200 ? 10 : 40, 5);
    bool some = seed % 3 == 0;
    // Every third seed uses the list "4,2", given out of order. The rest use "1-", whose expected
    // selection is 1 to 4.
    std::set<uint16_t> selection = some ? std::set<uint16_t>{2, 4} : std::set<uint16_t>{1, 2, 3, 4};
    testcommon::WriteTiff(dir / "in.tif", img);
    RunResult r = RunPixbox({dir / "in.tif", some ? "4,2" : "1-"});
    ASSERT_EQ(r.status, 0) << r.err;
    CheckAgainstBruteForce(img, selection, r.out);
    // Stops at the first failing seed, so one fault is not reported 300 times.
    if (HasFailure()) break;
  }
}

}  // namespace
