// A 256 x 256 x 256 stack of 16-bit LZW slices holding 1000 labelled blobs:
// balls of random centre and radius 3 to 12, label k painted k-th, so that
// later blobs cut into earlier ones.  Header-only, for the benchmarks that
// time the per-value programs; needs libtiff.
#pragma once

#include <sys/stat.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace blob_stack {

constexpr int kSize = 256;
constexpr int kBlobs = 1000;

// Writes the slices s000.tif ... and names.txt into dir (created when
// missing) unless names.txt is already there; false when a file cannot be
// written.  names.txt comes last, so its presence means a complete stack.
inline bool Write(const std::string &dir) {
  const std::string names = dir + "/names.txt";
  if (FILE *f = fopen(names.c_str(), "r")) {
    fclose(f);
    return true;
  }
  mkdir(dir.c_str(), 0755);
  std::vector<uint16_t> vol(static_cast<size_t>(kSize) * kSize * kSize, 0);
  std::mt19937 rng(2024);
  std::uniform_int_distribution<int> centre(0, kSize - 1), radius(3, 12);
  for (int k = 1; k <= kBlobs; ++k) {
    const int cx = centre(rng), cy = centre(rng), cz = centre(rng), r = radius(rng);
    for (int z = std::max(0, cz - r); z <= std::min(kSize - 1, cz + r); ++z)
      for (int y = std::max(0, cy - r); y <= std::min(kSize - 1, cy + r); ++y)
        for (int x = std::max(0, cx - r); x <= std::min(kSize - 1, cx + r); ++x)
          if ((x - cx) * (x - cx) + (y - cy) * (y - cy) + (z - cz) * (z - cz) <= r * r)
            vol[(static_cast<size_t>(z) * kSize + y) * kSize + x] = static_cast<uint16_t>(k);
  }
  std::string list;
  for (int z = 0; z < kSize; ++z) {
    char name[32];
    snprintf(name, sizeof name, "s%03d.tif", z);
    list += std::string(name) + "\n";
    TIFF *t = TIFFOpen((dir + "/" + name).c_str(), "w");
    if (t == nullptr) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kSize);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kSize);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
    for (int y = 0; y < kSize; ++y)
      if (TIFFWriteScanline(t, &vol[(static_cast<size_t>(z) * kSize + y) * kSize], y, 0) < 0) {
        TIFFClose(t);
        return false;
      }
    TIFFClose(t);
  }
  FILE *f = fopen(names.c_str(), "w");
  if (f == nullptr) return false;
  const bool written = fputs(list.c_str(), f) >= 0;
  return fclose(f) == 0 && written;
}

}  // namespace blob_stack
