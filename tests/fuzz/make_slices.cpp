// Writes the valid slices of the slice-list targets into the directory
// given as the only argument.
#include <cstdio>
#include <string>

#include "slices.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_slices directory\n");
    return 2;
  }
  for (int i = 0; i < kSliceCount; ++i) {
    std::string path = std::string(argv[1]) + "/" + kSlices[i].name;
    std::string bytes = SliceFile(kSlices[i]);
    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0) {
      fprintf(stderr, "make_slices: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
