// The workspace routine, and whole hulls whose orientation tests run on the
// 64-bit path, the wide path or both.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <cstdint>
#include <random>
#include <vector>

#include "chull3_run.h"

namespace {

using chull3test::Chull3Run;
using pointsets::Points;

std::vector<int*> Pointers(const CHULL3_Args& a) {
  return {a.X,     a.Y,     a.Z,     a.NAME,  a.IHULL, a.VEDGE, a.FEDGE, a.V1,    a.V2,
          a.F1,    a.F2,    a.W1,    a.W2,    a.W3,    a.W4,    a.GROUP, a.ORDER, a.VNEXT,
          a.VPREV, a.SNEXT, a.SPREV, a.EMARK, a.ESTACK, a.FMARK, a.FSTACK};
}

TEST(Workspace, EveryArrayHasItsEntriesAlignedAndApart) {
  for (int maxv : {1, 7, 100, 1001}) {
    CHULL3_Workspace w;
    ASSERT_TRUE(CHULL3_AllocateWorkspace(maxv, &w));
    EXPECT_EQ(w.maxv, maxv);
    EXPECT_EQ(w.args.IHULL[0], maxv);
    // Entries per array as chull3 needs them, in argument order.
    const long long v = maxv, f = CHULL3_FACES_PER_V * v, e = CHULL3_EDGES_PER_V * v;
    const long long need[] = {v, v, v, v, CHULL3_IHULL_WORDS, v, f, e, e, e, e, e, e,
                              e, e, v, v, v, v, v, v, e, e, f, f};
    std::vector<int*> p = Pointers(w.args);
    ASSERT_EQ(p.size(), 25u);
    // NOFP first, then the arrays in order, each apart from the next by at
    // least its entries and inside the one block.
    EXPECT_EQ(w.args.NOFP, w.block);
    EXPECT_GT(p[0], w.args.NOFP);
    long long total = 0;
    for (size_t k = 0; k < p.size(); ++k) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p[k]) % 64, 0u) << k;
      if (k + 1 < p.size()) {
        EXPECT_GE(p[k + 1] - p[k], need[k]) << k;
      }
      total += need[k];
      for (long long i = 0; i < need[k]; ++i) p[k][i] = static_cast<int>(k);  // writable
    }
    EXPECT_EQ(total, static_cast<long long>(CHULL3_INTS_PER_V) * maxv + CHULL3_IHULL_WORDS);
    const CHULL3_Scratch s = CHULL3_WorkspaceScratch(w);
    EXPECT_EQ(s.reals[0], reinterpret_cast<double*>(w.args.EMARK));
    EXPECT_EQ(s.reals[1], reinterpret_cast<double*>(w.args.ESTACK));
    EXPECT_EQ(s.realCount, e / 2);
    EXPECT_EQ(s.ints, w.args.FSTACK);
    EXPECT_EQ(s.intCount, f);
    CHULL3_FreeWorkspace(&w);
    EXPECT_EQ(w.block, nullptr);
    EXPECT_EQ(w.maxv, 0);
    CHULL3_FreeWorkspace(&w);  // an empty workspace frees nothing
  }
}

TEST(Workspace, CapacitiesTheEngineCannotNumberAreRefused) {
  for (long long maxv : {0LL, -1LL, static_cast<long long>(INT_MAX / CHULL3_EDGES_PER_V) + 1,
                         static_cast<long long>(INT_MAX), 1LL << 40}) {
    CHULL3_Workspace w;
    w.maxv = 5;
    EXPECT_FALSE(CHULL3_AllocateWorkspace(maxv, &w)) << maxv;
    EXPECT_EQ(w.block, nullptr);
    EXPECT_EQ(w.maxv, 0);
    EXPECT_EQ(w.args.X, nullptr);
  }
}

