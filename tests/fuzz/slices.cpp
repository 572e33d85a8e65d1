/*
 * Holds the four slices the slice-list targets list, looks one up by exact name, and builds each
 * slice's file as an uncompressed single-strip TIFF of zero samples.
 */
#include "slices.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "tiff_builder.h"

// Names with and without numbers, so that every order of a listing differs.
const SliceSpec kSlices[] = {
    {"s-1.tif", 3, 2, 8, false},
    {"s10.tif", 5, 4, 16, true},
    {"s9.tif", 2, 6, 1, false},
    {"t.tif", 4, 4, 4, true},
};
const int kSliceCount = sizeof kSlices / sizeof *kSlices;

const SliceSpec *FindSlice(const char *name) {
  for (const SliceSpec &s : kSlices)
    if (strcmp(s.name, name) == 0) return &s;
  return nullptr;
}

std::string SliceFile(const SliceSpec &s) {
  // Rows round up to whole bytes: width 2 at 1 bit gives (2 + 7) / 8 = 1 byte, and width 5 at 16
  // bits gives 10.
  const uint32_t rowBytes = (static_cast<uint32_t>(s.width) * s.bits + 7) / 8;
  const uint32_t pixels = rowBytes * static_cast<uint32_t>(s.height);
  testcommon::TiffBuilder b(s.bigEndian);
  // Blob's result becomes the strip offset written as tag 273 below.
  const uint32_t strip = b.Blob(std::string(pixels, '\0'));
  b.Long(256, static_cast<uint32_t>(s.width));
  b.Long(257, static_cast<uint32_t>(s.height));
  b.Short(258, static_cast<uint16_t>(s.bits));
  b.Short(262, 1);
  b.Long(273, strip);
  b.Long(279, pixels);
  return b.Finish();
}
