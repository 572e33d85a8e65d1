// Writes a stack of n slices of n x n 8-bit samples holding a noisy ball:
// values 1-200 inside a sphere whose radius wobbles voxel by voxel, 0 and
// scattered values 201-255 outside, each slice an LZW TIFF written by
// libtiff, with the name file names.txt.
#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: voxmesh_stackgen directory n\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int n = atoi(argv[2]);
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> inside(1, 200), wobble(-3, 3), speck(0, 99), outside(201, 255);
  const double centre = (n - 1) / 2.0, radius = 0.42 * n;
  FILE *names = fopen((dir + "/names.txt").c_str(), "w");
  if (names == nullptr) return 1;
  std::vector<unsigned char> row(n);
  for (int z = 0; z < n; ++z) {
    char name[32];
    snprintf(name, sizeof name, "slice%04d.tif", z);
    fprintf(names, "%s\n", name);
    TIFF *tif = TIFFOpen((dir + "/" + name).c_str(), "w");
    if (tif == nullptr) return 1;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, n);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, n);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        const double d = std::sqrt((x - centre) * (x - centre) + (y - centre) * (y - centre) +
                                   (z - centre) * (z - centre));
        if (d <= radius + wobble(random))
          row[x] = static_cast<unsigned char>(inside(random));
        else
          row[x] = speck(random) < 3 ? static_cast<unsigned char>(outside(random)) : 0;
      }
      if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) return 1;
    }
    TIFFClose(tif);
  }
  fclose(names);
  return 0;
}