TEST(Workspace, MemoryThatCannotBeHadIsReported) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator ends the process instead of failing";
#else
  // The largest capacity the engine can number needs over 100 GiB; with the
  // address space capped far below that the allocation must fail.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    rlimit cap{1LL << 32, 1LL << 32};
    if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(3);
    CHULL3_Workspace w;
    const bool ok = CHULL3_AllocateWorkspace(INT_MAX / CHULL3_EDGES_PER_V, &w);
    _exit(ok ? 1 : w.block == nullptr && w.maxv == 0 ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

// The same points through a workspace and through separate arrays give
// the same hull, and the workspace serves a second, smaller call.
TEST(Workspace, ServesCallsLikeSeparateArrays) {
  const Points big = pointsets::BallCorners(6), small = pointsets::BoxCorners(3, 2, 2);
  CHULL3_Workspace w;
  ASSERT_TRUE(CHULL3_AllocateWorkspace(big.size() + 1, &w));
  for (const Points* p : {&big, &small}) {
    Chull3Run ref(*p);
    ref.Run();
    ASSERT_EQ(ref.Fault(), "");
    const int n = p->size();
    *w.args.NOFP = n;
    w.args.IHULL[0] = n + 1;
    for (int k = 0; k < n; ++k) {
      w.args.X[k] = p->x[k];
      w.args.Y[k] = p->y[k];
      w.args.Z[k] = p->z[k];
      w.args.NAME[k] = k;
    }
    chull3(w.args);
    // The result: control words, flags, and the fields of every cell in use.
    for (int word : {0, 1, 2, 3, 4, 6, 8}) ASSERT_EQ(w.args.IHULL[word], ref.IHULL[word]) << word;
    for (int v = 0; v <= n; ++v) {
      ASSERT_EQ(w.args.SNEXT[v], ref.SNEXT[v]) << v;
      if (ref.SNEXT[v] == 1) {
        ASSERT_EQ(w.args.VEDGE[v], ref.VEDGE[v]) << v;
        ASSERT_EQ(w.args.VNEXT[v], ref.VNEXT[v]) << v;
      }
    }
    for (size_t f = 0; f < ref.FMARK.size(); ++f) {
      ASSERT_EQ(w.args.FMARK[f], ref.FMARK[f]) << f;
      if (ref.FMARK[f] == 1) {
        ASSERT_EQ(w.args.FEDGE[f], ref.FEDGE[f]) << f;
      }
    }
    const std::vector<int>* refEdge[] = {&ref.V1, &ref.V2, &ref.F1, &ref.F2,
                                         &ref.W1, &ref.W2, &ref.W3, &ref.W4};
    int* gotEdge[] = {w.args.V1, w.args.V2, w.args.F1, w.args.F2,
                      w.args.W1, w.args.W2, w.args.W3, w.args.W4};
    for (size_t e = 0; e < ref.EMARK.size(); ++e) {
      ASSERT_EQ(w.args.EMARK[e], ref.EMARK[e]) << e;
      if (ref.EMARK[e] != 1) continue;
      for (int k = 0; k < 8; ++k) ASSERT_EQ(gotEdge[k][e], (*refEdge[k])[e]) << e;
    }
  }
  CHULL3_FreeWorkspace(&w);
}

// Scaling every coordinate by a positive factor keeps the sign of every
// orientation and of every perturbation term, so the hull comes out cell
// for cell the same.  Scaled far enough, the differences pass the 64-bit
// path's bound and the tests take the wide path: the two paths agree.
TEST(NarrowAndWidePaths, ScaledSetsGiveTheSameCells) {
  std::vector<Points> sets = {pointsets::BallCorners(5), pointsets::BallCorners(4, false),
                              pointsets::BoxCorners(4, 3, 5, false),
                              pointsets::RandomCube(300, 40, 3)};
  for (const Points& p : sets) {
    Chull3Run narrow(p);
    narrow.Run();
    ASSERT_EQ(narrow.Fault(), "");
    for (int factor : {1 << 15, (CHULL3_MAX_COORD - 1) / 41}) {
      Points q;
      for (int k = 0; k < p.size(); ++k) q.Add(p.x[k] * factor, p.y[k] * factor, p.z[k] * factor);
      Chull3Run wide(q);
      wide.Run();
      for (const std::vector<int> Chull3Run::*a :
           {&Chull3Run::FEDGE, &Chull3Run::V1, &Chull3Run::V2, &Chull3Run::F1, &Chull3Run::F2,
            &Chull3Run::W1, &Chull3Run::W2, &Chull3Run::W3, &Chull3Run::W4, &Chull3Run::VEDGE,
            &Chull3Run::SNEXT, &Chull3Run::EMARK, &Chull3Run::FMARK, &Chull3Run::VNEXT})
        ASSERT_EQ(narrow.*a, wide.*a) << "factor " << factor;
    }
  }
}

// Voxel corners with a few points far out: merges mix quadruples within
// the bound and beyond it.
TEST(NarrowAndWidePaths, MixedSmallAndLargeCoordinates) {
  const int far = CHULL3_MAX_COORD;
  const int spots[][3] = {{far, 0, 0},  {-far, 3, 1}, {2, far, 2},          {1, -far, 0},
                          {0, 1, far},  {4, 4, -far}, {far, far, far},      {-far, -far, -far},
                          {(1 << 20) + 7, 1, 1}, {-(1 << 20), 2, 3}, {5, (1 << 20) + 1, 0}};
  std::mt19937 rng(23);
  for (int round = 0; round < 12; ++round) {
    Points p = pointsets::BallCorners(3 + round % 4, round % 2 == 0);
    std::uniform_int_distribution<size_t> pick(0, std::size(spots) - 1);
    const int extra = 1 + round % 5;
    for (int k = 0; k < extra; ++k) {
      const int* s = spots[pick(rng)];
      p.Add(s[0], s[1], s[2]);
    }
    std::shuffle(p.x.begin(), p.x.end(), rng);  // x against fixed y, z: new sets
    Chull3Run r(p);
    r.Run();
    ASSERT_EQ(r.Fault(), "") << "round " << round;
  }
}

}  // namespace
