// chull3 on voxel-corner balls and random cubes; the per_point counter is
// the time per input point, so growth can be read as n log n.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "chull3.h"
#include "pointsets.h"

namespace {

// All 26 arrays of a call, sized as the programs size them.
struct Arrays {
  int nofp;
  std::array<std::vector<int>, 25> a;  // X .. FSTACK, in argument order

  explicit Arrays(const pointsets::Points& p) : nofp(p.size()) {
    const size_t v = nofp + 1;
    // Entries per argument after NOFP: 'v' MAXV, 'f' MAXF, 'e' MAXE, 'i' IHULL.
    const char sizes[] = "vvvvivfeeeeeeeevvvvvvefef";
    for (size_t k = 0; k < a.size(); ++k) {
      const char s = sizes[k];
      a[k].assign(s == 'v' ? v : s == 'f' ? CHULL3_FACES_PER_V * v : s == 'e' ? CHULL3_EDGES_PER_V * v : 9, 0);
    }
    for (int k = 0; k < nofp; ++k) {
      a[0][k] = p.x[k];
      a[1][k] = p.y[k];
      a[2][k] = p.z[k];
      a[3][k] = k;
    }
    a[4][0] = nofp + 1;
  }
  void Run() {
    auto d = [&](int k) { return a[k].data(); };
    chull3(nofp, d(0), d(1), d(2), d(3), d(4), d(5), d(6), d(7), d(8), d(9),
           d(10), d(11), d(12), d(13), d(14), d(15), d(16), d(17), d(18),
           d(19), d(20), d(21), d(22), d(23), d(24));
  }
};

void RunHull(benchmark::State& state, const pointsets::Points& p) {
  Arrays arrays(p);
  for (auto _ : state) {
    arrays.Run();
    benchmark::DoNotOptimize(arrays.a[5].data());
  }
  state.counters["points"] = p.size();
  state.counters["per_point"] = benchmark::Counter(
      p.size(), benchmark::Counter::kIsIterationInvariantRate |
                    benchmark::Counter::kInvert);
}

void BM_Ball(benchmark::State& state) {
  RunHull(state, pointsets::BallCorners(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_Ball)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_RandomCube(benchmark::State& state) {
  RunHull(state, pointsets::RandomCube(static_cast<int>(state.range(0)),
                                       1 << 20, 12345));
}
BENCHMARK(BM_RandomCube)->Arg(100000)->Arg(300000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
