// Labelled slice stacks for the slice-stack program tests: a volume of samples
// written as one TIFF file per slice plus a name file.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "testcommon.h"

namespace stackfixture {

// A stack of equal-sized slices, sample (x, y, z) at at(x, y, z).
struct Volume {
  int nx = 0, ny = 0, nz = 0;
  std::vector<uint16_t> samples;
  Volume(int x, int y, int z) : nx(x), ny(y), nz(z), samples(static_cast<size_t>(x) * y * z, 0) {}
  uint16_t &at(int x, int y, int z) { return samples[(static_cast<size_t>(z) * ny + y) * nx + x]; }
  uint16_t at(int x, int y, int z) const { return samples[(static_cast<size_t>(z) * ny + y) * nx + x]; }
};

// Writes every slice as dir/sNN.tif (16-bit when a sample needs it) and the
// name file dir/names.txt; returns the name file's path.
inline std::string WriteStack(const testcommon::TempDir &dir, const Volume &v) {
  std::string names;
  uint16_t top = 0;
  for (uint16_t s : v.samples) top = s > top ? s : top;
  for (int z = 0; z < v.nz; ++z) {
    testcommon::Image img = testcommon::MakeImage(v.nx, v.ny, top > 255 ? 16 : 8);
    for (int y = 0; y < v.ny; ++y)
      for (int x = 0; x < v.nx; ++x) img.at(x, y) = v.at(x, y, z);
    const std::string name = "s" + std::to_string(100 + z).substr(1) + ".tif";
    testcommon::WriteTiff(dir / name, img);
    names += name + "\n";
  }
  testcommon::WriteFile(dir / "names.txt", names);
  return dir / "names.txt";
}

// Writes slices of their own sizes in the given order, as above.
inline std::string WriteSlices(const testcommon::TempDir &dir,
                               const std::vector<testcommon::Image> &slices) {
  std::string names;
  for (size_t z = 0; z < slices.size(); ++z) {
    const std::string name = "s" + std::to_string(100 + z).substr(1) + ".tif";
    testcommon::WriteTiff(dir / name, slices[z]);
    names += name + "\n";
  }
  testcommon::WriteFile(dir / "names.txt", names);
  return dir / "names.txt";
}

// Writes dir/name: a slice whose header claims a frame of 2^30 x 2^20
// samples, more than any memory holds, to provoke allocation failures.
inline void WriteHugeSlice(const testcommon::TempDir &dir, const std::string &name) {
  testcommon::TiffBuilder b;
  const uint32_t strip = b.Blob(std::string(1, '\0'));
  b.Long(256, 1u << 30);
  b.Long(257, 1u << 20);
  b.Short(258, 8);
  b.Short(259, 1);
  b.Short(262, 1);
  b.Long(273, strip);
  b.Long(278, 1u << 20);
  b.Long(279, 1);
  testcommon::WriteFile(dir / name, b.Finish());
}

}  // namespace stackfixture
