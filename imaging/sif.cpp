// StoreImageFile: a bilevel or grey LZW TIFF without a colour map.
#include "imaging.h"
#include "sif_lzw.h"

void StoreImageFile(const char *path, int width, int height, int bitsPerSample, ImageRows rows,
                    const char *description) {
  StoreLZWImage(path, width, height, bitsPerSample, nullptr, nullptr, nullptr, rows, description);
}
