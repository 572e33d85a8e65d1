// Decodes every slice of a stack into one frame, the way the slice-stack
// programs read them, and nothing else: the baseline of the mesh benchmark.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "imaging.h"

int main(int argc, char **argv) {
  if (argc != 3) Error("usage: voxmesh_decode directory nameFile");
  int nx, ny, n;
  char **paths = CheckSliceImages(argv[1], argv[2], &nx, &ny, &n, nullptr);
  uint16_t *samples = static_cast<uint16_t *>(malloc(static_cast<size_t>(nx) * ny * sizeof(uint16_t)));
  ImageRows frame = static_cast<ImageRows>(malloc(static_cast<size_t>(ny) * sizeof(uint16_t *)));
  if (samples == nullptr || frame == nullptr) Error("memory allocation error.");
  for (int r = 0; r < ny; ++r) frame[r] = samples + static_cast<size_t>(r) * nx;
  unsigned long sum = 0;
  for (int s = 0; s < n; ++s) {
    ReadSliceImage(paths[s], nx, ny, frame);
    sum += samples[static_cast<size_t>(s % ny) * nx + s % nx];
  }
  printf("%d slices of %d x %d, checksum %lu\n", n, nx, ny, sum);
  return 0;
}
