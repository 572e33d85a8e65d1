// CH3D and CHULL3 on the same point sets, in one run, so that their times
// can be compared directly.  Each engine's memory is set up once outside
// the timed loop, as the programs do; the loop refills only the inputs an
// engine may have changed.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ch3d.h"
#include "chull3.h"
#include "pointsets.h"

namespace {

struct Named {
  std::string name;
  pointsets::Points points;
};

const std::vector<Named>& Sets() {
  static const std::vector<Named> sets = {
      {"ball_r16", pointsets::BallCorners(16)},
      {"ball_r64", pointsets::BallCorners(64)},
      {"ball_r128", pointsets::BallCorners(128)},
      {"ball_r32_all_row_ends", pointsets::BallCorners(32, false)},
      {"box_100x80x60", pointsets::BoxCorners(100, 80, 60)},
      {"random_cube_10000", pointsets::RandomCube(10000, 1000000, 1)},
      {"random_cube_100000", pointsets::RandomCube(100000, 100000000, 2)},
  };
  return sets;
}

void BM_CH3D(benchmark::State& state, const pointsets::Points* p) {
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

void BM_CHULL3(benchmark::State& state, const pointsets::Points* p) {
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
    benchmark::RegisterBenchmark(("CH3D/" + s.name).c_str(), BM_CH3D, &s.points)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("CHULL3/" + s.name).c_str(), BM_CHULL3, &s.points)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
