/*
 * Reads an image file with the project's reader and with a TIFF reader, checks that the two agree
 * on its format, and draws it as text rows.
 */
#include "class_image.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "imaging.h"

namespace testcommon {

Image ReadOurs(const std::string &path) {
  int width = 0, height = 0, bits = 0;
  ImageRows rows = nullptr;
  // Each row and the row table come back heap-allocated, so they are released with free after
  // copying.
  ReadImageFile(path.c_str(), &width, &height, &bits, &rows, nullptr);
  Image img = MakeImage(width, height, bits);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) img.at(x, y) = rows[y][x];
    free(rows[y]);
  }
  free(rows);
  return img;
}

std::vector<std::string> Drawing(const Image &img) {
  std::vector<std::string> lines(static_cast<size_t>(img.height), std::string(static_cast<size_t>(img.width), ' '));
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) lines[static_cast<size_t>(y)][static_cast<size_t>(x)] = static_cast<char>('0' + img.at(x, y));
  return lines;
}

Image CheckedClassImage(const std::string &path, int width, int height, bool palette) {
  Image ours = ReadOurs(path);
  TiffRead theirs = ReadTiff(path);
  EXPECT_EQ(ours.width, width) << path;
  EXPECT_EQ(ours.height, height) << path;
  // Palette images carry two bits per pixel and others one. The TIFF reader must match in depth,
  // samples and format fields, and palette images must hold the four-entry colour map.
  EXPECT_EQ(ours.bits, palette ? 2 : 1) << path;
  EXPECT_EQ(theirs.image.bits, ours.bits) << path;
  EXPECT_EQ(theirs.image.samples, ours.samples) << path;
  EXPECT_EQ(theirs.compression, 5) << path;
  if (palette) {
    EXPECT_EQ(theirs.photometric, 3) << path;
    EXPECT_EQ(theirs.red, (std::vector<uint16_t>{65535, 65535, 0, 0})) << path;
    EXPECT_EQ(theirs.green, (std::vector<uint16_t>{65535, 0, 65535, 0})) << path;
    EXPECT_EQ(theirs.blue, (std::vector<uint16_t>{65535, 0, 0, 65535})) << path;
  } else {
    EXPECT_EQ(theirs.photometric, 0) << path;
    EXPECT_TRUE(theirs.red.empty()) << path;
  }
  // The checks are non-fatal, so our image is returned even when one fails.
  return ours;
}

}  // namespace testcommon
