// CH3D end to end: the context, the counted lists, the base hulls, the
// five-point case, the merge cases and the failure messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include "ch3d.h"
#include "ch3d_support.h"
#include "testcommon.h"

namespace {

using ch3dtest::CheckGeometry;
using ch3dtest::Compute;
using ch3dtest::HullResult;
using ch3dtest::Point;
using ch3dtest::RefOrient3;

std::vector<Point> Cube() {
  std::vector<Point> p;
  // Point i sits at (bit 2, bit 1, bit 0) of i, so i = 4x+2y+z; for example, i = 5 gives (1, 0,
  // 1).
  for (int i = 0; i < 8; ++i) p.push_back({i >> 2 & 1, i >> 1 & 1, i & 1});
  return p;
}

// These are the expected counts. As the cases show, four collinear points give 0 for nofv, nofe
// and noff, while the nall counts still describe a closed triangulated surface of 4, 6 and 4.
struct CountCase {
  const char* what;
  std::vector<Point> pts;
  uint32_t nofv, nofe, noff, nallv, nalle, nallf;
};

TEST(Ch3dEngine, CountsOfTheListedShapes) {
  const CountCase cases[] = {
      {"unit cube, point 4x+2y+z", Cube(), 8, 18, 12, 8, 18, 12},
      {"four collinear points", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, 0, 0, 0, 4, 6, 4},
      {"two tetrahedra 10 apart",
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {10, 0, 0}, {11, 0, 0}, {10, 1, 0}, {10, 0, 1}},
       8, 18, 12, 8, 18, 12},
      {"pyramid: the left hull keeps only its bridge vertex",
       {{0, 0, 0}, {1, 5, 5}, {1, -5, 5}, {1, 0, -5},
        {2, 100, 100}, {2, -100, 100}, {2, 100, -100}, {2, -100, -100}},
       5, 9, 6, 5, 9, 6},
      {"mirrored pyramid",
       {{0, 100, 100}, {0, -100, 100}, {0, 100, -100}, {0, -100, -100},
        {1, 5, 5}, {1, -5, 5}, {1, 0, -5}, {2, 0, 0}},
       5, 9, 6, 5, 9, 6},
      {"tetrahedron", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 4, 6, 4, 4, 6, 4},
      {"a flat square counts both sides", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, 4, 6, 4,
       4, 6, 4},
      {"the corners of the int32 cube",
       {{INT32_MIN, INT32_MIN, INT32_MIN}, {INT32_MIN, INT32_MIN, INT32_MAX},
        {INT32_MIN, INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX, INT32_MAX},
        {INT32_MAX, INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN, INT32_MAX},
        {INT32_MAX, INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MAX, INT32_MAX}, {0, 0, 0}},
       8, 18, 12, 8, 18, 12},
  };
  for (const CountCase& c : cases) {
    const HullResult h = Compute(c.pts);
    EXPECT_EQ(h.nofv, c.nofv) << c.what;
    EXPECT_EQ(h.nofe, c.nofe) << c.what;
    EXPECT_EQ(h.noff, c.noff) << c.what;
    EXPECT_EQ(h.nallv, c.nallv) << c.what;
    EXPECT_EQ(h.nalle, c.nalle) << c.what;
    EXPECT_EQ(h.nallf, c.nallf) << c.what;
    EXPECT_EQ(CheckGeometry(c.pts, h), "") << c.what;
  }
  // For the cube, vindex maps each point to its own number, since every point is a hull vertex.
  const HullResult cube = Compute(Cube());
  for (int i = 0; i < 8; ++i) EXPECT_EQ(cube.vindex[i], i);
}

