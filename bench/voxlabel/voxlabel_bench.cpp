// voxlabel_f on a 256 x 256 x 256 stack of 16-bit slices holding 1000
// labelled blobs, against reading the same slices alone.  Besides the whole
// programs (voxlabel_f, and voxlabel for comparison) it times the per-value
// collection in-process, so that collection and hulls can be told apart.
// After the runs it prints each time as a multiple of the reading time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "blob_stack.h"
#include "imaging.h"
#include "value_planes.h"

extern char **environ;

namespace {

constexpr int kSize = blob_stack::kSize;
const std::string kDir = STACK_DIR;
const std::string kNames = kDir + "/names.txt";
const char kRange[] = "1-1000";

void WriteStack() {
  if (!blob_stack::Write(kDir)) abort();
}

void BM_ReadSlices(benchmark::State &state) {
  WriteStack();
  std::vector<uint16_t> block(static_cast<size_t>(kSize) * kSize);
  std::vector<uint16_t *> rows(kSize);
  for (int r = 0; r < kSize; ++r) rows[r] = &block[static_cast<size_t>(r) * kSize];
  for (auto _ : state) {
    int nx = 0, ny = 0, n = 0;
    char **paths = CheckSliceImages(kDir.c_str(), kNames.c_str(), &nx, &ny, &n, nullptr);
    for (int s = 0; s < n; ++s) {
      ReadSliceImage(paths[s], nx, ny, rows.data());
      free(paths[s]);
    }
    free(paths);
    benchmark::DoNotOptimize(block.data());
  }
}

// The collection keeps its records; release them the way voxlabel does, so
// that repeated runs do not pile up memory.
void FreeRecords(std::vector<PlaneHullList> &T, int64_t m) {
  std::vector<int> X(static_cast<size_t>(m)), Y(X.size()), Z(X.size());
  for (PlaneHullList &l : T) RingPlanePoints(l, X.data(), Y.data(), Z.data());
}

void BM_Collect(benchmark::State &state) {
  WriteStack();
  const PlaneVariant variant = state.range(0) == 0 ? kPlanesCHULL3 : kPlanesCH3D;
  std::vector<PlaneHullList> T(kSampleValues);
  int64_t points = 0;
  for (auto _ : state) {
    const int64_t m = CollectPlaneHulls(kDir.c_str(), kNames.c_str(), kRange, variant, T.data());
    state.PauseTiming();
    points = 0;
    for (const PlaneHullList &l : T) points += l.total;
    FreeRecords(T, m);
    state.ResumeTiming();
  }
  state.counters["points"] = static_cast<double>(points);
  state.SetLabel(variant == kPlanesCHULL3 ? "union feed (voxlabel_f)" : "change feed (voxlabel)");
}

void RunProgram(benchmark::State &state, const char *program) {
  WriteStack();
  const std::string path = std::string(PROGRAM_DIR) + "/" + program;
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {path, kDir, kNames, kRange};
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("cannot start the program");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the program failed");
      break;
    }
  }
}

void BM_voxlabel_f(benchmark::State &state) { RunProgram(state, "voxlabel_f"); }
void BM_voxlabel(benchmark::State &state) { RunProgram(state, "voxlabel"); }

BENCHMARK(BM_ReadSlices)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Collect)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_voxlabel_f)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_voxlabel)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Keeps every benchmark's time per iteration for the summary.
class Summary : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    double read = 0;
    for (const auto &t : times_)
      if (t.first.rfind("BM_ReadSlices", 0) == 0) read = t.second;
    if (read <= 0) return;
    printf("\nTime as a multiple of reading the %d slices alone:\n", kSize);
    for (const auto &t : times_) printf("  %-45s %6.2f\n", t.first.c_str(), t.second / read);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  Summary reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
