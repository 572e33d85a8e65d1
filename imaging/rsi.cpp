// Slice reading: one slice of a stack into the top-left of the caller's
// frame, raw samples, with the rest of the frame cleared.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imaging.h"

namespace {

// "path : bad image size." for a slice that does not fit the frame.  The
// message is built on the heap, so a path of any length fits.
[[noreturn]] void BadImageSize(const char *path) {
  int n = snprintf(nullptr, 0, "%s : bad image size.", path);
  char *text = n < 0 ? nullptr : static_cast<char *>(malloc(static_cast<size_t>(n) + 1));
  if (text == nullptr) {
    // Same bytes on standard error, without a buffer.
    fputs(path, stderr);
    Error(" : bad image size.");
  }
  snprintf(text, static_cast<size_t>(n) + 1, "%s : bad image size.", path);
  Error(text);
}

}  // namespace

void ReadSliceImage(const char *path, int nx, int ny, ImageRows rows) {
  int w, h;
  if (ReadImageIntoFrame(path, nx, ny, rows, &w, &h)) {
    const size_t rest = static_cast<size_t>(nx - w) * sizeof **rows;
    for (int j = 0; j < h; ++j) memset(rows[j] + w, 0, rest);
    for (int j = h; j < ny; ++j) memset(rows[j], 0, static_cast<size_t>(nx) * sizeof **rows);
    return;
  }
  // A slice larger than the frame is read whole first, so that a fault in
  // its samples is told before its size.
  ImageRows slice;
  ReadImageFile(path, &w, &h, nullptr, &slice, nullptr);
  BadImageSize(path);
}
