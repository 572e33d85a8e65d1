// chull3 on the point sets the slice-stack programs hand it (noisy and
// hollow balls of the program benchmarks), on voxel-corner balls with every
// row-end corner, and on random cubes; the per_point counter is the time
// per input point, so growth can be read as n log n.  chull3_points writes
// the same sets for qconvex, the reference to read these times against.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "chull3.h"
#include "pointsets.h"
#include "stack_points.h"

namespace {

void RunHull(benchmark::State& state, const pointsets::Points& p) {
  CHULL3_Workspace w;
  if (!CHULL3_AllocateWorkspace(p.size() + 1LL, &w)) {
    state.SkipWithError("no memory for the hull arrays");
    return;
  }
  for (auto _ : state) {
    for (int k = 0; k < p.size(); ++k) {
      w.args.X[k] = p.x[k];
      w.args.Y[k] = p.y[k];
      w.args.Z[k] = p.z[k];
      w.args.NAME[k] = k;
    }
    *w.args.NOFP = p.size();
    chull3(w.args);
    benchmark::DoNotOptimize(w.args.FMARK);
  }
  CHULL3_FreeWorkspace(&w);
  state.counters["points"] = p.size();
  state.counters["per_point"] = benchmark::Counter(
      p.size(), benchmark::Counter::kIsIterationInvariantRate |
                    benchmark::Counter::kInvert);
}

void BM_NoisyBall(benchmark::State& state) {
  static const pointsets::Points p256 = stackpoints::NoisyBall(256);
  static const pointsets::Points p512 = stackpoints::NoisyBall(512);
  RunHull(state, state.range(0) == 256 ? p256 : p512);
}
BENCHMARK(BM_NoisyBall)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);

void BM_HollowBall(benchmark::State& state) {
  static const pointsets::Points p = stackpoints::HollowBall(512);
  RunHull(state, p);
}
BENCHMARK(BM_HollowBall)->Arg(512)->Unit(benchmark::kMillisecond);

void BM_Ball(benchmark::State& state) {
  RunHull(state, pointsets::BallCorners(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_Ball)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_BallEveryCorner(benchmark::State& state) {
  RunHull(state, pointsets::BallCorners(static_cast<int>(state.range(0)), false));
}
BENCHMARK(BM_BallEveryCorner)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

void BM_RandomCube(benchmark::State& state) {
  RunHull(state, pointsets::RandomCube(static_cast<int>(state.range(0)),
                                       1 << 20, 12345));
}
BENCHMARK(BM_RandomCube)->Arg(100000)->Arg(300000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