TEST(Ch3dEngine, FourPointsListTheirFacesFromTheTables) {
  // Points 0 and 1 share x, as do 2 and 3: the larger key comes first, so
  // the sort order is 1, 0, 3, 2.
  const std::vector<Point> base = {{0, 0, 0}, {0, 4, 1}, {2, 1, 5}, {2, -3, 2}};
  // Negating z reverses the orientation sign, so the two runs select the two different face
  // tables.
  const std::vector<Point> mirrored = [&base] {
    std::vector<Point> m = base;
    for (Point& p : m) p.z = -p.z;
    return m;
  }();
  const int order[4] = {1, 0, 3, 2};
  for (const std::vector<Point>* pts : {&base, &mirrored}) {
    const Point& P0 = (*pts)[order[0]];
    // The sign of the sorted points' orientation decides which of the two tables CH3D must use.
    const int q = RefOrient3(P0, (*pts)[order[1]], (*pts)[order[2]], (*pts)[order[3]]);
    ASSERT_NE(q, 0);
    const std::array<std::array<int, 3>, 4> want =
        q > 0 ? std::array<std::array<int, 3>, 4>{{{0, 2, 1}, {1, 3, 0}, {2, 3, 1}, {3, 2, 0}}}
              : std::array<std::array<int, 3>, 4>{{{2, 0, 1}, {3, 1, 0}, {3, 2, 1}, {2, 3, 0}}};
    const HullResult h = Compute(*pts);
    ASSERT_EQ(h.nallf, 4u);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(h.flist[k], k);
      // Each table entry is a position in the sorted order and is mapped back to a point number
      // through order; for example, position 2 is point 3.
      for (int i = 0; i < 3; ++i) EXPECT_EQ(h.faces[k][i], order[want[k][i]]) << k << " " << i;
    }
    // The six edges keep their listing order, 0 through 5.
    for (int e = 0; e < 6; ++e) EXPECT_EQ(h.elist[e], e);
  }
}

// Brute-force hull faces of points in general position, each triple
// rotated to start at its smallest point number.
std::set<std::array<int, 3>> BruteFaces(const std::vector<Point>& p) {
  std::set<std::array<int, 3>> faces;
  const int n = static_cast<int>(p.size());
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) {
        // i is the smallest of the triple, so each face is found once, already rotated. Both
        // orders of j and k are tried, so the orientation that passes decides the face's order.
        if (i == j || j == k || i == k || i > j || i > k) continue;
        bool hull = true;
        for (int m = 0; m < n && hull; ++m)
          if (m != i && m != j && m != k && RefOrient3(p[i], p[j], p[k], p[m]) >= 0) hull = false;
        if (hull) faces.insert({i, j, k});
      }
  return faces;
}

std::array<int, 3> Rotated(const std::vector<int>& f) {
  const int s = static_cast<int>(std::min_element(f.begin(), f.end()) - f.begin());
  return {f[s], f[(s + 1) % 3], f[(s + 2) % 3]};
}

// This rejects any set with four coplanar points, where BruteFaces would miss hull faces.
bool GeneralPosition(const std::vector<Point>& p) {
  const int n = static_cast<int>(p.size());
  for (int a = 0; a < n; ++a)
    for (int b = a + 1; b < n; ++b)
      for (int c = b + 1; c < n; ++c)
        for (int d = c + 1; d < n; ++d)
          if (RefOrient3(p[a], p[b], p[c], p[d]) == 0) return false;
  return true;
}

TEST(Ch3dEngine, FivePointsOverEveryVisibilityMask) {
  // These are the four faces of the tetrahedron on the first four sorted points, by position in
  // the order.
  const int tri[4][3] = {{0, 2, 1}, {1, 3, 0}, {2, 3, 1}, {0, 3, 2}};
  std::set<int> seen[2];  // masks met, by handedness
  std::mt19937 rng(5);
  int checked = 0;
  for (int trial = 0; trial < 6000; ++trial) {
    std::vector<Point> pts = ch3dtest::RandomPoints(rng, 5, -30, 30);
    // Odd trials copy one point's x into another to force a tie. For example, trial 3 sets
    // pts[1].x = pts[2].x.
    if (trial % 2) pts[trial / 2 % 5].x = pts[(trial / 2 + 1) % 5].x;  // ties in x
    if (!GeneralPosition(pts)) continue;
    std::vector<int> order = {0, 1, 2, 3, 4};
    // The sort mirrors the driver's order: x ascending, and for equal x the larger key first. The
    // keys here are the point numbers.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
      return pts[a].x != pts[b].x ? pts[a].x < pts[b].x : a > b;
    });
    const auto& P = [&](int i) { return pts[order[i]]; };
    const int q = RefOrient3(P(0), P(1), P(2), P(3));
    int mask = 0;
    for (int t = 0; t < 4; ++t)
      if (RefOrient3(P(tri[t][0]), P(tri[t][1]), P(tri[t][2]), P(4)) == q) mask |= 1 << t;
    // Masks are recorded separately for each handedness of the first four points.
    seen[q > 0].insert(mask);

    const HullResult h = Compute(pts);
    std::set<std::array<int, 3>> got;
    for (uint32_t k = 0; k < h.nallf; ++k) got.insert(Rotated(h.faces[k]));
    ASSERT_EQ(got, BruteFaces(pts)) << "trial " << trial << " mask " << mask;
    ASSERT_EQ(h.noff, h.nallf);
    ASSERT_EQ(h.nallf, got.size());
    ASSERT_EQ(CheckGeometry(pts, h), "");
    // With three bits set, one of the first four points stops being a vertex. That point is the
    // only one missing from the single unmarked face. For example, mask 0x7 leaves face 3 = {0, 3,
    // 2} unmarked, which drops order[1].
    const bool tetra = mask == 0x7 || mask == 0xd || mask == 0xe;
    EXPECT_EQ(h.nallv, tetra ? 4u : 5u);
    EXPECT_EQ(h.nalle, tetra ? 6u : 9u);
    if (tetra) {
      const int dropped = order[mask == 0x7 ? 1 : mask == 0xd ? 2 : 3];
      EXPECT_EQ(h.vindex[dropped], -1);
    }
    ++checked;
  }
  // Each handedness must meet exactly these eleven masks, so the random trials reach every case
  // this test sees.
  const std::set<int> all = {0x2, 0x4, 0x5, 0x6, 0x7, 0x8, 0x9, 0xa, 0xc, 0xd, 0xe};
  EXPECT_EQ(seen[0], all) << "left-handed masks";
  EXPECT_EQ(seen[1], all) << "right-handed masks";
  // More than 1000 of the 6000 trials must survive the general-position filter.
  EXPECT_GT(checked, 1000);
}

