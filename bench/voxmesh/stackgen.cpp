// Writes a stack of n slices of n x n samples holding a noisy ball: values
// 1-200 inside a sphere whose radius wobbles voxel by voxel, 0 and scattered
// values 201-255 outside, each slice a TIFF written by libtiff, with the
// name file names.txt.  By default the ball is solid and the slices are
// 8-bit LZW; "hollow" keeps only a shell of a tenth of the side (the cavity
// is background, specks included), "16" writes 16-bit samples (same values)
// and "raw" leaves the strips uncompressed.
#include <tiffio.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: voxmesh_stackgen directory n [solid|hollow] [8|16] [lzw|raw]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int n = atoi(argv[2]);
  bool hollow = false, wide = false, raw = false;
  for (int k = 3; k < argc; ++k) {
    if (strcmp(argv[k], "hollow") == 0) hollow = true;
    else if (strcmp(argv[k], "16") == 0) wide = true;
    else if (strcmp(argv[k], "raw") == 0) raw = true;
    else if (strcmp(argv[k], "solid") != 0 && strcmp(argv[k], "8") != 0 && strcmp(argv[k], "lzw") != 0) {
      fprintf(stderr, "voxmesh_stackgen: unknown option %s\n", argv[k]);
      return 2;
    }
  }
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> inside(1, 200), wobble(-3, 3), speck(0, 99), outside(201, 255);
  const double centre = (n - 1) / 2.0, radius = 0.42 * n, cavity = hollow ? 0.32 * n : -1e9;
  FILE *names = fopen((dir + "/names.txt").c_str(), "w");
  if (names == nullptr) return 1;
  std::vector<uint16_t> row(n);
  std::vector<unsigned char> narrow(n);
  for (int z = 0; z < n; ++z) {
    char name[32];
    snprintf(name, sizeof name, "slice%04d.tif", z);
    fprintf(names, "%s\n", name);
    TIFF *tif = TIFFOpen((dir + "/" + name).c_str(), "w");
    if (tif == nullptr) return 1;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, n);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, n);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, wide ? 16 : 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, raw ? COMPRESSION_NONE : COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        const double d = std::sqrt((x - centre) * (x - centre) + (y - centre) * (y - centre) +
                                   (z - centre) * (z - centre));
        // The wobble is drawn for every voxel, so that a hollow ball shares
        // its outer surface with the solid one.
        const int w = wobble(random);
        if (d <= radius + w && d > cavity + w)
          row[x] = static_cast<uint16_t>(inside(random));
        else
          row[x] = speck(random) < 3 ? static_cast<uint16_t>(outside(random)) : 0;
      }
      void *line = row.data();
      if (!wide) {
        for (int x = 0; x < n; ++x) narrow[x] = static_cast<unsigned char>(row[x]);
        line = narrow.data();
      }
      if (TIFFWriteScanline(tif, line, y, 0) < 0) return 1;
    }
    TIFFClose(tif);
  }
  fclose(names);
  return 0;
}
