// Reads every slice of a stack, named one per line in a name file, either
// with our reader (ReadSliceImage into a 16-bit frame) or with a plain libtiff
// loop decoding each strip into one buffer, and prints the CPU seconds of the
// reading alone.  run.sh alternates the two and reports their ratio.
// Usage: tiff_stack_read ours|libtiff directory nameFile [passes]
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "imaging.h"

namespace {

double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// As the stack programs read a slice: into the top-left of their frame.
unsigned long ReadOurs(const std::string &path, std::vector<uint16_t> &samples, std::vector<uint16_t *> &frame) {
  int w, h;
  ReadImageFile(path.c_str(), &w, &h, nullptr, nullptr, nullptr);
  if (static_cast<size_t>(h) > frame.size() || samples.size() < static_cast<size_t>(w) * h) {
    samples.assign(static_cast<size_t>(w) * h, 0);
    frame.resize(static_cast<size_t>(h));
  }
  const size_t nx = samples.size() / frame.size();
  for (size_t y = 0; y < frame.size(); ++y) frame[y] = samples.data() + y * nx;
  ReadSliceImage(path.c_str(), static_cast<int>(nx), static_cast<int>(frame.size()), frame.data());
  return samples[samples.size() / 2];
}

unsigned long ReadLibtiff(const std::string &path, std::vector<unsigned char> &buffer) {
  TIFF *tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) exit(1);
  buffer.resize(static_cast<size_t>(TIFFStripSize(tif)));
  unsigned long sum = 0;
  for (tstrile_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
    if (TIFFReadEncodedStrip(tif, s, buffer.data(), static_cast<tmsize_t>(buffer.size())) < 0) exit(1);
    sum += buffer[s % buffer.size()];
  }
  TIFFClose(tif);
  return sum;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4 || (strcmp(argv[1], "ours") != 0 && strcmp(argv[1], "libtiff") != 0)) {
    fprintf(stderr, "usage: tiff_stack_read ours|libtiff directory nameFile [passes]\n");
    return 2;
  }
  const bool ours = strcmp(argv[1], "ours") == 0;
  const int passes = argc > 4 ? atoi(argv[4]) : 1;
  std::vector<std::string> paths;
  FILE *names = fopen(argv[3], "r");
  if (names == nullptr) return 1;
  char line[4096];
  while (fgets(line, sizeof line, names) != nullptr) {
    line[strcspn(line, "\r\n")] = '\0';
    if (line[0] != '\0') paths.push_back(std::string(argv[2]) + "/" + line);
  }
  fclose(names);
  std::vector<unsigned char> buffer;
  std::vector<uint16_t> samples;
  std::vector<uint16_t *> frame;
  unsigned long sum = 0;
  const double start = CpuSeconds();
  for (int p = 0; p < passes; ++p)
    for (const std::string &path : paths) sum += ours ? ReadOurs(path, samples, frame) : ReadLibtiff(path, buffer);
  printf("%.4f %lu\n", CpuSeconds() - start, sum);
  return 0;
}