TEST(Ch3dEngine, AnInteriorPointIsNoVertex) {
  std::vector<Point> pts = Cube();
  // Scaling by 4 puts (1, 2, 3) strictly inside. Inserting it at index 3 shifts the later cube
  // points up by one.
  for (Point& p : pts) p = {p.x * 4, p.y * 4, p.z * 4};
  pts.insert(pts.begin() + 3, Point{1, 2, 3});
  const HullResult h = Compute(pts);
  EXPECT_EQ(h.vindex[3], -1);
  for (const std::vector<int>& f : h.faces)
    for (int v : f) EXPECT_NE(v, 3);
  EXPECT_EQ(h.nallv, 8u);
  EXPECT_EQ(CheckGeometry(pts, h), "");
}

TEST(Ch3dEngine, ListsArePaddedWithMinusOne) {
  // A capacity of 40 for an 8-point cube leaves list slots beyond every count, so the padding can
  // be checked.
  CH3D_Context* ctx = InitCH3D(40);
  const std::vector<Point> pts = Cube();
  ch3dtest::Fill(ctx, pts);
  // A last argument of 0 has CH3D set the keys itself, as opposed to 1, which uses the caller's
  // NAME.
  CH3D(ctx, 8, 0);
  for (uint32_t j = ctx->NALLV; j < ctx->MAXV; ++j) EXPECT_EQ(ctx->VLIST[j], -1);
  for (uint32_t j = ctx->NALLE; j < ctx->MAXE; ++j) EXPECT_EQ(ctx->ELIST[j], -1);
  for (uint32_t j = ctx->NALLF; j < ctx->MAXF; ++j) EXPECT_EQ(ctx->FLIST[j], -1);
  // Slots past the n points in VINDEX must also be -1.
  for (uint32_t i = 8; i < ctx->MAXV; ++i) EXPECT_EQ(ctx->VINDEX[i], -1);
  EXPECT_EQ(CheckGeometry(pts, ch3dtest::Capture(ctx)), "");
  TermCH3D(ctx);
}

void ExpectSame(const HullResult& a, const HullResult& b) {
  EXPECT_EQ(a.nofv, b.nofv);
  EXPECT_EQ(a.nofe, b.nofe);
  EXPECT_EQ(a.noff, b.noff);
  EXPECT_EQ(a.nallv, b.nallv);
  EXPECT_EQ(a.nalle, b.nalle);
  EXPECT_EQ(a.nallf, b.nallf);
  EXPECT_EQ(a.vlist, b.vlist);
  EXPECT_EQ(a.elist, b.elist);
  EXPECT_EQ(a.flist, b.flist);
  EXPECT_EQ(a.faces, b.faces);
}

// The hull of pts in a context of its own.
HullResult FreshHull(const std::vector<Point>& pts, uint32_t cap) {
  CH3D_Context* ctx = InitCH3D(cap);
  ch3dtest::Fill(ctx, pts);
  CH3D(ctx, static_cast<uint32_t>(pts.size()), 0);
  HullResult h = ch3dtest::Capture(ctx);
  TermCH3D(ctx);
  return h;
}

