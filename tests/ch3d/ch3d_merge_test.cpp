// The merge's ring rebuild after a deletion against its reference: the
// vertices left without edges unlinked one by one in ring order from the
// ring's start.  Every link is compared, those left on the vanished
// vertices included, over the whole arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ch3d.h"
#include "ch3d_internal.h"

namespace {

// The deleted mark of an edge during a merge.
constexpr int32_t kDeleted = 2;

// A hull's ring after a deletion, reduced to what the rebuild reads: ring
// vertex u owns edge cell u, which carries the deleted mark when u has lost
// all its edges.  Some rings add a vertex that shares its neighbour's
// deleted edge as its VEDGE, a survivor whose VEDGE is deleted but whose
// walk about it meets an edge that stays, and deleted edges at survivors
// that are not their VEDGE.
struct Ring {
  std::vector<int> order;  // the vertices in ring order
  std::vector<bool> gone;  // by vertex
  int u0 = 0;              // where the rebuild reads the ring from
};

class RingContext {
 public:
  explicit RingContext(uint32_t cap) : ctx_(InitCH3D(cap)) {}
  ~RingContext() { TermCH3D(ctx_); }
  CH3D_Context& c() { return *ctx_; }

 private:
  CH3D_Context* ctx_;
};

// Writes the ring into the context, with the deleted edges listed in
// ESTACK in a shuffled order; returns their count.
int Write(CH3D_Context& c, const Ring& r, std::mt19937& rng) {
  const int m = static_cast<int>(r.order.size());
  const int far = m;  // a vertex of no ring, at the far end of every edge
  for (uint32_t i = 0; i < c.MAXV; ++i) {
    c.VNEXT[i] = c.VPREV[i] = -7 - static_cast<int>(i);
    c.VEDGE[i] = static_cast<int>(c.MAXE) - 1;
  }
  for (uint32_t e = 0; e < c.MAXE; ++e) {
    c.EMARK[e] = 0;
    c.V1[e] = c.V2[e] = far;
    c.W1[e] = c.W2[e] = c.W3[e] = c.W4[e] = static_cast<int>(e);
  }
  std::vector<int> deleted;
  int spare = m + 1;  // edge cells past the owned ones
  for (int i = 0; i < m; ++i) {
    const int u = r.order[i], next = r.order[(i + 1) % m];
    c.VNEXT[u] = next;
    c.VPREV[next] = u;
    c.VEDGE[u] = u;
    c.V1[u] = u;  // about u its own edge is followed by itself
    if (r.gone[u]) {
      c.EMARK[u] = kDeleted;
      deleted.push_back(u);
    }
  }
  std::uniform_int_distribution<int> pick(0, 3);
  for (int i = 0; i < m; ++i) {
    const int u = r.order[i], next = r.order[(i + 1) % m];
    const int variant = pick(rng);
    if (r.gone[u] && r.gone[next] && variant == 0) {
      // next shares u's edge as its VEDGE: both are found from one entry.
      c.V2[u] = next;
      c.VEDGE[next] = u;
    } else if (!r.gone[u] && variant == 1) {
      // u's VEDGE is deleted, but the next edge about u stays.
      const int d = spare++;
      c.V1[d] = u;
      c.EMARK[d] = kDeleted;
      c.W2[d] = u;
      c.W2[u] = d;
      c.VEDGE[u] = d;
      deleted.push_back(d);
    } else if (!r.gone[u] && variant == 2) {
      // A deleted edge at u that is not u's VEDGE.
      const int d = spare++;
      c.V1[d] = u;
      c.V2[d] = next;
      c.EMARK[d] = kDeleted;
      deleted.push_back(d);
    }
  }
  std::shuffle(deleted.begin(), deleted.end(), rng);
  std::copy(deleted.begin(), deleted.end(), c.ESTACK);
  return static_cast<int>(deleted.size());
}

// The links as unlinking the vertices without edges one by one leaves
// them, in ring order from u0.
void UnlinkOneByOne(const Ring& r, std::vector<int>& next, std::vector<int>& prev) {
  std::vector<int> remove;
  int u = r.u0;
  do {
    if (r.gone[u]) remove.push_back(u);
    u = next[u];
  } while (u != r.u0);
  for (const int w : remove) {
    next[prev[w]] = next[w];
    prev[next[w]] = prev[w];
  }
}

std::string Describe(const Ring& r) {
  std::string s = "ring";
  for (const int u : r.order) s += " " + std::to_string(u) + (r.gone[u] ? "x" : "");
  return s + ", from " + std::to_string(r.u0);
}

void ExpectRebuildAsOneByOne(const Ring& r, std::mt19937& rng) {
  RingContext holder(static_cast<uint32_t>(2 * r.order.size() + 4));
  CH3D_Context& c = holder.c();
  const int ietop = Write(c, r, rng);
  std::vector<int> next(c.VNEXT, c.VNEXT + c.MAXV), prev(c.VPREV, c.VPREV + c.MAXV);
  const std::vector<int> vedge(c.VEDGE, c.VEDGE + c.MAXV);
  UnlinkOneByOne(r, next, prev);
  ch3d_internal::UnlinkIsolated(c, ietop, r.u0);
  ASSERT_EQ(std::vector<int>(c.VNEXT, c.VNEXT + c.MAXV), next) << Describe(r);
  ASSERT_EQ(std::vector<int>(c.VPREV, c.VPREV + c.MAXV), prev) << Describe(r);
  ASSERT_EQ(std::vector<int>(c.VEDGE, c.VEDGE + c.MAXV), vedge) << Describe(r);
}

Ring MakeRing(std::vector<int> order, const std::vector<bool>& goneAt, int u0At) {
  Ring r;
  r.gone.assign(order.size(), false);
  for (size_t i = 0; i < order.size(); ++i) r.gone[order[i]] = goneAt[i];
  r.u0 = order[u0At];
  r.order = std::move(order);
  return r;
}

TEST(Ch3dMerge, SmallRingsLoseEveryPatternOfVerticesAsOneByOne) {
  // Every set of vanished vertices that leaves one, read from every vertex:
  // runs that the ring's start cuts, starts or ends, and single vertices.
  std::mt19937 rng(3);
  for (int m = 3; m <= 8; ++m) {
    std::vector<int> order(m);
    for (int i = 0; i < m; ++i) order[i] = i;
    for (int mask = 0; mask < (1 << m) - 1; ++mask)
      for (int at = 0; at < m; ++at) {
        std::shuffle(order.begin(), order.end(), rng);
        std::vector<bool> goneAt(m);
        for (int i = 0; i < m; ++i) goneAt[i] = (mask >> i & 1) != 0;
        ExpectRebuildAsOneByOne(MakeRing(order, goneAt, at), rng);
      }
  }
}

TEST(Ch3dMerge, LargeRingsLoseLongRunsAsOneByOne) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 3000; ++trial) {
    const int m = 9 + trial % 60;
    std::vector<int> order(m);
    for (int i = 0; i < m; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    // Long runs: each vertex goes with the fate of the one before it, or
    // flips with a small probability.
    std::bernoulli_distribution flip(trial % 3 == 0 ? 0.5 : 0.1);
    std::vector<bool> goneAt(m);
    bool g = trial % 2 == 0;
    for (int i = 0; i < m; ++i) {
      if (flip(rng)) g = !g;
      goneAt[i] = g;
    }
    goneAt[rng() % m] = false;  // one stays
    const int at = trial % 4 == 0 ? 0 : static_cast<int>(rng() % m);
    ExpectRebuildAsOneByOne(MakeRing(order, goneAt, at), rng);
  }
}

TEST(Ch3dMerge, ARunThroughTheStartIsUnlinkedFromTheStartOn) {
  // The run 5 6 0 1 2 vanishes and the ring is read from 0: one by one, 0,
  // 1 and 2 go first, while 6 still links to 0, and 5 and 6 last.
  Ring r;
  r.order = {0, 1, 2, 3, 4, 5, 6};
  r.gone = {true, true, true, false, false, true, true};
  r.u0 = 0;
  std::mt19937 rng(1);
  ExpectRebuildAsOneByOne(r, rng);
  RingContext holder(20);
  CH3D_Context& c = holder.c();
  ch3d_internal::UnlinkIsolated(c, Write(c, r, rng), r.u0);
  const int wantNext[7] = {1, 2, 3, 4, 3, 6, 3};
  const int wantPrev[7] = {6, 6, 6, 4, 3, 4, 4};
  for (int u = 0; u < 7; ++u) {
    EXPECT_EQ(c.VNEXT[u], wantNext[u]) << u;
    EXPECT_EQ(c.VPREV[u], wantPrev[u]) << u;
  }
}

}  // namespace
