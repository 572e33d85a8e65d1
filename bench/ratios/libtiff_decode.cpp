// The reference reader of the ratio benchmark: decodes every slice of a
// stack with libtiff's own strip reader (TIFFReadEncodedStrip into one
// slice buffer), and nothing else.  The name file lists one slice file
// name per line, relative to the directory.
//
// Usage: libtiff_decode directory nameFile
#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: libtiff_decode directory nameFile\n");
    return 2;
  }
  const std::string dir = argv[1];
  FILE *names = fopen(argv[2], "r");
  if (names == nullptr) return 1;
  std::vector<unsigned char> slice;
  uint64_t sum = 0;
  int slices = 0;
  char line[4096];
  while (fgets(line, sizeof line, names) != nullptr) {
    std::string name = line;
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    if (name.empty()) continue;
    TIFF *tif = TIFFOpen((dir + "/" + name).c_str(), "r");
    if (tif == nullptr) return 1;
    const tmsize_t strip = TIFFStripSize(tif);
    const tstrile_t strips = TIFFNumberOfStrips(tif);
    slice.resize(static_cast<size_t>(strip) * strips);
    for (tstrile_t s = 0; s < strips; ++s)
      if (TIFFReadEncodedStrip(tif, s, slice.data() + static_cast<size_t>(s) * strip, strip) < 0)
        return 1;
    TIFFClose(tif);
    sum += slice[static_cast<size_t>(slices) % slice.size()];
    ++slices;
  }
  fclose(names);
  printf("%d slices, checksum %llu\n", slices, static_cast<unsigned long long>(sum));
  return 0;
}