TEST(Ch3dEngine, OneContextServesManyHulls) {
  std::mt19937 rng(3);
  const std::vector<Point> first = ch3dtest::RandomPoints(rng, 60, -1000, 1000);
  const std::vector<Point> second = ch3dtest::VoxelCorners(rng, 37, 4);
  const uint32_t cap = 64;
  auto fresh = [cap](const std::vector<Point>& pts) { return FreshHull(pts, cap); };
  CH3D_Context* ctx = InitCH3D(cap);
  ch3dtest::Fill(ctx, first);
  CH3D(ctx, static_cast<uint32_t>(first.size()), 0);
  ExpectSame(ch3dtest::Capture(ctx), fresh(first));
  // What voxbox borrows between two hulls.
  std::fill(ctx->EINDEX, ctx->EINDEX + ctx->MAXE, 12345);
  std::fill(ctx->ELIST, ctx->ELIST + ctx->MAXE, -7);
  std::fill(ctx->SNEXT, ctx->SNEXT + ctx->MAXV, 3);
  std::fill(ctx->SPREV, ctx->SPREV + ctx->MAXV, 99999);
  ch3dtest::Fill(ctx, second);
  CH3D(ctx, static_cast<uint32_t>(second.size()), 0);
  ExpectSame(ch3dtest::Capture(ctx), fresh(second));
  TermCH3D(ctx);
}

// Random, voxel-corner, coplanar and collinear sets of up to 500 points.
std::vector<std::vector<Point>> MixedSets(unsigned seed) {
  std::mt19937 rng(seed);
  return {
      ch3dtest::RandomPoints(rng, 500, -1000, 1000),
      ch3dtest::VoxelCorners(rng, 400, 6),
      ch3dtest::VoxelCorners(rng, 300, 3),
      ch3dtest::Coplanar(rng, 200, 40),
      ch3dtest::Collinear(rng, 100, 30),
      Cube(),
  };
}

// The engine keeps answers about faces in its face marks during a merge; a
// caller's scratch values left there (or a previous hull's positions) must
// not pass for them.  Every fill of FINDEX and FLIST gives the hull a fresh
// context gives.
TEST(Ch3dEngine, ScratchLeftInTheFaceArraysChangesNothing) {
  const std::vector<std::vector<Point>> sets = MixedSets(5);
  const uint32_t cap = 512;
  auto fresh = [cap](const std::vector<Point>& pts) { return FreshHull(pts, cap); };
  const std::vector<std::function<int32_t(uint32_t)>> fills = {
      [](uint32_t) { return 3; },
      [](uint32_t) { return 4; },
      [](uint32_t i) { return static_cast<int32_t>(3 + i % 2); },
      [](uint32_t i) { return static_cast<int32_t>(i % 5); },
  };
  CH3D_Context* ctx = InitCH3D(cap);
  for (const auto& fill : fills) {
    for (const std::vector<Point>& pts : sets) {
      // FLIST is filled with the value for i+1, so it differs from FINDEX at the same index under
      // the alternating and modulo fills.
      for (uint32_t i = 0; i < ctx->MAXF; ++i) {
        ctx->FINDEX[i] = fill(i);
        ctx->FLIST[i] = fill(i + 1);
      }
      ch3dtest::Fill(ctx, pts);
      CH3D(ctx, static_cast<uint32_t>(pts.size()), 0);
      ExpectSame(ch3dtest::Capture(ctx), fresh(pts));
      // Straight after a hull, with its own lists left in place.
      CH3D(ctx, static_cast<uint32_t>(pts.size()), 0);
      ExpectSame(ch3dtest::Capture(ctx), fresh(pts));
    }
  }
  TermCH3D(ctx);
}

