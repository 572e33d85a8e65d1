// voxhull_f on 256^3 and 512^3 stacks of LZW slices (a noisy hollow ball
// with several cavities), with and without an output directory, against the
// time our reader needs to decode the same slices twice, which is the least
// any run that reads every slice twice can take.  Each run of the program
// reports its peak resident memory; after the runs the time ratios are
// printed.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "imaging.h"

namespace {

const int kSizes[] = {256, 512};
const char kRanges[] = "100-255";

std::string StackDir(int size) { return std::string(BENCH_DATA_DIR) + "/ball" + std::to_string(size); }

std::string SliceName(int z) {
  char name[32];
  snprintf(name, sizeof name, "s%04d.tif", z);
  return name;
}

// A ball whose wall runs from 0.25 to 0.45 of the side around one large
// hollow, with four smaller bubbles in the wall and a sprinkling of
// one-voxel pores; object samples are 100 to 115, the air around it 0 to 15.
void WriteStack(int size) {
  const std::string dir = StackDir(size);
  if (access((dir + "/names.txt").c_str(), R_OK) == 0) return;
  mkdir(BENCH_DATA_DIR, 0777);
  mkdir(dir.c_str(), 0777);
  const double c = size / 2.0, outer = 0.45 * size, inner = 0.25 * size, bubble = 0.05 * size;
  const double bubbles[4][3] = {{c + 0.35 * size, c, c}, {c - 0.35 * size, c, c}, {c, c + 0.35 * size, c}, {c, c, c - 0.35 * size}};
  std::mt19937 rng(7);
  std::vector<uint8_t> slice(static_cast<size_t>(size) * size);
  std::string names;
  for (int z = 0; z < size; ++z) {
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const double px = x + 0.5, py = y + 0.5, pz = z + 0.5;
        const double r2 = (px - c) * (px - c) + (py - c) * (py - c) + (pz - c) * (pz - c);
        bool object = r2 < outer * outer && r2 > inner * inner && rng() % 500 != 0;
        for (const auto &b : bubbles)
          if ((px - b[0]) * (px - b[0]) + (py - b[1]) * (py - b[1]) + (pz - b[2]) * (pz - b[2]) < bubble * bubble)
            object = false;
        slice[static_cast<size_t>(y) * size + x] = static_cast<uint8_t>(object ? 100 + rng() % 16 : rng() % 16);
      }
    TIFF *tif = TIFFOpen((dir + "/" + SliceName(z)).c_str(), "w");
    if (tif == nullptr) exit(1);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(size));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(size));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(1));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, static_cast<uint16_t>(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(PHOTOMETRIC_MINISBLACK));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, static_cast<uint16_t>(COMPRESSION_LZW));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    for (int y = 0; y < size; ++y)
      if (TIFFWriteScanline(tif, &slice[static_cast<size_t>(y) * size], static_cast<uint32_t>(y), 0) < 0) exit(1);
    TIFFClose(tif);
    names += SliceName(z) + "\n";
  }
  FILE *f = fopen((dir + "/names.txt").c_str(), "w");
  if (f == nullptr) exit(1);
  fputs(names.c_str(), f);
  fclose(f);
}

// Every slice read into one frame, twice over.  Run in a process of its
// own, as the program has one: the reader's many row allocations grow slow
// in a heap that reads of other sizes have left fragmented.
int DecodeTwiceMain(const std::string &dir, int size) {
  std::vector<uint16_t> samples(static_cast<size_t>(size) * size);
  std::vector<uint16_t *> rows(static_cast<size_t>(size));
  for (int y = 0; y < size; ++y) rows[static_cast<size_t>(y)] = &samples[static_cast<size_t>(y) * size];
  for (int pass = 0; pass < 2; ++pass)
    for (int z = 0; z < size; ++z) ReadSliceImage((dir + "/" + SliceName(z)).c_str(), size, size, rows.data());
  benchmark::DoNotOptimize(samples.data());
  return 0;
}

// One run of a program; returns its peak resident memory in KiB.
long RunProgram(const char *program, const std::vector<std::string> &args, benchmark::State &state) {
  pid_t pid = fork();
  if (pid == 0) {
    if (freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
    std::vector<char *> argv{const_cast<char *>(program)};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(program, argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    state.SkipWithError("run failed");
  return usage.ru_maxrss;
}

std::string self;

void DecodeTwice(benchmark::State &state, int size) {
  long peak = 0;
  for (auto _ : state) peak = RunProgram(self.c_str(), {"--decode-twice", StackDir(size), std::to_string(size)}, state);
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
}

void Voxhull(benchmark::State &state, int size, bool write) {
  const std::string dir = StackDir(size), out = dir + "-classes";
  std::vector<std::string> args{dir, dir + "/names.txt", kRanges};
  if (write) {
    mkdir(out.c_str(), 0777);
    args.push_back(out);
  }
  long peak = 0;
  for (auto _ : state) peak = RunProgram(VOXHULL_PATH, args, state);
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
}

// Prints the runs as usual and keeps their times for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs) times[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

std::string Name(const char *what, int size) { return std::string(what) + "/" + std::to_string(size); }

}  // namespace

int main(int argc, char **argv) {
  if (argc == 4 && std::string(argv[1]) == "--decode-twice") return DecodeTwiceMain(argv[2], atoi(argv[3]));
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return 1;
  self.assign(exe, static_cast<size_t>(n));
  for (int size : kSizes) {
    WriteStack(size);
    const int iterations = size > 256 ? 2 : 5;
    benchmark::RegisterBenchmark(Name("decode_twice", size).c_str(), DecodeTwice, size)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
    benchmark::RegisterBenchmark(Name("voxhull", size).c_str(), Voxhull, size, false)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
    benchmark::RegisterBenchmark(Name("voxhull_newDir", size).c_str(), Voxhull, size, true)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (int size : kSizes) {
    auto base = reporter.times.find(Name("decode_twice", size));
    if (base == reporter.times.end()) continue;
    for (const char *what : {"voxhull", "voxhull_newDir"}) {
      auto t = reporter.times.find(Name(what, size));
      if (t != reporter.times.end())
        printf("ratio %s/decode_twice %d^3: %.2f\n", what, size, t->second / base->second);
    }
  }
  return 0;
}
