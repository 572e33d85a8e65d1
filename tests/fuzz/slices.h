// The valid slices the slice-list targets list: their names, sizes and
// depths, and the bytes of each file.
#pragma once

#include <string>

struct SliceSpec {
  const char *name;
  int width, height, bits;
  bool bigEndian;
};

extern const SliceSpec kSlices[];
extern const int kSliceCount;

// The slice of that name, or null.
const SliceSpec *FindSlice(const char *name);

// An uncompressed TIFF file of the slice, samples all zero.
std::string SliceFile(const SliceSpec &slice);