// The vertex ring after a hull: VNEXT runs once through exactly the hull
// vertices and VPREV runs back along it.  Sets whose merges delete long
// runs of ring neighbours, the ring's start among them, included.
TEST(Ch3dEngine, TheVertexRingHoldsTheHullVertices) {
  const std::vector<std::vector<Point>> sets = MixedSets(21);
  CH3D_Context* ctx = InitCH3D(512);
  for (const std::vector<Point>& pts : sets) {
    ch3dtest::Fill(ctx, pts);
    CH3D(ctx, static_cast<uint32_t>(pts.size()), 0);
    std::set<int> hull(ctx->VLIST, ctx->VLIST + ctx->NALLV), seen;
    const int start = ctx->VLIST[0];
    int u = start;
    do {
      EXPECT_TRUE(seen.insert(u).second) << u;
      // Each forward step must be undone by VPREV, for every vertex on the ring.
      EXPECT_EQ(ctx->VPREV[ctx->VNEXT[u]], u);
      u = ctx->VNEXT[u];
    } while (u != start && seen.size() <= pts.size());
    EXPECT_EQ(seen, hull);
  }
  TermCH3D(ctx);
}

// The hull depends on the points only through their coordinates and keys:
// shuffling the points, each keeping its key, renumbers the hull's faces
// and changes nothing else in the face list.  Sets with many equal x
// (sorted by counting) and with widely spread x.
TEST(Ch3dEngine, ShuffledPointsWithTheirKeysRenumberTheHull) {
  std::mt19937 rng(13);
  const std::vector<std::vector<Point>> sets = {
      ch3dtest::VoxelCorners(rng, 120, 3),
      ch3dtest::VoxelCorners(rng, 200, 8),
      ch3dtest::RandomPoints(rng, 150, -100000, 100000),
  };
  for (const std::vector<Point>& pts : sets) {
    const uint32_t n = static_cast<uint32_t>(pts.size());
    std::vector<int> from(n);
    for (uint32_t j = 0; j < n; ++j) from[j] = static_cast<int>(j);
    std::shuffle(from.begin(), from.end(), rng);
    std::vector<Point> shuffled(n);
    for (uint32_t j = 0; j < n; ++j) shuffled[j] = pts[from[j]];
    const HullResult plain = Compute(pts);
    CH3D_Context* ctx = InitCH3D(n);
    ch3dtest::Fill(ctx, shuffled);
    // The key 5+3*from[j] grows with the point's original index, so the keys order the points as
    // CH3D's own keys order the unshuffled set.
    for (uint32_t j = 0; j < n; ++j) ctx->NAME[j] = 5u + 3u * static_cast<uint32_t>(from[j]);
    CH3D(ctx, n, 1);
    const HullResult named = ch3dtest::Capture(ctx);
    TermCH3D(ctx);
    EXPECT_EQ(named.nallf, plain.nallf);
    EXPECT_EQ(named.noff, plain.noff);
    EXPECT_EQ(named.flist, plain.flist);
    ASSERT_EQ(named.faces.size(), plain.faces.size());
    for (size_t k = 0; k < named.faces.size(); ++k) {
      std::vector<int> renumbered;
      // Shuffled indices map back through from, so both face lists must read in the original
      // numbering.
      for (int v : named.faces[k]) renumbered.push_back(from[v]);
      EXPECT_EQ(renumbered, plain.faces[k]) << k;
    }
  }
}

TEST(Ch3dEngine, KeysThatFollowThePointOrderChangeNothing) {
  std::mt19937 rng(9);
  const std::vector<Point> pts = ch3dtest::VoxelCorners(rng, 50, 3);
  CH3D_Context* ctx = InitCH3D(50);
  ch3dtest::Fill(ctx, pts);
  CH3D(ctx, 50, 0);
  const HullResult unnamed = ch3dtest::Capture(ctx);
  // The keys grow with i, and from i = 26 on they also have the top bit set; for example, 1175 at
  // i = 25 and 0x80000000+1182 at i = 26. The hull stays the same only if the keys are ordered as
  // unsigned values.
  for (uint32_t i = 0; i < 50; ++i) ctx->NAME[i] = 1000u + 7u * i + (i > 25 ? 0x80000000u : 0u);
  CH3D(ctx, 50, 1);
  ExpectSame(ch3dtest::Capture(ctx), unnamed);
  TermCH3D(ctx);
}

struct FailureCase {
  const char* what;
  std::function<void()> run;
  const char* message;
};

