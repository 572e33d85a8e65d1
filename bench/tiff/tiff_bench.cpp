// Decoding speed of our TIFF reader against libtiff's own strip reading, on
// one 2048 x 2048 16-bit slice stored uncompressed, LZW and PackBits.  After
// the runs it prints, per compression, our time divided by libtiff's.
#include <benchmark/benchmark.h>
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

// One slice holds 2048 * 2048 samples of 2 bytes, which is 8 MiB, the byte count that both
// benchmarks report per iteration.
constexpr int kSize = 2048;

struct Format {
  const char *name;
  int compression;
};
// Each entry gives one fixture file and two benchmarks, and its name is part of both benchmark
// names, which main later pairs to form the ratio.
const Format kFormats[] = {{"none", COMPRESSION_NONE}, {"lzw", COMPRESSION_LZW}, {"packbits", COMPRESSION_PACKBITS}};

// Set by main from mkdtemp before any PathOf call or benchmark run.
std::string dir;

std::string PathOf(const Format &f) { return dir + "/slice_" + f.name + ".tif"; }

// A slice as a scanner gives it: air around a round body of soft tissue with
// a denser core and a little noise, so that both compressions have runs to
// find and noise to carry.
std::vector<uint16_t> Slice() {
  std::vector<uint16_t> s(static_cast<size_t>(kSize) * kSize);
  // The fixed seed makes the noise, and so the compressed files, the same on every run.
  std::mt19937 rng(1);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Distance from the centre (1024, 1024): at the centre v is 3000 to 3015, at r = 500 it is
      // 1000 to 1015, and beyond 900 it is 0.
      double r = std::hypot(x - kSize / 2.0, y - kSize / 2.0);
      int v = r < 900 ? 1000 + static_cast<int>(rng() % 16) : 0;
      if (r < 300) v += 2000;
      s[static_cast<size_t>(y) * kSize + x] = static_cast<uint16_t>(v);
    }
  return s;
}

void WriteFixture(const Format &f, const std::vector<uint16_t> &s) {
  TIFF *tif = TIFFOpen(PathOf(f).c_str(), "w");
  if (tif == nullptr) exit(1);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(kSize));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(kSize));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(16));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(1));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, static_cast<uint16_t>(PLANARCONFIG_CONTIG));
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(PHOTOMETRIC_MINISBLACK));
  TIFFSetField(tif, TIFFTAG_COMPRESSION, static_cast<uint16_t>(f.compression));
  // Leaves the rows per strip to libtiff's default for this layout, so the strip count is
  // libtiff's choice rather than fixed here.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  for (int y = 0; y < kSize; ++y)
    if (TIFFWriteScanline(tif, const_cast<uint16_t *>(&s[static_cast<size_t>(y) * kSize]), static_cast<uint32_t>(y), 0) < 0)
      exit(1);
  TIFFClose(tif);
}

void Ours(benchmark::State &state, const Format &f) {
  const std::string path = PathOf(f);
  for (auto _ : state) {
    int w, h;
    ImageRows rows;
    // Opening and parsing the file fall inside the timed loop, as they do for libtiff, so both
    // sides pay the same per-file cost.
    ReadImageFile(path.c_str(), &w, &h, nullptr, &rows, nullptr);
    benchmark::DoNotOptimize(rows[h - 1][w - 1]);
    // The rows come back allocated separately, so each row is freed and then the row array, all
    // within the timed loop.
    for (int y = 0; y < h; ++y) free(rows[y]);
    free(rows);
  }
  state.SetBytesProcessed(state.iterations() * kSize * kSize * 2);
}

void Libtiff(benchmark::State &state, const Format &f) {
  const std::string path = PathOf(f);
  std::vector<unsigned char> buffer;
  for (auto _ : state) {
    TIFF *tif = TIFFOpen(path.c_str(), "r");
    // One strip-sized buffer is reused for every strip, so only the decoding is timed, not the
    // assembly of a whole image.
    buffer.resize(static_cast<size_t>(TIFFStripSize(tif)));
    for (tstrile_t s = 0; s < TIFFNumberOfStrips(tif); ++s)
      if (TIFFReadEncodedStrip(tif, s, buffer.data(), static_cast<tmsize_t>(buffer.size())) < 0) state.SkipWithError("libtiff");
    benchmark::DoNotOptimize(buffer.data());
    TIFFClose(tif);
  }
  state.SetBytesProcessed(state.iterations() * kSize * kSize * 2);
}

// Prints the runs as usual and keeps their times for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    // Keyed by benchmark name, so a later run under the same name replaces the earlier time.
    for (const Run &r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char **argv) {
  char pattern[] = "/tmp/tiff_bench-XXXXXX";
  // mkdtemp overwrites the XXXXXX in pattern in place, which is why pattern then serves as the
  // directory name.
  if (mkdtemp(pattern) == nullptr) return 1;
  dir = pattern;
  const std::vector<uint16_t> slice = Slice();
  for (const Format &f : kFormats) {
    WriteFixture(f, slice);
    benchmark::RegisterBenchmark((std::string("read/ours/") + f.name).c_str(), Ours, f)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("read/libtiff/") + f.name).c_str(), Libtiff, f)->Unit(benchmark::kMillisecond);
  }
  // Registration comes before Initialize, so command-line filters apply to these benchmarks.
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const Format &f : kFormats) {
    auto ours = reporter.times.find(std::string("read/ours/") + f.name);
    auto peer = reporter.times.find(std::string("read/libtiff/") + f.name);
    // A ratio is printed only when both runs of a format took place; ours at 12 ms against libtiff
    // at 10 ms prints 1.20.
    if (ours != reporter.times.end() && peer != reporter.times.end())
      printf("ratio ours/libtiff %-8s %.2f\n", f.name, ours->second / peer->second);
  }
  // The fixtures are removed first, because rmdir only removes an empty directory.
  for (const Format &f : kFormats) unlink(PathOf(f).c_str());
  rmdir(dir.c_str());
  return 0;
}
