// CH3D and CHULL3 on the same point sets, in one run, so that their times
// can be compared directly.  Each engine's memory is set up once outside
// the timed loop, as the programs do; the loop refills only the inputs an
// engine may have changed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ch3d.h"
#include "chull3.h"
#include "pointsets.h"
#include "stack_points.h"

namespace {

// Every corner of the voxel lattice that touches both a voxel of a solid
// ball of the given radius and one outside it (the ball as in
// pointsets::BallCorners), in z, y, x order: the surface corners of the
// ball, a large and massively degenerate set.
pointsets::Points BoundaryCorners(int radius) {
  const int n = 2 * radius;
  const double R = radius;
  // Columns lo..hi of row r of slice s are in the ball; empty when lo > hi.
  auto extent = [&](int s, int r, int& lo, int& hi) {
    lo = 0;
    hi = -1;
    if (s < 0 || s >= n || r < 0 || r >= n) return;
    const double dy = r + 0.5 - R, dz = s + 0.5 - R;
    const double rest = R * R - dy * dy - dz * dz;
    if (rest < 0) return;
    const double half = std::sqrt(rest);
    lo = static_cast<int>(std::ceil(R - half - 0.5));
    hi = static_cast<int>(std::floor(R + half - 0.5));
  };
  pointsets::Points out;
  for (int z = 0; z <= n; ++z)
    for (int y = 0; y <= n; ++y) {
      // Corner x touches columns x-1 and x of the four rows about (y, z):
      // some voxel is in when x lies in [lo, hi + 1] of a row, all are in
      // when x lies in [lo + 1, hi] of every row.
      int anyLo = n + 1, anyHi = -1, allLo = 0, allHi = n;
      for (int s : {z - 1, z})
        for (int r : {y - 1, y}) {
          int lo, hi;
          extent(s, r, lo, hi);
          if (lo <= hi) {
            anyLo = std::min(anyLo, lo);
            anyHi = std::max(anyHi, hi + 1);
          }
          allLo = std::max(allLo, lo + 1);
          allHi = std::min(allHi, hi);
        }
      for (int x = anyLo; x <= anyHi; ++x)
        if (x < allLo || x > allHi) out.Add(x, y, z);
    }
  return out;
}

// The sets are made on first use, so that a filtered run builds only its own.
struct Named {
  std::string name;
  std::function<pointsets::Points()> make;
  const pointsets::Points& points() const {
    if (cache.size() == 0) cache = make();
    return cache;
  }
  mutable pointsets::Points cache;
};

const std::vector<Named>& Sets() {
  static const std::vector<Named> sets = {
      {"ball_r16", [] { return pointsets::BallCorners(16); }, {}},
      {"ball_r64", [] { return pointsets::BallCorners(64); }, {}},
      {"ball_r128", [] { return pointsets::BallCorners(128); }, {}},
      {"ball_r32_all_row_ends", [] { return pointsets::BallCorners(32, false); }, {}},
      {"box_100x80x60", [] { return pointsets::BoxCorners(100, 80, 60); }, {}},
      {"random_cube_10000", [] { return pointsets::RandomCube(10000, 1000000, 1); }, {}},
      {"random_cube_100000", [] { return pointsets::RandomCube(100000, 100000000, 2); }, {}},
      {"boundary_r64", [] { return BoundaryCorners(64); }, {}},
      {"boundary_r128", [] { return BoundaryCorners(128); }, {}},
      {"boundary_r256", [] { return BoundaryCorners(256); }, {}},
      {"noisy_ball_n256", [] { return stackpoints::NoisyBall(256); }, {}},
      {"noisy_ball_n512", [] { return stackpoints::NoisyBall(512); }, {}},
  };
  return sets;
}

void BM_CH3D(benchmark::State& state, const Named* set) {
  const pointsets::Points* p = &set->points();
  const uint32_t n = static_cast<uint32_t>(p->size());
  CH3D_Context* ctx = InitCH3D(n);
  for (auto _ : state) {
    std::copy(p->x.begin(), p->x.end(), ctx->X);
    std::copy(p->y.begin(), p->y.end(), ctx->Y);
    std::copy(p->z.begin(), p->z.end(), ctx->Z);
    CH3D(ctx, n, 0);
    benchmark::DoNotOptimize(ctx->NALLF);
  }
  state.counters["points"] = n;
  state.counters["faces"] = ctx->NOFF;
  TermCH3D(ctx);
}

void BM_CHULL3(benchmark::State& state, const Named* set) {
  const pointsets::Points* p = &set->points();
  int n = p->size();
  const int maxv = n + 1, maxf = CHULL3_FACES_PER_V * maxv, maxe = CHULL3_EDGES_PER_V * maxv;
  std::vector<int> X(maxv), Y(maxv), Z(maxv), NAME(maxv), IHULL(9), VEDGE(maxv), FEDGE(maxf);
  std::vector<std::vector<int>> e(8, std::vector<int>(maxe));
  std::vector<int> GROUP(maxv), ORDER(maxv), VNEXT(maxv), VPREV(maxv), SNEXT(maxv), SPREV(maxv);
  std::vector<int> EMARK(maxe), ESTACK(maxe), FMARK(maxf), FSTACK(maxf);
  for (auto _ : state) {
    std::copy(p->x.begin(), p->x.end(), X.begin());
    std::copy(p->y.begin(), p->y.end(), Y.begin());
    std::copy(p->z.begin(), p->z.end(), Z.begin());
    for (int i = 0; i < n; ++i) NAME[i] = i + 1;
    IHULL[0] = maxv;
    int count = n;
    chull3(count, X.data(), Y.data(), Z.data(), NAME.data(), IHULL.data(), VEDGE.data(),
           FEDGE.data(), e[0].data(), e[1].data(), e[2].data(), e[3].data(), e[4].data(),
           e[5].data(), e[6].data(), e[7].data(), GROUP.data(), ORDER.data(), VNEXT.data(),
           VPREV.data(), SNEXT.data(), SPREV.data(), EMARK.data(), ESTACK.data(),
           FMARK.data(), FSTACK.data());
    benchmark::DoNotOptimize(FMARK.data());
  }
  state.counters["points"] = n;
}

const bool registered = [] {
  for (const Named& s : Sets()) {
    benchmark::RegisterBenchmark(("CH3D/" + s.name).c_str(), BM_CH3D, &s)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("CHULL3/" + s.name).c_str(), BM_CHULL3, &s)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
