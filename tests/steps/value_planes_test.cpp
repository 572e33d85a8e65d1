// The per-value collection in-process: which planes each value gets a record
// in, what polygon its two chains describe there, and the point orders the
// two engine families receive.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "value_planes.h"
#include "stack.h"
#include "testcommon.h"

namespace {

using testcommon::Image;
using testcommon::MakeImage;
using testcommon::TempDir;
using stackfixture::Volume;

struct XY {
  int x, y;
  bool operator==(const XY &o) const { return x == o.x && y == o.y; }
};
std::ostream &operator<<(std::ostream &os, const XY &p) { return os << "(" << p.x << "," << p.y << ")"; }

// One record as the test reads it: its plane and its polygon, the left chain
// downwards and then the right chain, read back as 1 - X, upwards.
struct Rec {
  // Plane index as the record carries it: in the cases below, plane s lies between slice s-1 and
  // slice s, so a stack of N slices has planes 0 to N.
  int z;
  std::vector<XY> polygon;
  bool operator==(const Rec &o) const { return z == o.z && polygon == o.polygon; }
};
std::ostream &operator<<(std::ostream &os, const Rec &r) {
  os << "z=" << r.z << ":";
  for (const XY &p : r.polygon) os << " " << p;
  return os;
}

// The records of a list, checking on the way that its total counts them.
std::vector<Rec> Records(const PlaneHullList &list) {
  std::vector<Rec> out;
  int64_t total = 0;
  // The link follows the address of each next pointer, so after the loop it is where a new record
  // would be linked, which is &list.first for an empty list.
  const PlaneHull *const *link = &list.first;
  for (const PlaneHull *p = list.first; p != nullptr; p = p->next) {
    Rec r{p->z, {}};
    const CornerChainPair &c = p->chains;
    ForEachRingVertex(c, [&r](int x, int y) { r.polygon.push_back({x, y}); });
    // lastL and lastR are the last indices of the two chains, so each chain adds its point count:
    // a one-pixel record with two points per chain adds 4.
    total += c.lastL + 1 + c.lastR + 1;
    out.push_back(r);
    link = &p->next;
  }
  EXPECT_EQ(total, list.total);
  EXPECT_EQ(list.tail, link) << "the tail is the link after the last record";
  return out;
}

// One list per sample value, indexed by the value and shared by every test, so each collection
// must reset it first.
std::vector<PlaneHullList> &Table() {
  static std::vector<PlaneHullList> T(kSampleValues);
  return T;
}

// Fills Table() for the stack in dir; the tests compare the result with the largest per-value
// total.
int64_t Collect(const TempDir &dir, const std::string &names, const char *range, PlaneVariant variant) {
  return CollectPlaneHulls(dir.path().c_str(), names.c_str(), range, variant, Table().data());
}

Volume OneVoxel(int nx, int ny, int nz, int x, int y, int z, uint16_t v) {
  Volume vol(nx, ny, nz);
  vol.at(x, y, z) = v;
  return vol;
}

// The unit square of pixel (1,1) in ring order: the left chain goes down from (1,1) to (1,2), then
// the right chain goes up from (2,2) to (2,1).
const std::vector<XY> kPixel11 = {{1, 1}, {1, 2}, {2, 2}, {2, 1}};

struct Expect {
  int value;
  std::vector<Rec> chull3, ch3d;  // the records of each variant, in plane order
};

struct Case {
  const char *name;
  std::vector<Image> slices;
  const char *range;
  std::vector<Expect> values;
};

// One image per slice, sample for sample, so cases can mix volumes with hand-made images such as
// the padded pair below.
std::vector<Image> Slices(const Volume &v) {
  std::vector<Image> out;
  for (int z = 0; z < v.nz; ++z) {
    Image img = MakeImage(v.nx, v.ny, 8);
    for (int y = 0; y < v.ny; ++y)
      for (int x = 0; x < v.nx; ++x) img.at(x, y) = v.at(x, y, z);
    out.push_back(img);
  }
  return out;
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  {
    // Voxel (2,1) of slice 1 gives records in planes 1 and 2, the planes on either side of slice
    // 1, in both variants.
    const std::vector<XY> px = {{2, 1}, {2, 2}, {3, 2}, {3, 1}};
    cases.push_back({"one voxel inside the stack", Slices(OneVoxel(4, 3, 3, 2, 1, 1, 7)), "7",
                     {{7, {{1, px}, {2, px}}, {{1, px}, {2, px}}}}});
  }
  {
    const std::vector<XY> px = {{1, 0}, {1, 1}, {2, 1}, {2, 0}};
    cases.push_back({"one pixel of a one-slice stack", Slices(OneVoxel(3, 2, 1, 1, 0, 0, 7)), "1-",
                     {{7, {{0, px}, {1, px}}, {{0, px}, {1, px}}}}});
  }
  {
    Volume v(3, 3, 4);
    v.at(1, 1, 1) = v.at(1, 1, 2) = 4;
    // Slices 1 and 2 hold the pixel: CHULL3 records every plane touching them (1, 2 and 3), while
    // CH3D records only the planes where the run starts or ends (1 and 3).
    cases.push_back({"the same pixel in two slices", Slices(v), "4",
                     {{4, {{1, kPixel11}, {2, kPixel11}, {3, kPixel11}}, {{1, kPixel11}, {3, kPixel11}}}}});
  }
  {
    Volume v(6, 3, 1);
    v.at(0, 1, 0) = v.at(4, 1, 0) = 3;
    // Only the first and last column of a row count, so blobs at x 0 and x 4 give one span from 0
    // to 5.
    const std::vector<XY> span = {{0, 1}, {0, 2}, {5, 2}, {5, 1}};
    cases.push_back({"two blobs in one row", Slices(v), "3", {{3, {{0, span}, {1, span}}, {{0, span}, {1, span}}}}});
  }
  {
    Volume v(3, 5, 1);
    v.at(1, 0, 0) = v.at(1, 3, 0) = 2;
    // Rows 1 and 2 lack the value, yet the polygon runs from row 0 to the bottom of row 3; it has
    // no vertices between, because every left point lies at x 1 and every right point at x 2.
    const std::vector<XY> run = {{1, 0}, {1, 4}, {2, 4}, {2, 0}};
    cases.push_back({"rows without the value are run past", Slices(v), "2",
                     {{2, {{0, run}, {1, run}}, {{0, run}, {1, run}}}}});
  }
  {
    Volume v(1, 1, 2);
    v.at(0, 0, 0) = 1;
    v.at(0, 0, 1) = 2;
    const std::vector<XY> px = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // Plane 1 separates value 1 from value 2, so it ends the records of one and begins those of
    // the other.
    cases.push_back({"a change from one selected value to another feeds both", Slices(v), "1-2",
                     {{1, {{0, px}, {1, px}}, {{0, px}, {1, px}}}, {2, {{1, px}, {2, px}}, {{1, px}, {2, px}}}}});
  }
  {
    Volume v(2, 1, 3);
    v.at(0, 0, 0) = v.at(0, 0, 2) = 5;
    v.at(0, 0, 1) = 6;
    v.at(1, 0, 0) = v.at(1, 0, 1) = v.at(1, 0, 2) = 1;
    // Column 0 changes 5, 6, 5 outside the range, while value 1 fills column 1 through all three
    // slices, so CH3D records only planes 0 and 3.
    const std::vector<XY> px = {{1, 0}, {1, 1}, {2, 1}, {2, 0}};
    cases.push_back({"unselected changes feed nothing, a run only its front and back", Slices(v), "1",
                     {{1, {{0, px}, {1, px}, {2, px}, {3, px}}, {{0, px}, {3, px}}}, {5, {}, {}}, {6, {}, {}}}});
  }
  {
    // A 2 x 2 slice padded into a 3 x 3 frame, then a 3 x 3 slice with one 0.
    Image a = MakeImage(2, 2, 8, 9), b = MakeImage(3, 3, 8, 9);
    // Slice a leaves column 2 and row 2 of the 3 x 3 frame as 0, an L shape whose hull is pad.
    b.at(2, 2) = 0;
    const std::vector<XY> pad = {{2, 0}, {0, 2}, {0, 3}, {3, 3}, {3, 0}};
    // Across plane 1 the L's pixels change from 0 to 9 but (2,2) stays 0, so CH3D leaves that
    // pixel out; CHULL3 takes the union, which is still pad.
    const std::vector<XY> changed = {{2, 0}, {0, 2}, {0, 3}, {2, 3}, {3, 2}, {3, 0}};
    const std::vector<XY> last = {{2, 2}, {2, 3}, {3, 3}, {3, 2}};
    cases.push_back({"padding of a smaller slice is sample 0", {a, b}, "0",
                     {{0, {{0, pad}, {1, pad}, {2, last}}, {{0, pad}, {1, changed}, {2, last}}}}});
  }
  return cases;
}

TEST(Planes, RecordsOfEachValue) {
  for (const Case &c : Cases()) {
    TempDir dir;
    const std::string names = stackfixture::WriteSlices(dir, c.slices);
    for (PlaneVariant variant : {kPlanesCHULL3, kPlanesCH3D}) {
      const char *which = variant == kPlanesCHULL3 ? "CHULL3" : "CH3D";
      const int64_t m = Collect(dir, names, c.range, variant);
      int64_t largest = 0;
      for (const Expect &e : c.values) {
        const std::vector<Rec> &want = variant == kPlanesCHULL3 ? e.chull3 : e.ch3d;
        EXPECT_EQ(Records(Table()[e.value]), want) << c.name << ", " << which << ", value " << e.value;
        largest = std::max(largest, Table()[e.value].total);
      }
      EXPECT_EQ(m, largest) << c.name << ", " << which;
      // All totals less the expected values' totals must come to zero, so no other value gained
      // records.
      int64_t others = 0;
      for (int v = 0; v < kSampleValues; ++v) others += Table()[v].total;
      for (const Expect &e : c.values) others -= Table()[e.value].total;
      EXPECT_EQ(others, 0) << c.name << ", " << which << ": records of values not expected";
    }
  }
}

TEST(Planes, NothingSelectedGivesNoRecords) {
  TempDir dir;
  const std::string names = stackfixture::WriteStack(dir, OneVoxel(3, 3, 2, 1, 1, 1, 7));
  for (const char *range : {"8-", "", "1-6"}) {
    for (PlaneVariant variant : {kPlanesCHULL3, kPlanesCH3D}) {
      // Records from an earlier collection must not survive.
      ASSERT_GT(Collect(dir, names, "7", variant), 0);
      // None of these ranges selects 7, so every list must be back to empty, with its tail at its
      // own head.
      EXPECT_EQ(Collect(dir, names, range, variant), 0) << range;
      for (int v = 0; v < kSampleValues; ++v) {
        ASSERT_EQ(Table()[v].total, 0) << range << " value " << v;
        ASSERT_EQ(Table()[v].first, nullptr);
        ASSERT_EQ(Table()[v].tail, &Table()[v].first);
      }
    }
  }
}

// The scan skips blocks of samples outside the span of the selected values,
// so a value's records must not depend on what else the range selects: its
// own span, a sparse list about it or every value.  Rows of 37 samples end
// in a part block; the samples sit near the ends of the sample range and of
// each span, mostly on background so that whole blocks are empty.
TEST(Planes, RecordsDoNotDependOnTheRestOfTheRange) {
  const uint16_t values[] = {1, 2, 200, 201, 300, 65534, 65535};
  Volume v(37, 4, 3);
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> pick(0, 6), odds(0, 19);
  for (uint16_t &s : v.samples) s = odds(rng) == 0 ? values[pick(rng)] : 0;
  // Plants each value at least once, in columns 3 to 33 on varying rows and slices, so no value
  // depends on the random draw.
  for (int i = 0; i < 7; ++i) v.at(5 * i + 3, i % 4, i % 3) = values[i];
  TempDir dir;
  const std::string names = stackfixture::WriteStack(dir, v);
  for (PlaneVariant variant : {kPlanesCHULL3, kPlanesCH3D}) {
    std::vector<std::vector<Rec>> every;
    ASSERT_GT(Collect(dir, names, "0-", variant), 0);
    for (uint16_t value : values) every.push_back(Records(Table()[value]));
    // A sparse list that selects values 1, 201, 300 and 65535, so only those four are compared.
    ASSERT_GT(Collect(dir, names, "1,201-300,65535", variant), 0);
    for (int i : {0, 3, 4, 6}) EXPECT_EQ(Records(Table()[values[i]]), every[i]) << "value " << values[i];
    for (int i = 0; i < 7; ++i) {
      const std::string one = std::to_string(values[i]);
      ASSERT_GT(Collect(dir, names, one.c_str(), variant), 0);
      EXPECT_EQ(Records(Table()[values[i]]), every[i]) << "value " << values[i];
    }
  }
}

struct XYZ {
  int x, y, z;
  bool operator==(const XYZ &o) const { return x == o.x && y == o.y && z == o.z; }
};
std::ostream &operator<<(std::ostream &os, const XYZ &p) {
  return os << "(" << p.x << "," << p.y << "," << p.z << ")";
}

TEST(Planes, PointOrders) {
  // One slice whose value-1 pixels (2,0), (2,1), (0,2), (1,2) make a
  // hexagon in both planes.
  Volume v(3, 3, 1);
  v.at(2, 0, 0) = v.at(2, 1, 0) = v.at(0, 2, 0) = v.at(1, 2, 0) = 1;
  TempDir dir;
  const std::string names = stackfixture::WriteStack(dir, v);
  std::vector<XYZ> merged, ring;
  for (int z = 0; z <= 1; ++z) {
    // For each plane, merged interleaves the two chains by y, and ring takes the left chain down
    // and then the right chain up; (2,2), the left end of rows 0 and 1, lies inside the hull and
    // is not a vertex.
    for (XY p : std::vector<XY>{{2, 0}, {3, 0}, {0, 2}, {3, 2}, {0, 3}, {2, 3}}) merged.push_back({p.x, p.y, z});
    for (XY p : std::vector<XY>{{2, 0}, {0, 2}, {0, 3}, {2, 3}, {3, 2}, {3, 0}}) ring.push_back({p.x, p.y, z});
  }
  // Sixteen slots prefilled with -9, so any write past the twelve points shows.
  std::vector<int> X(16, -9), Y(16, -9), Z(16, -9), NAME(16, -9);

  // Six hull vertices in each of planes 0 and 1 of the one-slice stack make 12.
  ASSERT_EQ(Collect(dir, names, "1", kPlanesCHULL3), 12);
  ASSERT_EQ(MergePlanePoints(Table()[1], X.data(), Y.data(), Z.data(), NAME.data()), 12);
  std::vector<XYZ> got;
  for (int i = 0; i < 12; ++i) {
    got.push_back({X[i], Y[i], Z[i]});
    EXPECT_EQ(NAME[i], i);
  }
  EXPECT_EQ(got, merged) << "merged by ascending y, left first on equal y";
  EXPECT_EQ(X[12], -9) << "nothing past the points";
  EXPECT_EQ(Records(Table()[1]).size(), 2u) << "the records stay";

  ASSERT_EQ(Collect(dir, names, "1", kPlanesCH3D), 12);
  // Takes no name array and releases the records, yet the list's total still reads 12.
  ASSERT_EQ(RingPlanePoints(Table()[1], X.data(), Y.data(), Z.data()), 12);
  got.clear();
  for (int i = 0; i < 12; ++i) got.push_back({X[i], Y[i], Z[i]});
  EXPECT_EQ(got, ring) << "down the left side, back up the right side";
  EXPECT_EQ(Table()[1].first, nullptr) << "records released";
  EXPECT_EQ(Table()[1].tail, &Table()[1].first);
  EXPECT_EQ(Table()[1].total, 12);
}

}  // namespace
