/*
 * Writes slice-stack fixtures as one TIFF per slice plus a names file. Stack takes its frame from
 * the largest slice and pads smaller slices with 0. The Volume and slice-list overloads convert
 * their input to a Stack and write it with the default SliceFiles.
 */
#include "stack.h"

#include <algorithm>
#include <cstdio>

namespace stackfixture {

int Stack::Width() const {
  int w = 0;
  for (const testcommon::Image &s : slices) w = std::max(w, s.width);
  return w;
}

int Stack::Height() const {
  int h = 0;
  for (const testcommon::Image &s : slices) h = std::max(h, s.height);
  return h;
}

uint16_t Stack::At(int x, int y, int z) const {
  const testcommon::Image &s = slices[static_cast<size_t>(z)];
  // A sample outside a smaller slice reads as 0, which is the padding in the frame.
  return x < s.width && y < s.height ? s.at(x, y) : 0;
}

std::string WriteStack(const std::string &dir, const Stack &stack, const SliceFiles &files) {
  std::string names;
  for (size_t z = 0; z < stack.slices.size(); ++z) {
    char name[64];
    // %02zu gives at least two digits: z = 3 becomes "s03.tif" and z = 100 becomes "s100.tif".
    snprintf(name, sizeof name, "%s%02zu.tif", files.prefix, z);
    testcommon::TiffOptions options;
    // For example, compression 1 with oddCompression 5 stores slices 1, 3, 5 and so on with LZW
    // and the rest uncompressed.
    options.compression = z % 2 == 1 && files.oddCompression != 0 ? files.oddCompression : files.compression;
    testcommon::WriteTiff(dir + "/" + name, stack.slices[z], options);
    // The names file lists the slices in z order, one name per line, with the names relative to
    // dir.
    names += std::string(name) + "\n";
  }
  testcommon::WriteFile(dir + "/names.txt", names);
  return dir + "/names.txt";
}

std::string WriteStack(const testcommon::TempDir &dir, const Volume &v) {
  uint16_t top = 0;
  for (uint16_t s : v.samples) top = s > top ? s : top;
  Stack stack;
  for (int z = 0; z < v.nz; ++z) {
    // top is the maximum over the whole volume, so every slice gets the same depth: 16 bits only
    // when some sample exceeds 255.
    testcommon::Image img = testcommon::MakeImage(v.nx, v.ny, top > 255 ? 16 : 8);
    for (int y = 0; y < v.ny; ++y)
      for (int x = 0; x < v.nx; ++x) img.at(x, y) = v.at(x, y, z);
    stack.slices.push_back(img);
  }
  return WriteStack(dir.path(), stack);
}

std::string WriteSlices(const testcommon::TempDir &dir, const std::vector<testcommon::Image> &slices) {
  return WriteStack(dir.path(), Stack{slices});
}

}  // namespace stackfixture
