// The LZW TIFF writer behind StoreImageFile and StoreImageFile_CM.
#pragma once

#include <cstdint>

#include "imaging.h"

// Writes rows as a single-image TIFF with LZW strips of at most 8192
// uncompressed bytes, in the host byte order.  With red non-null the image is
// a palette image whose colour map is red, green, blue (2^bitsPerSample
// entries each); otherwise it is bilevel (white is zero) at 1 bit and grey
// (black is zero) at other depths.  Returns only when the file is stored.
void StoreLZWImage(const char *path, int width, int height, int bitsPerSample, const uint16_t *red,
                   const uint16_t *green, const uint16_t *blue, ImageRows rows,
                   const char *description);
