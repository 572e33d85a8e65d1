// StoreImageFile_CM: a palette LZW TIFF with its colour map.
#include "imaging.h"
#include "sif_lzw.h"

void StoreImageFile_CM(const char *path, int width, int height, int bitsPerSample,
                       const uint16_t *red, const uint16_t *green, const uint16_t *blue,
                       ImageRows rows, const char *description) {
  StoreLZWImage(path, width, height, bitsPerSample, red, green, blue, rows, description);
}