TEST(Ch3dEngine, FailuresEndTheProcessWithTheirMessage) {
  const uint32_t largest = 1073741823u / 57u;
  // Each run fills all cap cells with points (i, i*i%7, i*i*i%11). An empty key list makes CH3D
  // set the keys; otherwise the given keys are copied into NAME.
  auto hull = [](uint32_t cap, uint32_t n, const std::vector<uint32_t>& keys) {
    return [cap, n, keys]() {
      CH3D_Context* ctx = InitCH3D(cap);
      for (uint32_t i = 0; i < cap; ++i) {
        ctx->X[i] = static_cast<int32_t>(i);
        ctx->Y[i] = static_cast<int32_t>(i * i % 7);
        ctx->Z[i] = static_cast<int32_t>(i * i * i % 11);
      }
      for (size_t i = 0; i < keys.size(); ++i) ctx->NAME[i] = keys[i];
      CH3D(ctx, n, keys.empty() ? 0 : 1);
      TermCH3D(ctx);
    };
  };
  const FailureCase cases[] = {
      {"capacity 3", [] { InitCH3D(3); }, "no applicable memory for CH3D.\n"},
      {"capacity 0", [] { InitCH3D(0); }, "no applicable memory for CH3D.\n"},
      {"capacity one above the largest", [largest] { InitCH3D(largest + 1); },
       "no applicable memory for CH3D.\n"},
      {"capacity whose 57-fold wraps in 32 bits", [] { InitCH3D(0x80000000u); },
       "no applicable memory for CH3D.\n"},
      {"three points", hull(8, 3, {}), "bad number of points.\n"},
      {"more points than the capacity", hull(8, 9, {}), "bad number of points.\n"},
      {"duplicate keys", hull(4, 4, {5, 9, 5, 7}), "bad value of \"NAME\".\n"},
  };
  for (const FailureCase& c : cases) {
    // RunFunction reports the exit status and the output of running c.run. Each failure must exit
    // with status 1, write its message to the error stream and write nothing to standard output.
    const testcommon::RunResult r = testcommon::RunFunction(c.run);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, c.message) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
  }
  const FailureCase fine[] = {
      {"capacity 4", [] { TermCH3D(InitCH3D(4)); }, ""},
      {"as many points as the capacity", hull(8, 8, {}), ""},
      {"four distinct keys", hull(4, 4, {5, 9, 6, 7}), ""},
  };
  // The cases just inside each limit must exit with status 0 and an empty error stream.
  for (const FailureCase& c : fine) {
    const testcommon::RunResult r = testcommon::RunFunction(c.run);
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
  }
}

TEST(Ch3dEngine, ManyPointsOnOneLineFitTheCapacity) {
  // The merges wrap old hulls along paths of their edges here, so the bands
  // grow as long as the merged hull: more cells than three faces and four
  // edges per point.
  std::mt19937 rng(17);
  for (int n : {14, 41, 64, 257}) {
    std::vector<int> t(n);
    for (int i = 0; i < n; ++i) t[i] = i;
    std::shuffle(t.begin(), t.end(), rng);
    for (int axis = 0; axis < 3; ++axis) {
      std::vector<Point> pts;
      // The points on one axis are fed in shuffled order, so the sort and the merges see no
      // presorted input.
      for (int v : t) pts.push_back({axis == 0 ? v : 0, axis == 1 ? v : 0, axis == 2 ? v : 0});
      const HullResult h = Compute(pts);
      EXPECT_EQ(h.noff, 0u) << n;
      // A triangulated closed surface with V vertices has 2V-4 faces and 3V-6 edges. For example,
      // V = 14 gives 24 faces and 36 edges, even though noff is 0 because no face has area.
      EXPECT_EQ(h.nallf, 2 * h.nallv - 4) << n;
      EXPECT_EQ(h.nalle, 3 * h.nallv - 6) << n;
      EXPECT_EQ(CheckGeometry(pts, h), "") << n << " axis " << axis;
    }
  }
}

TEST(Ch3dEngine, RandomAndDegenerateSetsGiveTheHull) {
  std::mt19937 rng(21);
  for (int n : {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 31, 64, 200}) {
    const std::vector<std::vector<Point>> sets = {
        ch3dtest::RandomPoints(rng, n, -100, 100),
        ch3dtest::VoxelCorners(rng, n, 3),
        ch3dtest::Coplanar(rng, n, 20),
        ch3dtest::Collinear(rng, n, 20),
        ch3dtest::Repeated(rng, n, 3, 5),
        ch3dtest::NearLimits(rng, n, 3),
        ch3dtest::RandomPoints(rng, n, INT32_MIN, INT32_MAX),
    };
    for (size_t s = 0; s < sets.size(); ++s) {
      const HullResult h = Compute(sets[s]);
      ASSERT_EQ(CheckGeometry(sets[s], h), "") << "n " << n << " set " << s;
    }
  }
}

}  // namespace
